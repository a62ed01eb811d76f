/*
 * Gives a parentless window a layer in whichever frame it has. A depth set while there is no frame
 * is stored and sent once one arrives.
 */
#include "ui/core/window/overlay_window.h"

#include "ui/core/window/frame.h"

namespace UI {

OverlayWindow::OverlayWindow(Frame* frame, String name) : Window(frame, nullptr, std::move(name)) {
    watcher.GetChangedSignal().Connect(*this, [this](const bool& shown) {
        const bool value = shown;
        EffectiveVisibilityChangedSignal.Emit(value);
    });
    // LayerCreated does not run for this first layer, just after a later frame change.
    if (frame != nullptr) frame->CreateWindowLayer(this);
    frameChangedSignal.Connect(*this, [this] {
        if (GetFrame() == nullptr) return;
        GetFrame()->CreateWindowLayer(this);
        LayerCreated();
        if (zOrder) GetFrame()->UpdateWindowLayer(*zOrder, this);
    });
}

OverlayWindow::~OverlayWindow() = default;

void OverlayWindow::SetZOrder(float z) {
    zOrder = z;
    if (GetFrame() != nullptr) GetFrame()->UpdateWindowLayer(z, this);
}

}  // namespace UI
