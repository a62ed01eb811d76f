/*
 * Shows a magnified picture of a sampled frame, with controls for zoom, grids and freezing. Frames
 * are offered to `source` as the pointer enters them; Draw takes a snapshot of the current one and
 * passes it to `view` with the settings read at that moment. The controls write to shared
 * parameters that Draw reads on the next paint, and a timer asks for repaints so the picture
 * follows the frame. Freezing reaches both `view` and `source` through one parameter. Everything
 * that depends on `params` is skipped when there was no canvas to take settings from.
 */
#include "design/aid/pixel_zoom.h"

#include <cmath>

#include "design/aid/frame_screenshot.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/host/frame_snapshot.h"
#include "ui/native/host/simple_timer.h"
#include "ui/native/menus/popup_menu.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/numeric/simple_slider_group.h"
#include "vnbase/util/clipboard.h"

namespace UI {

namespace {

constexpr int32_t kUnitLabelOffset = 19;

// A null unit leaves the slider's readout as built. With a unit the decimals are dropped first,
// and UpdateReadout then renews the text under the new setting.
SimpleSliderGroup* MakeSlider(Frame* frame, Window* parent, String name, String label,
                              Controller::FloatParam* controller, const char* unit) {
    auto* slider = new SimpleSliderGroup(frame, parent, std::move(name), std::move(label), 0, controller);
    if (unit == nullptr) return slider;
    slider->readoutDecimals = 0;
    slider->UpdateReadout();
    slider->SetUnitLabelText(String(unit));
    (void)slider->SetProperty<int>("Unit Label X Offset", kUnitLabelOffset);
    return slider;
}

// A side of 0 leaves the box at its own size.
CheckBox* MakeBox(Frame* frame, Window* parent, String name, String label, Controller::BoolParam* controller,
                  int32_t side) {
    auto* box = new CheckBox(frame, parent, std::move(name), std::move(label), controller);
    if (side > 0) box->SetFixedSize(side, side);
    return box;
}

// The gap is added to the upper window's bottom value: bottom 100 with gap 5 puts the top at 105.
void PlaceZoomBelow(Window& window, const Window& above, int32_t gap) {
    window.SetPosition(above.GetRect().left, above.GetRect().bottom + gap);
}

/// Opens a popup menu of `items` at the cursor (the screen origin when it cannot be read), owned by the
/// frame's native window; the chosen index from 0, or nothing.
std::optional<int32_t> ChooseFromMenu(Frame& frame, const std::vector<String>& items) {
    auto* platform = Native::PlatformSupportFactoryImpl::Instance();
    if (platform == nullptr) return std::nullopt;
    std::unique_ptr<Native::PopupMenu> menu = platform->CreatePopupMenu();
    auto* presented = dynamic_cast<Native::PresentedPopupMenu*>(menu.get());
    if (presented == nullptr) return std::nullopt;
    for (const String& item : items)
        (void)presented->AppendItem(item);
    const Point at = platform->GetCursorScreenPos().value_or(Point{0, 0});
    const std::optional<int32_t> chosen = presented->Track(frame.GetNativeWindow(), at);
    // Callers index their own lists with the answer unchecked, so anything outside the list must
    // become nothing here.
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int32_t>(items.size())) return std::nullopt;
    return chosen;
}

}  // namespace

// Settings and timer both come from the canvas; without one, the window has no controls and paints
// with default settings. The settings must exist before BuildControls, which binds the controls to
// them.
PixelZoom::PixelZoom(Frame* frame, Window* parent) : Window(frame, parent, String("PixelZoom")) {
    Canvas* canvas = GetCanvas();
    if (canvas != nullptr)
        refreshTimer = std::make_unique<SimpleTimer>([this] { Refresh(); }, kRefreshPeriodMs, false, canvas->ownerToken);
    if (canvas != nullptr) params = std::make_unique<DesignSettings::PixelZoomSettings>(canvas->GetSettings());
    BuildControls(frame);
    // The check box and SetFrozen both change this parameter, so each way of freezing ends in this
    // one handler and view and source cannot disagree.
    frozen.GetChangedSignal().Connect(*this, [this](const bool& on) {
        view.SetFrozen(on);
        source.SetFrozen(on);  // thawing makes the frame offered meanwhile the source
        Invalidate();
    });
}

