#include "design/aid/pixel_zoom.h"

#include "ui/core/native/platform_support.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/memory_draw_context.h"

namespace UI {

PixelZoom::PixelZoom(Frame* frame, Window* parent) : Window(frame, parent, String("PixelZoom")) {}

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
    lastPainted = view.Paint(dc, {Width(), Height()}, pixels.get(), cursor, settings);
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

}  // namespace UI
