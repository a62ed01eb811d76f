#pragma once

// A one-pole smoother for gains, pans and other per-sample parameters: each step moves the value by a fixed
// fraction of the remaining distance. Values below 1e-18 flush to 0 (no denormals), and a step that makes no
// progress lands on the target, so a ramp always ends. Until the first step after construction or Restart,
// a new target applies at once. Plain value type; one thread at a time; nothing allocates.

#include <cmath>

namespace Util {

struct ValueSmoother {
    float target = 0.0f;
    float value = 0.0f;
    float coefficient = 1.0f;  // fraction of the distance per step, 0 … 1; 1 jumps
    bool restart = true;

    /// The coefficient that covers 1 − 1/e of a step in `seconds` at `rate` steps per second; 1 for no time.
    [[nodiscard]] static float CoefficientForTime(float seconds, float rate) noexcept {
        return seconds > 0.0f ? 1.0f - std::exp(-1.0f / (seconds * rate)) : 1.0f;
    }

    void SetCoefficient(float newCoefficient) noexcept { coefficient = newCoefficient; }

    /// A new target; the value follows at once while restarting.
    void SetTarget(float newTarget) noexcept {
        target = newTarget;
        if (restart) value = newTarget;
    }

    /// Jumps to the target and lets the next target apply at once.
    void Restart() noexcept {
        value = target;
        restart = true;
    }

    [[nodiscard]] bool IsSettled() const noexcept { return value == target; }

    /// One step toward the target; answers the new value.
    float Next() noexcept {
        restart = false;
        if (value == target) return value;
        float next = value + (target - value) * coefficient;
        if (std::fabs(next) < 1e-18f) next = 0.0f;
        if (next == value) next = target;
        value = next;
        return value;
    }
};

}  // namespace Util
