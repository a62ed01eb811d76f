/*
 * Turns pointer and interaction events into one of three caption states and reports each change
 * through a callback. Two flags, hovering and active, hold the inputs: timers flip them after a
 * delay, SetActive raises active at once, and Update derives the state from both. An interaction
 * lasts until StartHoldTimer is called and its timer has acted.
 */
#include "views/value_controls/knob_display.h"

#include <algorithm>
#include <utility>

#include "platform/kernel/clock.h"
#include "ui/core/native/platform_support.h"

namespace Plexa {

KnobDisplay::KnobDisplay(std::function<void(State)> show, int64_t holdMs) : show(std::move(show)), holdMs(holdMs) {}

KnobDisplay::~KnobDisplay() = default;

void KnobDisplay::MouseEnter() {
    leaveTimer.reset();
    Start(enterTimer, kEnterPeriodMs, kEnterPeriodMs / 2, &hovering, true);
}

void KnobDisplay::MouseLeave() {
    enterTimer.reset();
    Start(leaveTimer, kLeavePeriodMs, kLeavePeriodMs / 2, &hovering, false);
}

void KnobDisplay::SetActive() {
    active = true;
    holdTimer.reset();
    Update();
}

void KnobDisplay::StartHoldTimer() {
    // A hold of 1000 gives period 1000 and threshold 500; a hold of 0 gives 1 and 0.
    const auto period = static_cast<uint32_t>(std::clamp<int64_t>(holdMs, 1, UINT32_MAX));
    const auto threshold = static_cast<uint32_t>(std::clamp<int64_t>(holdMs / 2, 0, UINT32_MAX));
    Start(holdTimer, period, threshold, &active, false);
}

int32_t KnobDisplay::PendingTimerCount() const noexcept {
    return (enterTimer ? 1 : 0) + (leaveTimer ? 1 : 0) + (holdTimer ? 1 : 0);
}

void KnobDisplay::Start(Slot& slot, uint32_t periodMs, uint32_t thresholdMs, bool* flag, bool value) {
    slot.reset();
    const uint32_t startMs = UI::Native::Platform().GetTickCount();
    // The callback belongs to the timer's shared state, which outlives the timer during a tick, so the
    // timer may be released from inside it.
    std::function<void()> tick = [this, &slot, startMs, thresholdMs, flag, value] {
        if (Kernel::TicksElapsed(startMs, UI::Native::Platform().GetTickCount()) < thresholdMs) return;
        // Emptying the slot first lets the callback run by Update start a new timer in it; the old
        // timer lives in done until the tick ends.
        const Slot done = std::move(slot);
        *flag = value;
        Update();
    };
    slot = std::make_unique<UI::SimpleTimer>(std::move(tick), periodMs, false, nullptr);
}

void KnobDisplay::Update() {
    // Active outranks hovering, so a pointer that leaves during a drag changes the caption only
    // once the hold has ended.
    const State now = active ? State::Interaction : hovering ? State::Hover : State::Label;
    if (now == state) return;
    state = now;
    if (show) show(state);
}

}  // namespace Plexa
