#include "ui/widgets/factories/focus_indicator.h"

#include "ui/core/window/frame.h"

namespace UI {

FocusIndicator::FocusIndicator(Frame* frame, Window* parent) : Window(frame, nullptr, "FocusIndicator") {
    if (parent != nullptr) SetParent(parent);
}

FocusIndicatorOverlay::FocusIndicatorOverlay(Frame* frame) : OverlayWindow(frame, "FocusIndicator") {}

FocusIndicatorBase* MakeFocusIndicator(Frame* frame, Window* parent) {
    // Overlays are drawn over the background, so a plain indicator there would lie under them.
    if (frame != nullptr && parent == nullptr && frame->GetAnimationLayer() != nullptr)
        return new FocusIndicatorOverlay(frame);
    return new FocusIndicator(frame, parent);
}

}  // namespace UI
