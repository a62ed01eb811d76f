/*
 * Scales, centres and maps integer coordinates. Every float result becomes an integer in
 * SaturatingInt, reached directly or through RoundHalfAway, so NaN and out-of-range values have a
 * defined outcome. Span ends and rectangle sizes are worked out in 64 bits and narrowed last.
 */
#include "ui/core/geometry/geometry.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

// Converts a float that is already integral (or NaN) to int32 without the undefined out-of-range cast.
int32_t SaturatingInt(float value) noexcept {
    if (std::isnan(value)) return 0;
    // 2^31 is exact in single precision while INT32_MAX is not, so the limit is tested with >=
    // against 2^31.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t RoundHalfAway(float value) noexcept {
    return SaturatingInt(std::trunc(value >= 0.0f ? value + 0.5f : value - 0.5f));
}

int32_t SpanEnd(int32_t start, int32_t length) noexcept {
    const int64_t end = int64_t{start} + (int64_t{length} - 1);
    // The lowest end keeps end - start at or above the 32-bit minimum, so that Width() cannot overflow.
    const int64_t lowest = std::max<int64_t>(INT32_MIN, int64_t{start} + INT32_MIN);
    // For start 100 and length INT32_MIN, end is INT32_MIN + 99 and is raised to INT32_MIN + 100.
    return static_cast<int32_t>(std::clamp<int64_t>(end, lowest, INT32_MAX));
}

Point Point::Scale(float factor) const noexcept {
    if (!std::isfinite(factor)) return {};
    return {RoundHalfAway(static_cast<float>(x) * factor), RoundHalfAway(static_cast<float>(y) * factor)};
}

void Rect::CenterOn(const Point& centre) noexcept {
    // 64-bit steps: a rectangle spanning most of the 32-bit range must not overflow while it moves.
    const int64_t width = int64_t{right} - left + 1;
    const int64_t height = int64_t{bottom} - top + 1;
    // Integer halving: a width of 10 centred on 100 starts at 95 and ends at 104.
    const int64_t newLeft = centre.x - width / 2;
    const int64_t newTop = centre.y - height / 2;
    // right and bottom are set first because they still need the old left and top.
    right = static_cast<int32_t>(newLeft + (int64_t{right} - left));
    bottom = static_cast<int32_t>(newTop + (int64_t{bottom} - top));
    left = static_cast<int32_t>(newLeft);
    top = static_cast<int32_t>(newTop);
}

int32_t MapRangeRounded(int32_t value, int32_t fromLow, int32_t fromHigh, int32_t toLow, int32_t toHigh) noexcept {
    if (fromLow == fromHigh) return toLow;
    const auto f = [](int32_t v) { return static_cast<float>(v); };
    // The bounds become floats before they are subtracted, so a wide range cannot overflow an
    // integer.
    return RoundHalfAway((f(value) - f(fromLow)) / (f(fromHigh) - f(fromLow)) * (f(toHigh) - f(toLow)) + f(toLow));
}

Rect Rect::Scale(float factor) const noexcept {
    // Returns early because floats above 2^24 cannot hold every integer, so even a factor of 1
    // could shift large coordinates.
    if (factor == 1.0f) return *this;
    if (!std::isfinite(factor) || factor <= 0.0f) return {};
    const auto f = [factor](int64_t v) { return static_cast<float>(v) * factor; };
    if (factor > 1.0f) {
        const int32_t l = RoundHalfAway(f(left));
        const int32_t t = RoundHalfAway(f(top));
        // Held in 64 bits so that l + w - 1 cannot overflow before it is clamped.
        const int64_t w = RoundHalfAway(f(int64_t{right} - left + 1));
        const int64_t h = RoundHalfAway(f(int64_t{bottom} - top + 1));
        return {l, static_cast<int32_t>(std::clamp<int64_t>(l + w - 1, INT32_MIN, INT32_MAX)), t,
                static_cast<int32_t>(std::clamp<int64_t>(t + h - 1, INT32_MIN, INT32_MAX))};
    }
    // Columns 1 to 10 at 0.5 give floor(0.5) = 0 and ceil(5.5) = 6. The min and max below put the
    // ends in order when the input is inverted.
    const int32_t a = SaturatingInt(std::floor(f(left)));
    const int32_t b = SaturatingInt(std::ceil(f(int64_t{right} + 1)));
    const int32_t c = SaturatingInt(std::floor(f(top)));
    const int32_t d = SaturatingInt(std::ceil(f(int64_t{bottom} + 1)));
    return {std::min(a, b), std::max(a, b), std::min(c, d), std::max(c, d)};
}

}  // namespace UI
