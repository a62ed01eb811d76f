#pragma once

// Arithmetic on the inclusive rectangles of the window core (right and bottom belong to the rect, so
// width = right - left + 1). A rect is valid when right >= left and bottom >= top.

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace UI {

[[nodiscard]] constexpr int32_t Width(const Rect& r) noexcept { return r.right - r.left + 1; }
[[nodiscard]] constexpr int32_t Height(const Rect& r) noexcept { return r.bottom - r.top + 1; }
[[nodiscard]] constexpr bool IsValid(const Rect& r) noexcept { return r.right >= r.left && r.bottom >= r.top; }
[[nodiscard]] constexpr bool Contains(const Rect& r, const Point& p) noexcept {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}
/// Width x height, 0 when either is not positive; 64 bits so that no product of two sides overflows.
[[nodiscard]] constexpr int64_t Area(const Rect& r) noexcept {
    return IsValid(r) ? int64_t{Width(r)} * Height(r) : 0;
}
[[nodiscard]] constexpr Rect Offset(const Rect& r, const Point& by) noexcept {
    return {r.left + by.x, r.right + by.x, r.top + by.y, r.bottom + by.y};
}
[[nodiscard]] constexpr Point operator+(const Point& a, const Point& b) noexcept { return {a.x + b.x, a.y + b.y}; }
[[nodiscard]] constexpr Point operator-(const Point& a, const Point& b) noexcept { return {a.x - b.x, a.y - b.y}; }
[[nodiscard]] constexpr Point operator-(const Point& a) noexcept { return {-a.x, -a.y}; }

/// The common part; an empty answer keeps right = left - 1 and bottom = top - 1 at the crossing point, so it
/// still says where the two met.
[[nodiscard]] constexpr Rect Intersect(const Rect& a, const Rect& b) noexcept {
    Rect r{a.left > b.left ? a.left : b.left, a.right < b.right ? a.right : b.right,
           a.top > b.top ? a.top : b.top, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (r.right < r.left - 1) r.right = r.left - 1;
    if (r.bottom < r.top - 1) r.bottom = r.top - 1;
    return r;
}
/// True when the two share at least one pixel.
[[nodiscard]] constexpr bool Overlap(const Rect& a, const Rect& b) noexcept { return Area(Intersect(a, b)) > 0; }
/// The bounding box of two valid rects (no validity test; see Union).
[[nodiscard]] constexpr Rect Bounds(const Rect& a, const Rect& b) noexcept {
    return {a.left < b.left ? a.left : b.left, a.right > b.right ? a.right : b.right,
            a.top < b.top ? a.top : b.top, a.bottom > b.bottom ? a.bottom : b.bottom};
}
/// An invalid side gives the other one; two valid rects give their bounding box.
[[nodiscard]] constexpr Rect Union(const Rect& a, const Rect& b) noexcept {
    if (!IsValid(a)) return b;
    if (!IsValid(b)) return a;
    return Bounds(a, b);
}

/// "[(left,top)-(right,bottom) WxH]".
[[nodiscard]] String ToString(const Rect& r);

}  // namespace UI
