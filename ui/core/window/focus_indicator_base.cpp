/*
 * Moves the focus indicator's window to a rect by a jump or a glide, keeping the running glide's
 * id so that the next move can cancel it first.
 */
#include "ui/core/window/focus_indicator_base.h"

#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"

namespace UI {

void FocusIndicatorBase::EndAnimation() {
    Frame* frame = GetIndicatorWindow().GetFrame();
    if (animationId && frame != nullptr) frame->GetAnimator().CancelAnimation(*animationId);
    animationId.reset();
}

void FocusIndicatorBase::MoveFocusIndicator(const Rect& rect, int32_t newStyle, bool immediate) {
    EndAnimation();
    Window& window = GetIndicatorWindow();
    Frame* frame = window.GetFrame();
    const bool jump = newStyle != style || immediate || frame == nullptr || !frame->GetAnimator().focusAnimationEnabled;
    style = newStyle;
    if (jump) {
        // Rect edges are inclusive: left 20 and right 29 make a width of 10.
        window.SetGeometry(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
        return;
    }
    const Rect from = window.GetRect();
    const uint32_t id = frame->GetAnimator().StartAnimation(std::nullopt, &window, kGlideMs, from, rect, std::nullopt,
                                                            [this] { animationId.reset(); });
    // An id of 0 means no glide was started, so none is recorded.
    if (id != 0) animationId = id;
}

}  // namespace UI
