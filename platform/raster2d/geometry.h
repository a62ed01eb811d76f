#pragma once

// Points, rectangles and the affine matrix of the 2-D graphics library. Rectangles are edges (left, top,
// right, bottom), y grows downwards; a rectangle is empty unless left < right and top < bottom.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

namespace Raster2D {

struct Point {
    float x = 0;
    float y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    [[nodiscard]] static constexpr Rect FromXYWH(float x, float y, float w, float h) noexcept {
        return {x, y, x + w, y + h};
    }
    [[nodiscard]] constexpr float Width() const noexcept { return right - left; }
    [[nodiscard]] constexpr float Height() const noexcept { return bottom - top; }
    [[nodiscard]] constexpr bool IsEmpty() const noexcept { return !(left < right && top < bottom); }
    [[nodiscard]] bool IsFinite() const noexcept {
        return std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom);
    }
    /// The smallest rectangle holding both.
    [[nodiscard]] constexpr Rect Join(const Rect& o) const noexcept {
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

/// The bounds of the points; all zero for none.
[[nodiscard]] constexpr Rect BoundsOf(std::span<const Point> points) noexcept {
    if (points.empty()) return {};
    Rect r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point& p : points)
        r = r.Join({p.x, p.y, p.x, p.y});
    return r;
}

/// Pixel edges; the pixels covered are left <= x < right, top <= y < bottom.
struct IRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    [[nodiscard]] static constexpr IRect FromXYWH(int32_t x, int32_t y, int32_t w, int32_t h) noexcept {
        return {x, y, x + w, y + h};
    }
    [[nodiscard]] constexpr int32_t Width() const noexcept { return right - left; }
    [[nodiscard]] constexpr int32_t Height() const noexcept { return bottom - top; }
    [[nodiscard]] constexpr bool IsEmpty() const noexcept { return !(left < right && top < bottom); }
    [[nodiscard]] constexpr IRect Intersect(const IRect& o) const noexcept {
        IRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
        return r.IsEmpty() ? IRect{} : r;
    }

    friend bool operator==(const IRect&, const IRect&) = default;
};

/// x' = scaleX·x + skewX·y + transX, y' = skewY·x + scaleY·y + transY.
struct Matrix {
    double scaleX = 1, skewX = 0, transX = 0;
    double skewY = 0, scaleY = 1, transY = 0;

    [[nodiscard]] static constexpr Matrix Translate(double dx, double dy) noexcept {
        return {1, 0, dx, 0, 1, dy};
    }
    [[nodiscard]] static constexpr Matrix Scale(double sx, double sy) noexcept {
        return {sx, 0, 0, 0, sy, 0};
    }

    /// This matrix applied after `first`: (this · first)(p) = this(first(p)).
    [[nodiscard]] constexpr Matrix Times(const Matrix& first) const noexcept {
        return {scaleX * first.scaleX + skewX * first.skewY,
                scaleX * first.skewX + skewX * first.scaleY,
                scaleX * first.transX + skewX * first.transY + transX,
                skewY * first.scaleX + scaleY * first.skewY,
                skewY * first.skewX + scaleY * first.scaleY,
                skewY * first.transX + scaleY * first.transY + transY};
    }
    [[nodiscard]] constexpr Point Map(double x, double y) const noexcept {
        return {static_cast<float>(scaleX * x + skewX * y + transX),
                static_cast<float>(skewY * x + scaleY * y + transY)};
    }
    [[nodiscard]] constexpr bool IsScaleTranslate() const noexcept { return skewX == 0 && skewY == 0; }
    /// None when the matrix maps the plane onto a line or holds a non-finite value.
    [[nodiscard]] std::optional<Matrix> Inverse() const noexcept {
        const double det = scaleX * scaleY - skewX * skewY;
        if (!std::isfinite(det) || det == 0) return std::nullopt;
        const double id = 1 / det;
        Matrix m{scaleY * id, -skewX * id, 0, -skewY * id, scaleX * id, 0};
        m.transX = -(m.scaleX * transX + m.skewX * transY);
        m.transY = -(m.skewY * transX + m.scaleY * transY);
        return m;
    }
    /// The bounds of the rectangle's four mapped corners.
    [[nodiscard]] Rect MapRect(const Rect& r) const noexcept {
        const Point p[4] = {Map(r.left, r.top), Map(r.right, r.top), Map(r.right, r.bottom),
                            Map(r.left, r.bottom)};
        return BoundsOf(p);
    }

    friend bool operator==(const Matrix&, const Matrix&) = default;
};

}  // namespace Raster2D
