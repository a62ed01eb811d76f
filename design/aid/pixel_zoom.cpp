#include "design/aid/pixel_zoom.h"

#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/host/simple_timer.h"
#include "ui/native/menus/popup_menu.h"
#include "vnbase/util/clipboard.h"

namespace UI {

PixelZoom::PixelZoom(Frame* frame, Window* parent) : Window(frame, parent, String("PixelZoom")) {
    if (Canvas* canvas = GetCanvas())
        refreshTimer = std::make_unique<SimpleTimer>([this] { Refresh(); }, kRefreshPeriodMs, false, canvas->ownerToken);
}

PixelZoom::~PixelZoom() = default;

void PixelZoom::Refresh() {
    if (IsVisibleOnScreen()) Invalidate();
}

void PixelZoom::SetSourceFrame(Frame* offered) { source.Offer(offered); }

void PixelZoom::FrameDestroyed(const Frame* destroyed) { source.Destroyed(destroyed); }

void PixelZoom::SetFrozen(bool on) {
    view.SetFrozen(on);
    source.SetFrozen(on);
    Invalidate();
}

void PixelZoom::Draw(DrawContext& dc) {
    std::shared_ptr<DIBits> pixels;
    Point cursor;
    if (Frame* sampled = source.Current()) {
        // Only a memory drawing context has pixels to read back.
        if (auto* memory = dynamic_cast<BaseMemoryDrawContext*>(sampled->GetDrawContext())) pixels = memory->Snapshot();
        if (auto* platform = Native::PlatformSupportFactoryImpl::Instance()) cursor = platform->GetCursorPosInFrame(*sampled);
    }
    Font* font = GetCanvas() != nullptr ? GetCanvas()->GetFont(std::nullopt) : nullptr;
    lastPainted = view.Paint(dc, {Width(), Height()}, pixels.get(), cursor, settings, font);
    if (lastPainted == ZoomPainted::Picture) Window::Draw(dc);
}

bool PixelZoom::HoldsCapture() const noexcept { return GetFrame() != nullptr && GetFrame()->GetCaptureWindow() == this; }

bool PixelZoom::MouseDown(const Point& p, unsigned) {
    if (view.Press(p)) {
        if (GetFrame() != nullptr) GetFrame()->CaptureMouse(this);
        Invalidate();
    }
    return true;
}

bool PixelZoom::MouseMove(const Point& p, unsigned) {
    view.Move(p, HoldsCapture());
    return true;
}

bool PixelZoom::MouseUp(const Point&, unsigned) {
    if (HoldsCapture()) GetFrame()->ReleaseMouse();
    return true;
}

bool PixelZoom::MouseWheel(const Point& p, int delta, unsigned) {
    const Rect picture = view.ViewRect();
    if (p.x < picture.left || p.x > picture.right || p.y < picture.top || p.y > picture.bottom) return false;
    settings.zoomFactor = ZoomAfterWheel(settings.zoomFactor, delta);
    Invalidate();
    return true;
}

bool PixelZoom::RightMouseDown(const Point& p, unsigned) {
    const bool onReadout = p.x >= 5 && p.x <= 220 && p.y >= Height() - 222 && p.y <= Height() - 207;
    if (!onReadout) return false;
    auto* platform = Native::PlatformSupportFactoryImpl::Instance();
    if (platform == nullptr || GetFrame() == nullptr) return true;
    std::unique_ptr<Native::PopupMenu> menu = platform->CreatePopupMenu();
    auto* presented = dynamic_cast<Native::PresentedPopupMenu*>(menu.get());
    if (presented == nullptr) return true;
    const std::array<String, 5> forms = ColourForms(view.ReadoutColour());
    for (const String& form : forms)
        (void)presented->AppendItem(String::Format("Copy '{}'", form.Utf8()));
    // Without a cursor position the menu opens at the screen origin.
    const Point at = platform->GetCursorScreenPos().value_or(Point{0, 0});
    const std::optional<int32_t> chosen = presented->Track(GetFrame()->GetNativeWindow(), at);
    // Track answers the chosen item's index from 0.
    if (chosen && *chosen >= 0 && *chosen < static_cast<int32_t>(forms.size()))
        Util::Clipboard::SetData(GetFrame()->GetNativeWindow(), std::nullopt, {}, forms[*chosen]);
    return true;
}

}  // namespace UI