PixelZoom::~PixelZoom() = default;

void PixelZoom::BuildControls(Frame* frame) {
    if (params == nullptr) return;
    zoomSlider = MakeSlider(frame, this, String("Zoom Factor Slider"), String("Zoom factor"), &params->zoomFactor, "x");
    for (int g = 0; g < 2; ++g) {
        // The size sliders are bound to the parameters this link hands out, not to `gridSize`
        // directly, so the link has to exist before its two sliders are made.
        links[g] = std::make_unique<Controller::AbsoluteLinkController<Controller::FloatParam>>(
            std::vector<Controller::FloatParam*>{params->gridSize[g][0].get(), params->gridSize[g][1].get()},
            params->linkDimensions[g].get());
        for (int d = 0; d < 2; ++d)
            sizeSliders[g][d] = MakeSlider(frame, this, String("Design Grid %1 Dim %2 Size Slider").Arg(g + 1).Arg(d),
                                           String("Design Grid #%1 %2 Size").Arg(g + 1).Arg(d == 0 ? "X" : "Y"),
                                           links[g]->GetLinkedParam(d), "px");
        linkBoxes[g] = MakeBox(frame, this, String("Link Grid %1 Dimensions CheckBox").Arg(g), String("Link"),
                               params->linkDimensions[g].get(), 10);
        // The text is split after \x10 because a hex escape takes in every hex digit that follows:
        // joined, the "De" of "Design" would become part of the character code.
        gridBoxes[g] = MakeBox(frame, this, String("Show Design Grid %1 CheckBox").Arg(g + 1),
                               String("Show \x10") + String("Design Grid %1").Arg(g + 1),
                               params->showDesignGrid[g].get(), 14);
    }
    opacitySlider = MakeSlider(frame, this, String("Design Grid Opacity Slider"), String("Design Grid Opacity"),
                               &params->gridOpacity, nullptr);
    pixelGridBox = MakeBox(frame, this, String("Show Pixel Grid CheckBox"), String("Show Pixel Grid"),
                           &params->showPixelGrid, 0);
    onWindowBox = MakeBox(frame, this, String("Show Pixel Grid On Window CheckBox"), String("Show Grid In Main Window"),
                          &params->showGridsOnWindow, 14);
    // Must stay the last control created. Resized takes a null `freezeBox` to mean that the others
    // may not exist yet, and uses them all once it is set.
    freezeBox = MakeBox(frame, this, String("Freeze CheckBox"), String("Freeze Loupe (alt+F)"), &frozen, 14);
    freezeBox->GetLabel().SetToolTip(String(kFreezeToolTip));
}

// Lays the controls out from the bottom edge upwards, so a change of height moves them as a block.
// The order matters: sliders first, then the link boxes that hang on them, then the column of
// check boxes.
void PixelZoom::Resized() {
    if (freezeBox == nullptr) return;  // the controls are still being built (or there is no canvas)
    const int32_t W = Width(), H = Height();
    // Never below 0: a narrow design aid would give negative widths.
    const int32_t sliderWidth = std::max(0, std::min(W - 145, 190));
    // The slider width is W - 145 held between 0 and 190: a window 300 wide gives 155, 400 wide
    // gives 190 and 100 wide gives 0.
    zoomSlider->SetGeometry(220, H - 217, sliderWidth, 14);
    SimpleSliderGroup* column[] = {sizeSliders[0][0], sizeSliders[0][1], sizeSliders[1][0], sizeSliders[1][1], opacitySlider};
    column[0]->SetGeometry(5, H - 167, sliderWidth, 14);
    // 20 separates the two sizes of one grid; 24 sets off the next grid and, at the end, the
    // opacity slider.
    const int32_t gaps[] = {20, 24, 20, 24};
    for (int i = 1; i < 5; ++i)
        column[i]->SetGeometry(5, column[i - 1]->GetRect().bottom + gaps[i - 1], sliderWidth, 14);
    for (int g = 0; g < 2; ++g)
        linkBoxes[g]->SetPosition(sizeSliders[g][0]->GetRect().right + 5, sizeSliders[g][0]->GetRect().bottom + 5);
    // The column of boxes ends with its widest label, the on-window box's, two pixels short of the edge.
    const int32_t widest = onWindowBox->GetLabel().GetRect().right - onWindowBox->GetRect().left;
    freezeBox->SetPosition(W - 2 - widest, H - 86);
    Window* above = freezeBox;
    // Each box takes its size from the one above, so the freeze box's size runs down the whole
    // column, including the pixel grid box that was built without a fixed side.
    for (CheckBox* box : {pixelGridBox, onWindowBox, gridBoxes[0], gridBoxes[1]}) {
        box->SetSize(above->Width(), above->Height());
        PlaceZoomBelow(*box, *above, 5);
        above = box;
    }
    // A label taller than its box would reach past the bottom: the column moves up by what it measures over.
    const int32_t over = gridBoxes[1]->GetLabel().GetRect().bottom - (H - 1);
    if (over > 0)
        for (CheckBox* box : {freezeBox, pixelGridBox, onWindowBox, gridBoxes[0], gridBoxes[1]})
            box->SetPosition(box->GetRect().left, box->GetRect().top - over);
}

