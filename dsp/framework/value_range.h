#pragma once

// A closed range of parameter values. The default range {1, 0} is empty (minimum above maximum); two empty
// ranges are equal whatever their ends.

namespace DSP {

template <class T>
struct value_range {
    T min = T(1);
    T max = T(0);

    [[nodiscard]] constexpr bool IsEmpty() const noexcept { return max < min; }
    /// min when value is below it, else the smaller of max and value.
    [[nodiscard]] constexpr T Clamp(T value) const noexcept {
        if (value < min) return min;
        return max < value ? max : value;
    }
    friend constexpr bool operator==(const value_range& a, const value_range& b) noexcept {
        if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
        return a.min == b.min && a.max == b.max;
    }
};

}  // namespace DSP
