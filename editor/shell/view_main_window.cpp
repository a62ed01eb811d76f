/*
 * Puts a view tree over the shell's frame and keeps pendingSize and two canvas parameters in step
 * with the frame's size. The first pulse, host resizes and handle drags go through
 * ApplyEditorSize, which asks the host and then reads the frame back. A frame that changes by
 * another route arrives through OnFrameResized. Both paths end in StoreEditorSize, and a requested
 * size is not recorded until the frame has it.
 */
#include "editor/shell/view_main_window.h"

#include <cfloat>
#include <cmath>

#include "controller/param_kinds.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/overlay_window.h"
#include "ui/widgets/buttons/resize_button.h"

namespace Plexa {

namespace {

/// The view window's host: the shell's own frame, which exists before the view window.
class ShellViewHost final : public ViewHost {
public:
    explicit ShellViewHost(UI::Frame& frame) : frame(frame) {}
    UI::Frame* GetFrame() override { return &frame; }
    // The shell keeps its own frame. One passed in here is destroyed when the call returns,
    // because the parameter owns it.
    void SetFrame(std::unique_ptr<UI::Frame>) override {}
    // The origin is fixed at zero and only the frame's size is used, so the view tree works in
    // coordinates local to the frame.
    RectF GetRect() override {
        const UI::Rect r = frame.GetFrameRect();
        return RectF{{0, 0}, {static_cast<float>(UI::Width(r)), static_cast<float>(UI::Height(r))}};
    }

private:
    UI::Frame& frame;
};

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int32_t RoundHalfAway(float value) { return static_cast<int32_t>(std::lround(value)); }

// Looks up a key path such as "Global UI.PluginWidth". Callers must be ready for null, which is
// how a canvas without the parameter shows up.
Controller::FloatParam* SizeParameter(UI::Canvas& canvas, const char* key) {
    return Controller::KeyValueCoding::GetObjectForKeyPath<Controller::FloatParam>(
        canvas, String::Format("{}.{}", "Global UI", key));
}

}  // namespace

MainPluginWindow::MainPluginWindow(const std::shared_ptr<UI::Canvas>& canvas, UI::Native::NativeWindow parent,
                                   const UI::Point& position, UI::EditorHost* plugin, HostWindowSlot slot)
    : UI::MainPluginWindow(canvas.get(), parent, position, plugin, std::move(slot)) {
    // Defers the initial resize to the first pulse, and only for a host whose flag is set at this
    // moment.
    resizePending = plugin != nullptr && plugin->IsHostFlagSet();
    canvas->GetSerializer().AddRegisteredTypes();
    if (plugin != nullptr) plugin->OnMainWindowCreated();

    UI::DSPFrame& frame = GetDSPFrame();
    viewWindow = std::make_shared<Window>();
    viewWindow->Create(canvas, RectF{{0, 0}, {static_cast<float>(UI::Width(frame.GetFrameRect())),
                                              static_cast<float>(UI::Height(frame.GetFrameRect()))}},
                       std::make_shared<ShellViewHost>(frame));

    resizeOverlay = new UI::OverlayWindow(&frame, "Resize Overlay");
    resizeIndicator = new UI::ResizeButton(&frame, resizeOverlay, "Resize Indicator", "UI/png/resize_handle.png",
                                           "UI/png/resize_handle_hover.png");
    resizeOverlay->SetWidth(resizeIndicator->Width());
    resizeOverlay->SetHeight(resizeIndicator->Height());
    // Needs the view window, the overlay and the indicator, so it can only run once all three
    // exist.
    PlaceOverlay();
    if (plugin != nullptr && plugin->IsHostFlagSet()) resizeIndicator->Show();
    else resizeIndicator->Hide();
    frame.resizedSignal.Connect(*resizeOverlay, [this] { OnFrameResized(); });
    resizeIndicator->draggedSignal.Connect(*this, [this](UI::Point delta) { OnResizeDrag(delta); });
    // FLT_MAX is the largest finite float, so no other finite layer value can rank above the
    // handle's overlay.
    frame.UpdateWindowLayer(FLT_MAX, resizeOverlay);

    // Restores the saved size only when both parameters exist, so a width is not paired with a
    // missing height.
    auto* width = SizeParameter(*canvas, "PluginWidth");
    auto* height = SizeParameter(*canvas, "PluginHeight");
    if (width != nullptr && height != nullptr)
        pendingSize = {static_cast<float>(RoundHalfAway(width->GetValue())),
                       static_cast<float>(RoundHalfAway(height->GetValue()))};
}

MainPluginWindow::~MainPluginWindow() {
    StoreEditorSize(RoundHalfAway(pendingSize.width), RoundHalfAway(pendingSize.height));
    if (GetPlugin() != nullptr) GetPlugin()->OnMainWindowDestroyed();
    // This drops only the window's own reference. A copy taken through GetViewWindow must not
    // outlive the shell, because ShellViewHost refers to the shell's frame.
    viewWindow.reset();
}

// Puts the handle in the bottom-right corner: an 800 by 600 view and a 20 by 20 indicator give
// left 780 and top 580. Each call changes one coordinate and passes the other back as it is. The
// view window's rectangle must already hold the new size when this runs after a resize.
void MainPluginWindow::PlaceOverlay() {
    const RectF view = viewWindow->GetRect();
    resizeOverlay->SetPosition(static_cast<int32_t>(view.size.width - static_cast<float>(resizeIndicator->Width())),
                               resizeOverlay->GetRect().top);
    resizeOverlay->SetPosition(resizeOverlay->GetRect().left,
                               static_cast<int32_t>(view.size.height - static_cast<float>(resizeIndicator->Height())));
}

void MainPluginWindow::OnPulse() {
    if (!resizePending) return;
    // Cleared before the host is asked, so a pulse that arrives during the resize does not ask
    // again.
    resizePending = false;
    ApplyEditorSize(pendingSize.width, pendingSize.height);
}

void MainPluginWindow::OnEditorResized(const UI::Size& size) {
    ApplyEditorSize(static_cast<float>(size.width), static_cast<float>(size.height));
}

void MainPluginWindow::ApplyEditorSize(float width, float height) {
    if (GetPlugin() != nullptr) GetPlugin()->RequestEditorResize(RoundHalfAway(width), RoundHalfAway(height));
    // The host may clamp or refuse: the frame's size is what holds.
    const UI::Rect r = GetDSPFrame().GetFrameRect();
    pendingSize = Geometry::SizeType<float>{static_cast<float>(UI::Width(r)), static_cast<float>(UI::Height(r))};
    // Stored even if the frame kept its size, which brings the parameters back to the real size
    // after a refused request.
    StoreEditorSize(RoundHalfAway(pendingSize.width), RoundHalfAway(pendingSize.height));
}

void MainPluginWindow::StoreEditorSize(int32_t width, int32_t height) {
    auto* widthParam = SizeParameter(GetCanvas(), "PluginWidth");
    auto* heightParam = SizeParameter(GetCanvas(), "PluginHeight");
    if (widthParam == nullptr || heightParam == nullptr) return;
    // The limit applies to the parameter alone, and pendingSize keeps the frame's size. With a
    // range of 400 to 2000, a width of 300 is stored as 400.
    const auto clamp = [](Controller::FloatParam& param, int32_t value) {
        const auto range = param.GetRange();
        return std::clamp(static_cast<float>(value), range.min, range.max);
    };
    widthParam->ChangeValue(clamp(*widthParam, width));
    heightParam->ChangeValue(clamp(*heightParam, height));
}

void MainPluginWindow::OnFrameResized() {
    PlaceOverlay();
    const UI::Rect r = GetDSPFrame().GetFrameRect();
    const Geometry::SizeType<float> now{static_cast<float>(UI::Width(r)), static_cast<float>(UI::Height(r))};
    // Skips the store when the size is already recorded. Exact float comparison works here because
    // both sides hold whole pixel counts.
    if (now.width == pendingSize.width && now.height == pendingSize.height) return;
    pendingSize = now;
    StoreEditorSize(RoundHalfAway(now.width), RoundHalfAway(now.height));
}

void MainPluginWindow::OnResizeDrag(const UI::Point& delta) {
    // The flag is read again on each drag, so a host that withdraws it stops further requests even
    // while the indicator is showing.
    if (GetPlugin() == nullptr || !GetPlugin()->IsHostFlagSet()) return;
    if (delta.x == 0 && delta.y == 0) return;
    const RectF view = viewWindow->GetRect();
    // The delta is added to the view's present size, not to the size at the start of the drag: 800
    // by 600 with a delta of (-30, 15) asks for 770 by 615.
    ApplyEditorSize(static_cast<float>(RoundHalfAway(view.size.width) + delta.x),
                    static_cast<float>(RoundHalfAway(view.size.height) + delta.y));
}

}  // namespace Plexa
