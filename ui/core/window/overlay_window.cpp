#include "ui/core/window/overlay_window.h"

#include "ui/core/window/frame.h"

namespace UI {

OverlayWindow::OverlayWindow(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
    if (frame != nullptr) frame->CreateWindowLayer(this);
    frameChangedSignal.Connect(*this, [this] {
        if (GetFrame() == nullptr) return;
        GetFrame()->CreateWindowLayer(this);
        if (zOrder) GetFrame()->UpdateWindowLayer(*zOrder, this);
    });
}

OverlayWindow::~OverlayWindow() = default;

void OverlayWindow::SetZOrder(float z) {
    zOrder = z;
    if (GetFrame() != nullptr) GetFrame()->UpdateWindowLayer(z, this);
}

}  // namespace UI
