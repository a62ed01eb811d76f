#pragma once

// Sampling an image at a point given in pixel units (pixel (x, y) spans x..x+1, its centre at x + 0.5), with
// every pixel read clamped into an area of the image: the strict source rectangle or the whole image.

#include <algorithm>
#include <cmath>

#include "platform/raster2d/image.h"

namespace Raster2D::Detail {

[[nodiscard]] inline PMColor SampleNearest(const Image& image, double u, double v,
                                           const IRect& area) noexcept {
    const auto x = static_cast<int32_t>(std::clamp(std::floor(u), double(area.left), double(area.right - 1)));
    const auto y = static_cast<int32_t>(std::clamp(std::floor(v), double(area.top), double(area.bottom - 1)));
    return image.PixelAt(x, y);
}

/// Premultiplied channels interpolated with 8-bit weights.
[[nodiscard]] inline PMColor SampleBilinear(const Image& image, double u, double v,
                                            const IRect& area) noexcept {
    const double fu = std::clamp(u - 0.5, double(area.left), double(area.right - 1));
    const double fv = std::clamp(v - 0.5, double(area.top), double(area.bottom - 1));
    const auto x0 = static_cast<int32_t>(fu);
    const auto y0 = static_cast<int32_t>(fv);
    const int32_t x1 = std::min(x0 + 1, area.right - 1);
    const int32_t y1 = std::min(y0 + 1, area.bottom - 1);
    const auto wx = static_cast<unsigned>(std::lround((fu - x0) * 256));
    const auto wy = static_cast<unsigned>(std::lround((fv - y0) * 256));
    const PMColor p00 = image.PixelAt(x0, y0), p10 = image.PixelAt(x1, y0);
    const PMColor p01 = image.PixelAt(x0, y1), p11 = image.PixelAt(x1, y1);
    PMColor result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto c = [shift](PMColor p) { return (p >> shift) & 0xFFu; };
        const unsigned top = c(p00) * (256 - wx) + c(p10) * wx;
        const unsigned bottom = c(p01) * (256 - wx) + c(p11) * wx;
        result |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << shift;
    }
    return result;
}

}  // namespace Raster2D::Detail
