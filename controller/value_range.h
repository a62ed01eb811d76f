#pragma once

// A closed range of parameter values. The default range is empty (minimum above maximum): a parameter that
// never received a range clamps everything to one of its two ends.

namespace Controller {

template <class T>
struct value_range {
    T min = static_cast<T>(1);
    T max = static_cast<T>(0);

    /// True when the maximum lies below the minimum.
    [[nodiscard]] bool IsEmpty() const { return max < min; }

    /// All empty ranges are equal, whatever their ends.
    [[nodiscard]] friend bool operator==(const value_range& a, const value_range& b) {
        if (a.IsEmpty() && b.IsEmpty()) return true;
        return a.min == b.min && a.max == b.max;
    }
};

/// Moves `value` into `range`: below the minimum becomes the minimum, otherwise above the maximum becomes the
/// maximum. An empty range sends everything below its minimum there and the rest to its maximum. A float that
/// is not a number compares false both ways and stays. Returns whether the value was inside.
template <class T>
bool ClampToRange(const value_range<T>& range, T& value) {
    const bool inside = range.min <= value && value <= range.max;
    if (value < range.min) {
        value = range.min;
    } else if (range.max < value) {
        value = range.max;
    }
    return inside;
}

}  // namespace Controller
