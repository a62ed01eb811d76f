#pragma once

// The classic GUI's inclusive rectangles beside the window layer's (x, y, width, height) and the 2-D graphics
// library's edges: the one place that knows both conventions. Header only, so the geometry stays a leaf that
// links nothing of the layers it converts to. Plain values: any thread.

#include <algorithm>
#include <cstdint>

#include "platform/raster2d/geometry.h"
#include "platform/windowing/events.h"
#include "ui/core/geometry/geometry.h"

namespace UI {

/// The window layer's rectangle. Sides are found in 64 bits and held within [0, INT32_MAX]: an inverted
/// rect gives size 0, and one wider than the 32-bit range the largest size.
[[nodiscard]] constexpr Windowing::Rect ToWindowingRect(const Rect& r) noexcept {
    const auto side = [](int32_t first, int32_t last) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{last} - first + 1, 0, INT32_MAX));
    };
    return {r.left, r.top, side(r.left, r.right), side(r.top, r.bottom)};
}

/// The inverse of ToWindowingRect for every rect it gives.
[[nodiscard]] constexpr Rect FromWindowingRect(const Windowing::Rect& r) noexcept {
    return Rect::FromXYWH(r.x, r.y, r.width, r.height);
}

/// The same pixels as the library's float edges (right and bottom one past the last pixel), with the sizes
/// of ToWindowingRect.
[[nodiscard]] constexpr Raster2D::Rect ToRaster2DRect(const Rect& r) noexcept {
    const Windowing::Rect w = ToWindowingRect(r);
    return Raster2D::Rect::FromXYWH(static_cast<float>(w.x), static_cast<float>(w.y),
                                    static_cast<float>(w.width), static_cast<float>(w.height));
}

}  // namespace UI
