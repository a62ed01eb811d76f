/*
 * Draws the open list of a combo box as rows one owner height tall and turns mouse, wheel, key and
 * accessibility input into a moved highlight or an emitted choice. Items, colours, text inset and
 * preview state are read from the owner, so the owner must not be null and must outlive the
 * popup's use. Listeners of a choice may close the popup themselves, which is why the closing
 * paths test the open flag again afterwards. Close tells the owner first and then asks the host
 * window to go; RefocusOwner hands the keyboard back.
 */
#include "ui/widgets/combo/combo_box_popup.h"

#include <algorithm>
#include <cmath>

#include "properties/checked_value.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/host/host_window_base.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/text_template.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/scroll/scroll_bar.h"
#include "ui/widgets/scroll/scroll_view.h"

namespace UI {

namespace {

const char* const kMaxStringWidth = "Max String Width";
constexpr unsigned kKeyEnter = 13, kKeyEscape = 27, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
// The pointer must move this far from the press before hovering moves the highlight.
constexpr double kHoverTrackingFrom = 3.0;

}  // namespace

ComboBoxPopup::ComboBoxPopup(Native::HostWindow* host, ComboBox* owner)
    : Window(host != nullptr ? host->GetFrame() : nullptr, nullptr, SubstituteArgs("%1 Popup", {owner->GetName()})),
      host(host),
      owner(owner) {
    wantsAllMouseMoves = true;
    (void)AddProperty<checked_value<uint32_t>>(kMaxStringWidth, "Checked UInt", checked_value<uint32_t>::Invalid(0));
    // The property starts invalid, which Draw takes as no limit; a change alters the elided texts,
    // so the popup must be repainted.
    GetPropertyChangedSignal(kMaxStringWidth).Connect(*this, [this] { Invalidate(); });
}

ComboBoxPopup::~ComboBoxPopup() = default;

// ---- geometry ---------------------------------------------------------------------------------------------

int32_t ComboBoxPopup::GetRowHeight() { return owner->Height(); }

int32_t ComboBoxPopup::ScrollBarWidth() const {
    const ScrollView* view = owner->GetPopupScrollView();
    const ScrollBar* bar = view != nullptr ? view->GetVerticalBar() : nullptr;
    return bar != nullptr && bar->IsVisible() ? bar->Width() : 0;
}

std::optional<unsigned> ComboBoxPopup::ItemAt(const Point& p) {
    const int32_t r = GetRowHeight();
    // A row height of 0 would divide by zero. Negative y must be refused before the division,
    // which rounds toward zero and would turn -5 / 20 into row 0.
    if (r < 1 || p.y <= 0) return std::nullopt;
    const int32_t i = p.y / r;
    // With three 20 pixel rows, y 45 gives row 2 and y 60 gives 3, which is past the last index.
    if (i >= int32_t(owner->GetItems().size())) return std::nullopt;
    return unsigned(i);
}

Rect ComboBoxPopup::GetItemRect(unsigned index) {
    const int32_t r = GetRowHeight();
    const int32_t top = int32_t(index) * r;
    return Rect::FromXYWH(1, top + 1, Width() - 1 - ScrollBarWidth(), r);
}

Size ComboBoxPopup::GetPreferredSize() {
    const auto& items = owner->GetItems();
    if (items.empty()) return {-1, -1};
    Canvas* canvas = GetCanvas();
    Font* font = canvas != nullptr ? canvas->GetFont(fontId) : nullptr;
    const float scale = GetFrame() != nullptr && GetFrame()->GetHostWindow() != nullptr
                            ? GetFrame()->GetHostWindow()->GetDisplayScale()
                            : 1.0f;
    int32_t width = 0;
    if (font != nullptr)
        for (const String& item : items) width = std::max(width, font->GetStringWidth(item, scale));
    const int32_t bar = ScrollBarWidth();
    // With a bar, three insets are added instead of two, besides the bar's own width. Without a
    // font the widest text counts as 0.
    width += bar > 0 ? bar + 3 * owner->textInset : 2 * owner->textInset;
    // A swatch takes a square column one row wide, the same amount that Draw adds to the text's x.
    if (owner->HasItemColors()) width += GetRowHeight();
    return {std::max(width, owner->Width()), int32_t(items.size()) * GetRowHeight()};
}

Point ComboBoxPopup::GetPopupOffset() { return {0, owner->Height() + 1}; }

// Takes the index unchecked and, unlike MoveHover, emits no hoverChangedSignal.
void ComboBoxPopup::SetHoverIndex(std::optional<unsigned> index) {
    hover = index;
    Invalidate();
}

// ---- open and close ---------------------------------------------------------------------------------------

void ComboBoxPopup::MarkOpen() { open = true; }

void ComboBoxPopup::RefocusOwner() {
    Frame* frame = owner->GetFrame();
    if (!owner->takeFocusOnClick || frame == nullptr) return;
    frame->SetFocus(owner);
    frame->FocusNativeWindow();
}

// The owner and the OnClosed hook run while open is still true. The flag drops before the mouse is
// released and the host asked to go, so a Dismiss triggered by either returns at once.
void ComboBoxPopup::Close() {
    owner->OnPopupClosed();
    OnClosed();
    open = false;
    if (GetFrame() != nullptr && GetFrame()->GetCaptureWindow() == this) GetFrame()->ReleaseMouse();
    // A HostWindowBase gets a close request, which can stay pending until events are dispatched;
    // another kind of host is just hidden.
    if (auto* base = dynamic_cast<Native::HostWindowBase*>(host)) base->RequestClose();
    else if (host != nullptr) host->Hide();
}

void ComboBoxPopup::ChooseAt(const Point& p) {
    if (const auto row = ItemAt(p)) EmitItemChosen(*row);
    // A listener of the choice may have closed the popup; closing again would notify the owner
    // twice.
    if (!open) return;
    Close();
    RefocusOwner();
}

void ComboBoxPopup::Dismiss() {
    if (!open) return;
    if (owner->SelectsOnHover() && owner->restoreIndex) {
        const unsigned restore = *owner->restoreIndex;
        // Copied out and cleared before selecting, so that code run by the selection finds no
        // preview left to restore.
        owner->restoreIndex.reset();
        owner->SelectItemByUser(restore);
    }
    Close();
    // While the box is still delivering a choice the focus is left where it is.
    if (!owner->IsSelecting()) RefocusOwner();
}

// ---- accessibility -----------------------------------------------------------------------------------------

std::vector<String> ComboBoxPopup::GetAccessibleItems() const { return owner->GetItems(); }

std::optional<size_t> ComboBoxPopup::GetAccessibleHoverIndex() const {
    const std::optional<unsigned> index = const_cast<ComboBoxPopup*>(this)->GetHoverIndex();
    if (!index) return std::nullopt;
    return *index;
}

Rect ComboBoxPopup::GetItemFrameRect(size_t index) const {
    const Rect row = const_cast<ComboBoxPopup*>(this)->GetItemRect(unsigned(index));
    const Point origin = GetFrameOrigin();
    return {row.left + origin.x, row.right + origin.x, row.top + origin.y, row.bottom + origin.y};
}

void ComboBoxPopup::ChooseItem(size_t index) {
    EmitItemChosen(unsigned(index));
    // The choice stands: closing must not bring back what a hover preview replaced.
    owner->restoreIndex.reset();
    Dismiss();
}

Connection ComboBoxPopup::ConnectAccessibleChange(const Trackable& tracker, std::function<void()> changed) {
    return hoverChangedSignal.Connect(tracker, std::move(changed));
}

// ---- input ------------------------------------------------------------------------------------------------

bool ComboBoxPopup::MouseDown(const Point& p, unsigned) {
    // Holding the frame's mouse, the popup sees presses anywhere: one outside it is the click away that
    // deactivates the popup where it could be active.
    if (!Contains(GetLocalRect(), p)) Dismiss();
    else ChooseAt(p);
    return true;
}

bool ComboBoxPopup::MouseMove(const Point& p, unsigned) {
    if (!owner->pressPoint) return true;
    if (!owner->hoverTracking.value_or(false)) {
        Frame* frame = owner->GetFrame();
        if (frame == nullptr) return true;
        const Point cursor = Native::Platform().GetCursorPosInFrame(*frame);
        // The press is stored in box coordinates, so the box's frame origin is added to compare it
        // with the cursor in the same frame. A move by (2, 2) is about 2.8 and ignored; (0, 3) is
        // exactly 3 and starts tracking, after which the distance is not measured again.
        const Point press{owner->pressPoint->x + owner->GetFrameOrigin().x, owner->pressPoint->y + owner->GetFrameOrigin().y};
        if (std::hypot(double(cursor.x - press.x), double(cursor.y - press.y)) < kHoverTrackingFrom) return true;
        owner->hoverTracking = true;
    }
    const auto row = ItemAt(p);
    // Moves within one row stop here, so a hover preview emits once per row entered.
    if (!row || row == hover) return true;
    hover = row;
    Invalidate();
    if (owner->SelectsOnHover()) EmitItemChosen(*row);
    return true;
}

bool ComboBoxPopup::MouseWheelPrecise(const Point& p, float dx, float dy, unsigned modifiers) {
    ScrollView* view = owner->GetPopupScrollView();
    if (view == nullptr || !IsWithin(view)) return false;
    // Popup coordinates become frame and then view coordinates: scrolled by 40 with the view at 0,
    // y 90 becomes 50.
    return view->MouseWheelPrecise(p + GetFrameOrigin() - view->GetFrameOrigin(), dx, dy, modifiers);
}

void ComboBoxPopup::MoveHover(bool forward) {
    const auto step = WrapStep(hover, unsigned(owner->GetItems().size()), forward);
    if (!step) return;
    const unsigned next = *step;
    SetHoverIndex(next);
    OnHoverKeyed(next);
    hoverChangedSignal.Emit();
}

bool ComboBoxPopup::KeyDown(unsigned key, unsigned, bool) {
    switch (key) {
        case kKeyEnter:
        case Key::kKeypadEnter:
            // Enter without a highlight only closes. The choice may have closed the popup already,
            // hence the test of open below.
            if (hover) EmitItemChosen(*hover);
            [[fallthrough]];
        case kKeyEscape:
            // Escape closes directly rather than through Dismiss, so a hover preview stays
            // selected.
            if (open) Close();
            RefocusOwner();
            return true;
        case kKeyLeft:
        case kKeyUp:
            MoveHover(false);
            return true;
        case kKeyRight:
        case kKeyDown:
            MoveHover(true);
            return true;
        default:
            return false;
    }
}

// ---- drawing ----------------------------------------------------------------------------------------------

void ComboBoxPopup::Draw(DrawContext& dc) {
    const int32_t w = Width(), h = Height();
    const uint8_t alpha = GetEffectiveAlpha();
    const int32_t r = GetRowHeight();
    const int32_t bar = ScrollBarWidth();
    dc.FillRect(Rect::FromXYWH(0, 0, w, h), 0, borderColour, alpha);
    dc.FillRect({1, w - 2, 1, h - 2}, 1, backgroundColour, alpha);
    if (hover) {
        // Alpha is summed as int before the cap: 200 gives 300 and so 255, 100 gives 200.
        const int32_t top = int32_t(*hover) * r;
        dc.FillRect(Rect::FromEdges(highlightInset.x, w - highlightInset.x - bar, top + highlightInset.y,
                                    top + r - highlightInset.y),
                    1, highlightColour, uint8_t(std::min(255, alpha + 100)));
    }
    Canvas* canvas = GetCanvas();
    Font* font = canvas != nullptr ? canvas->GetFont(fontId) : nullptr;
    if (font == nullptr) return;
    const checked_value<uint32_t> maxWidth = GetProperty<uint32_t>(kMaxStringWidth);
    const bool swatches = owner->HasItemColors();
    const auto& items = owner->GetItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int32_t top = int32_t(i) * r;
        String text = items[i];
        if (maxWidth.IsValid()) text = Font::ElideText(*font, text, int32_t(maxWidth.Value()), 0);
        int32_t x = centreText ? int32_t(unsigned(w - bar) / 2u) - font->GetStringWidth(text, dc.GetScale()) / 2
                               : owner->textInset;
        if (swatches) {
            x += r;
            // In a 20 pixel row the colour fills 3 to 16 and the black outline lies around it on 2
            // to 17. Indexing by item needs one colour per item.
            dc.FillRect({3, r - 4, top + 3, top + r - 4}, 1, owner->GetItemColors()[i], alpha);
            dc.FillRect({2, r - 3, top + 2, top + r - 3}, 0, 0xFF000000u, alpha);
        }
        dc.DrawText(*font, {x, top + (r - font->GetLineHeight()) / 2}, text, kTextColour, alpha);
    }
}

}  // namespace UI
