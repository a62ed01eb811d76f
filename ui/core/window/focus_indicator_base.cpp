#include "ui/core/window/focus_indicator_base.h"

#include "ui/core/window/frame.h"

namespace UI {

void FocusIndicatorBase::EndAnimation() {
    if (animationId && GetFrame() != nullptr) GetFrame()->GetAnimator().CancelAnimation(*animationId);
    animationId.reset();
}

void FocusIndicatorBase::MoveFocusIndicator(const Rect& rect, int32_t newStyle, bool immediate) {
    EndAnimation();
    Frame* frame = GetFrame();
    const bool jump = newStyle != style || immediate || frame == nullptr || !frame->GetAnimator().focusAnimationEnabled;
    style = newStyle;
    if (jump) {
        SetGeometry(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
        return;
    }
    const Rect from = GetRect();
    const uint32_t id = frame->GetAnimator().StartAnimation(std::nullopt, this, kGlideMs, from, rect, std::nullopt,
                                                            [this] { animationId.reset(); });
    if (id != 0) animationId = id;
}

}  // namespace UI
