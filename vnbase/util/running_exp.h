#pragma once

// A one-pole smoother, shared by the pitch estimator and the animation layer's rate controller: a fraction
// of the remaining distance per step.

#include <cmath>

template <typename T>
class RunningExp {
public:
    virtual ~RunningExp() = default;

    /// Time constant `time` (seconds) at `rate` steps per second; a time of 0 or below follows at once.
    void Init(T time, T rate, T initial) noexcept {
        timeConstant = time;
        initialValue = value = initial;
        coefficient = time > T(0) ? static_cast<T>(1.0 - std::exp(-1.0 / (double{time} * rate))) : T(1);
    }
    void Reset() noexcept { value = initialValue; }
    T Step(T x) noexcept {
        value = value + coefficient * (x - value);
        return value;
    }
    [[nodiscard]] T GetValue() const noexcept { return value; }
    [[nodiscard]] T GetCoefficient() const noexcept { return coefficient; }

private:
    T initialValue = T(0);
    T coefficient = T(1);
    T value = T(0);
    T timeConstant = T(0);
};