void PixelZoom::AppendTabOrder(std::vector<Window*>& list) const {
    // Without settings no control was built, and the list must not receive null windows.
    if (params == nullptr) return;
    list.insert(list.end(), {zoomSlider, sizeSliders[0][0], sizeSliders[0][1], sizeSliders[1][0], sizeSliders[1][1],
                             opacitySlider, freezeBox, pixelGridBox, gridBoxes[0], gridBoxes[1]});
}

// Copies the parameters into plain values for one paint. Without settings only the circle mode is
// filled in and the rest keep their defaults.
ZoomPaintSettings PixelZoom::PaintSettings() const {
    ZoomPaintSettings s;
    s.circles = circleMode;
    if (params == nullptr) return s;
    s.zoomFactor = params->zoomFactor.GetValue();
    s.pixelGrid = params->showPixelGrid.GetValue();
    for (int g = 0; g < 2; ++g) {
        s.designGrids[g] = params->showDesignGrid[g]->GetValue();
        // The cast cuts off the fraction, so a size of 8.9 becomes a cell of 8 pixels.
        for (int d = 0; d < 2; ++d) s.gridCells[g][d] = static_cast<int32_t>(params->gridSize[g][d]->GetValue());
    }
    const float opacity = params->gridOpacity.GetValue();
    // Converting a NaN or an out-of-range float to uint8_t is undefined, so the value is made
    // finite and clamped first: 300 gives 255, -5 gives 0, and a NaN or infinity counts as fully
    // opaque.
    s.gridAlpha = static_cast<uint8_t>(std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 255.0f) : 255.0f);
    return s;
}

// Called by the timer; a hidden zoom asks for no repaint.
void PixelZoom::Refresh() {
    if (IsVisibleOnScreen()) Invalidate();
}

void PixelZoom::SetSourceFrame(Frame* offered) { source.Offer(offered); }

// Has to be called when a frame goes away, because the source holds plain frame pointers and Draw
// uses the current one.
void PixelZoom::FrameDestroyed(const Frame* destroyed) { source.Destroyed(destroyed); }

void PixelZoom::PointerEnteredFrame(Frame& entered) {
    if (!entered.excludedFromPixelZoom) SetSourceFrame(&entered);
}

// Finds frames the pointer is already inside, for which no new enter event would come. Unlike
// PointerEnteredFrame it also passes over frames whose design is suppressed.
void PixelZoom::OfferFramesUnderPointer() {
    Canvas* canvas = GetCanvas();
    if (canvas == nullptr) return;
    for (Frame* frame : canvas->GetFrames())
        if (frame != nullptr && frame->pointerInside && !frame->GetDesign().suppressed &&
            !frame->excludedFromPixelZoom)
            SetSourceFrame(frame);
}

void PixelZoom::SetFrozen(bool on) { frozen.SetValue(on); }

