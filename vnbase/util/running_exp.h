#pragma once

// One-pole smoothers, shared by the pitch estimator and the animation layer's rate controller: a fraction of
// the remaining distance per step. RunningExp has one coefficient; RunningExp2 rises and falls at two rates;
// RunningExps2 is a row of the latter.

#include <cmath>
#include <vector>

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

template <typename T>
class RunningExp2 {
public:
    virtual ~RunningExp2() = default;

    void Init(T initial, T rise, T fall) noexcept {
        initialValue = value = initial;
        riseCoefficient = rise;
        fallCoefficient = fall;
    }
    void Reset() noexcept { value = initialValue; }
    /// Rises with the rise coefficient while the input is above the value, else falls.
    T Step(T x) noexcept {
        const T c = x > value ? riseCoefficient : fallCoefficient;
        value = (x - value) * c + value;
        return value;
    }
    [[nodiscard]] T GetValue() const noexcept { return value; }
    void SetValue(T v) noexcept { value = v; }

private:
    T initialValue = T(0);
    T riseCoefficient = T(1);
    T fallCoefficient = T(1);
    T value = T(0);
};

template <typename T>
class RunningExps2 : public std::vector<RunningExp2<T>> {
public:
    void Reset() noexcept {
        for (auto& smoother : *this)
            smoother.Reset();
    }
};
