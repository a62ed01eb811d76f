#pragma once

// The float rectangles of views and the whole-pixel rectangles of their backing windows. Plain values.

#include <cstdint>

#include "properties/text_forms/geometry.h"
#include "ui/core/geometry/geometry.h"

namespace Plexa {

using RectF = Geometry::RectType<float>;
using PointF = Geometry::PointType<float>;

/// A negative width or height moves the origin by it and becomes positive.
[[nodiscard]] RectF Normalized(RectF rect) noexcept;

/// The whole pixels a float rectangle touches, after normalising: left and top floored, right and bottom
/// edges ceiled; right and bottom inclusive. A NaN or infinite coordinate counts as 0 and every coordinate
/// is held within ±2^30, so no conversion overflows.
[[nodiscard]] UI::Rect IntegerRect(const RectF& rect) noexcept;

}  // namespace Plexa
