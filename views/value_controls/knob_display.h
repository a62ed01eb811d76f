#pragma once

// Which caption a knob shows under its dial: its label at rest, its readout while the pointer rests on the
// knob (after the enter delay, until the leave delay has passed) and during an interaction (a drag or an
// inline edit) plus the hold time after it. Each delay is a UI::SimpleTimer made when the delay starts and
// released when it acts or is cancelled; a tick acts once the elapsed tick count (32-bit, wrap-safe)
// reaches half the period, so the first tick at or past it performs the change. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/native/host/simple_timer.h"

namespace Plexa {

class KnobDisplay {
public:
    enum class State : int32_t { Label = 0, Hover = 1, Interaction = 2 };

    static constexpr uint32_t kEnterPeriodMs = 250;
    static constexpr uint32_t kLeavePeriodMs = 100;
    static constexpr int64_t kDefaultHoldMs = 1000;

    /// `show` hears every change of state (not repeats). A hold time at or below 0 acts at the first tick.
    explicit KnobDisplay(std::function<void(State)> show, int64_t holdMs = kDefaultHoldMs);
    ~KnobDisplay();
    // The timers' callbacks refer to this object.
    KnobDisplay(const KnobDisplay&) = delete;
    KnobDisplay& operator=(const KnobDisplay&) = delete;

    /// Cancels a pending leave and (re)starts the enter delay.
    void MouseEnter();
    /// Cancels a pending enter and (re)starts the leave delay.
    void MouseLeave();
    /// An interaction began: the readout shows at once and a pending hold is cancelled.
    void SetActive();
    /// An interaction ended: (re)starts the hold, after which the state falls to Hover or Label.
    void StartHoldTimer();

    [[nodiscard]] State GetState() const noexcept { return state; }
    [[nodiscard]] bool IsActive() const noexcept { return active; }
    [[nodiscard]] bool IsHovering() const noexcept { return hovering; }
    /// Timers that exist now: at most one enter or leave timer and one hold timer.
    [[nodiscard]] int32_t PendingTimerCount() const noexcept;

private:
    using Slot = std::unique_ptr<UI::SimpleTimer>;
    /// A new timer in slot whose first tick at or past `thresholdMs` sets *flag to value.
    void Start(Slot& slot, uint32_t periodMs, uint32_t thresholdMs, bool* flag, bool value);
    void Update();

    std::function<void(State)> show;
    int64_t holdMs;
    State state = State::Label;
    bool active = false;
    bool hovering = false;
    Slot enterTimer;
    Slot leaveTimer;
    Slot holdTimer;
};

}  // namespace Plexa
