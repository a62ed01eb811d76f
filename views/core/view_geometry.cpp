/*
 * Turns a float rectangle into the whole-pixel rectangle covering it: negative sizes are folded
 * into the origin, then the edges are computed in double, bounded and rounded outwards.
 */
#include "views/core/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace Plexa {
namespace {

constexpr double kLimit = 1073741824.0;  // 2^30: sums of two such values still fit 32 bits

double Finite(float value) noexcept {
    return std::isfinite(value) ? std::clamp(static_cast<double>(value), -kLimit, kLimit) : 0.0;
}

}  // namespace

// A NaN size fails both comparisons and passes through unchanged.
RectF Normalized(RectF rect) noexcept {
    if (rect.size.width < 0) {
        rect.origin.x += rect.size.width;
        rect.size.width = -rect.size.width;
    }
    if (rect.size.height < 0) {
        rect.origin.y += rect.size.height;
        rect.size.height = -rect.size.height;
    }
    return rect;
}

UI::Rect IntegerRect(const RectF& rect) noexcept {
    const RectF r = Normalized(rect);
    const double x = Finite(r.origin.x);
    const double y = Finite(r.origin.y);
    const auto left = static_cast<int32_t>(std::floor(x));
    const auto top = static_cast<int32_t>(std::floor(y));
    // Origin and size may each reach 2^30, so their sum is clamped again before the cast. Origin
    // 10.5 with width 20 gives 30.5, ceiled to 31.
    const auto right = static_cast<int32_t>(std::ceil(std::clamp(x + Finite(r.size.width), -kLimit, kLimit)));
    const auto bottom = static_cast<int32_t>(std::ceil(std::clamp(y + Finite(r.size.height), -kLimit, kLimit)));
    return UI::Rect::FromEdges(left, right, top, bottom);
}

}  // namespace Plexa
