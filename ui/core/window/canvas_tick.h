#pragma once

// The canvas's tick and the window timers it fires: the platform timer that drives the tick, the hook the
// editor runs before each one, and the timers windows add. Canvas's tick and timer methods
// (canvas_tick.cpp) work on it. UI thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace UI {

class Window;
namespace Native {
class Timer;
}

struct CanvasTick {
    struct TimerRecord {
        uint32_t id = 0;
        uint32_t period = 0;
        uint32_t lastFire = 0;
        Window* window = nullptr;
        bool active = false;
        bool oneShot = false;
    };

    /// Made by StartTickTimer; ticks until the canvas goes.
    std::unique_ptr<Native::Timer> timer;
    /// What each tick runs first.
    std::function<void()> hook;
    /// Milliseconds between ticks.
    uint32_t period = 0;
    /// StartTickTimer starts nothing until it is set.
    bool wanted = false;
    /// Set while the hook runs: a nested loop inside it must not tick again.
    bool inHook = false;

    std::vector<TimerRecord> timers;  // ascending ids
    // While timers fire: the one firing and the next, kept right as their callbacks add and remove timers.
    std::optional<std::size_t> currentTimer;
    std::optional<std::size_t> nextTimer;
};

}  // namespace UI