// Paint is called even without a source or a readable context; it then gets a null picture and
// reports what it painted instead. `pixels` shares ownership of the snapshot until Draw returns,
// so the raw pointer given to Paint stays valid.
void PixelZoom::Draw(DrawContext& dc) {
    std::shared_ptr<DIBits> pixels;
    Point cursor;
    if (Frame* sampled = source.Current()) {
        // Only a memory drawing context has pixels to read back.
        if (auto* memory = dynamic_cast<BaseMemoryDrawContext*>(sampled->GetDrawContext())) pixels = memory->Snapshot();
        if (auto* platform = Native::PlatformSupportFactoryImpl::Instance()) cursor = platform->GetCursorPosInFrame(*sampled);
    }
    Font* font = GetCanvas() != nullptr ? GetCanvas()->GetFont(std::nullopt) : nullptr;
    lastPainted = view.Paint(dc, {Width(), Height()}, pixels.get(), cursor, PaintSettings(), font);
    // The base class draws only on top of a real picture; after any other outcome, what Paint left
    // is the final image.
    if (lastPainted == ZoomPainted::Picture) Window::Draw(dc);
}

bool PixelZoom::HoldsCapture() const noexcept { return GetFrame() != nullptr && GetFrame()->GetCaptureWindow() == this; }

// The capture is taken only when the view accepts the press, so that a drag goes on outside the
// window. The click counts as handled either way.
bool PixelZoom::MouseDown(const Point& p, unsigned) {
    if (view.Press(p)) {
        if (GetFrame() != nullptr) GetFrame()->CaptureMouse(this);
        Invalidate();
    }
    return true;
}

bool PixelZoom::MouseMove(const Point& p, unsigned) {
    // The capture tells the view whether this move is part of a drag or just the pointer passing
    // over.
    view.Move(p, HoldsCapture());
    return true;
}

bool PixelZoom::MouseUp(const Point&, unsigned) {
    // Releases only a capture this window holds, never another window's. HoldsCapture has already
    // checked that the frame is not null.
    if (HoldsCapture()) GetFrame()->ReleaseMouse();
    return true;
}

bool PixelZoom::MouseWheel(const Point& p, int delta, unsigned) {
    if (!Contains(view.ViewRect(), p) || params == nullptr) return false;
    // The zoom slider is bound to this same parameter, so wheel and slider work on one value.
    params->zoomFactor.ChangeValue(ZoomAfterWheel(params->zoomFactor.GetValue(), delta));
    Invalidate();
    return true;
}

bool PixelZoom::RightMouseDown(const Point& p, unsigned) {
    // The colour readout's strip is measured from the bottom: at a height of 720 it covers y 498
    // to 513. It is tested first, ahead of the picture area.
    if (p.x >= 5 && p.x <= 220 && p.y >= Height() - 222 && p.y <= Height() - 207) {
        ColourMenu();
        return true;
    }
    if (!Contains(view.ViewRect(), p)) {
        // The top right corner toggles the circle mode, but only where the picture does not cover
        // it; at a width of 600 that is x from 595 and y up to 5. The click is still reported as
        // unhandled.
        if (p.x >= Width() - 5 && p.y <= 5) {
            circleMode = !circleMode;
            Invalidate();
        }
        return false;
    }
    ZoomAreaMenu();
    return true;
}

void PixelZoom::ColourMenu() {
    if (GetFrame() == nullptr) return;
    // The forms are read once, before the menu opens, so the copied text is the one the row showed
    // even if the colour under the cursor changes meanwhile. Row i stands for forms[i]; the quotes
    // appear only in the menu.
    const std::array<String, 5> forms = ColourForms(view.ReadoutColour());
    std::vector<String> items;
    for (const String& form : forms) items.push_back(String::Format("Copy '{}'", form.Utf8()));
    if (const std::optional<int32_t> chosen = ChooseFromMenu(*GetFrame(), items))
        Util::Clipboard::SetData(GetFrame()->GetNativeWindow(), std::nullopt, {}, forms[*chosen]);
}

void PixelZoom::ZoomAreaMenu() {
    Frame* frame = GetFrame();
    if (frame == nullptr) return;
    const std::optional<int32_t> chosen =
        ChooseFromMenu(*frame, {String("Copy zoom area to clipboard"), String("Save zoom area as a PNG")});
    if (!chosen) return;
    // The magnified picture as painted, grids and marks included, in the frame's coordinates.
    const Rect area = Offset(view.ViewRect(), GetFrameOrigin());
    // The answer is 0 or 1, in the order of the two texts above. The screenshot's result can be
    // dropped because SaveScreenshot tells the user about failures itself.
    if (*chosen == 0)
        Native::CopyFrameSnapshotToClipboard(*frame, area);
    else
        (void)SaveScreenshot(*frame, area);
}

}  // namespace UI
