#pragma once

// Points, sizes, rectangles and colours of the classic GUI. Rectangles are inclusive; a display scale turns
// logical pixels into device pixels (Scale) and back (Scale by 1 / scale). Plain values: any thread.

#include <cstdint>

namespace UI {

/// Rounds half away from zero in single precision (add or subtract 0.5 by sign, then truncate), as every
/// logical-to-device conversion does. Saturates at the 32-bit range; NaN gives 0.
[[nodiscard]] int32_t RoundHalfAway(float value) noexcept;

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;

    /// Each coordinate times factor, rounded half away from zero. A non-finite factor gives (0, 0).
    [[nodiscard]] Point Scale(float factor) const noexcept;
};

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

/// The classic GUI's rectangle is inclusive: right and bottom are its last column and row, so width =
/// right - left + 1, and right = left - 1 holds no pixel. The default is the empty rectangle. Build one from
/// a position and size with FromXYWH or from edges with FromEdges rather than by hand with "- 1".
struct Rect {
    int32_t left = 0;
    int32_t right = -1;
    int32_t top = 0;
    int32_t bottom = -1;
    friend bool operator==(const Rect&, const Rect&) = default;

    /// The `width` x `height` pixels from (x, y). The last column and row are found in 64 bits and wrapped to
    /// 32, as the window layer's rectangles have always been converted; a size of 0 gives an empty rect.
    [[nodiscard]] static constexpr Rect FromXYWH(int32_t x, int32_t y, int32_t width,
                                                 int32_t height) noexcept {
        return {x, static_cast<int32_t>(int64_t{x} + width - 1), y,
                static_cast<int32_t>(int64_t{y} + height - 1)};
    }
    /// From edges where `right` and `bottom` are the first column and row outside (as in Raster2D::IRect).
    [[nodiscard]] static constexpr Rect FromEdges(int32_t left, int32_t right, int32_t top,
                                                  int32_t bottom) noexcept {
        return {left, static_cast<int32_t>(int64_t{right} - 1), top,
                static_cast<int32_t>(int64_t{bottom} - 1)};
    }

    /// Factor 1: unchanged. Above 1: left, top, width and height each scaled and rounded half away from
    /// zero, right and bottom follow from them. Below 1: the start edges floored and the end edges
    /// (right + 1, bottom + 1) ceiled, so every partly covered pixel is in. A non-finite or non-positive
    /// factor gives the empty rectangle.
    [[nodiscard]] Rect Scale(float factor) const noexcept;

    /// Moves the rectangle so that its centre (the left of the two middle pixels for an even size) lies on
    /// `centre`, keeping its size.
    void CenterOn(const Point& centre) noexcept;
};

/// Whether the rectangle holds no pixel.
[[nodiscard]] constexpr bool IsEmpty(const Rect& r) noexcept {
    return r.right < r.left || r.bottom < r.top;
}

/// The last pixel of a span of `length` pixels starting at `start` (start + length - 1), computed without
/// overflow and cut so that both it and the span's length (end - start + 1) fit in 32 bits: a span reaching
/// past the range ends at its edge.
[[nodiscard]] int32_t SpanEnd(int32_t start, int32_t length) noexcept;

/// Maps `value` linearly from [fromLow, fromHigh] onto [toLow, toHigh] in single precision and rounds half
/// away from zero. No clamping: a value outside the source range lands outside the target. An empty source
/// range (fromLow == fromHigh) gives toLow.
[[nodiscard]] int32_t MapRangeRounded(int32_t value, int32_t fromLow, int32_t fromHigh, int32_t toLow,
                                      int32_t toHigh) noexcept;

/// A colour is 0xAARRGGBB in an unsigned.
using Colour = uint32_t;

}  // namespace UI
