#pragma once

// Text forms of points, sizes, rectangles and corner radii: numbers separated by blanks or by commas
// ('10 20', '10, 20'). Free, reentrant functions; a text that does not read gives no value.

#include <optional>
#include <string>

#include "properties/text_forms/geometry.h"

namespace Plexa {

/// "x y" and "width height" by FormatFloatTrimmed: '10 20.5'.
[[nodiscard]] std::string PointToText(const Geometry::PointType<float>& point);
[[nodiscard]] std::string SizeToText(const Geometry::SizeType<float>& size);
/// Origin and size with six decimals and the program's decimal separator: '10.000000 20.000000 300.000000
/// 40.000000'.
[[nodiscard]] std::string RectToText(const Geometry::RectType<float>& rect);

/// Exactly two (four) comma fields, or else exactly two (four) blank fields, each a number.
[[nodiscard]] std::optional<Geometry::PointType<float>> PointFromText(const std::string& text);
[[nodiscard]] std::optional<Geometry::SizeType<float>> SizeFromText(const std::string& text);
[[nodiscard]] std::optional<Geometry::RectType<float>> RectFromText(const std::string& text);

/// One value ("{:g}") or four ("{:g} {:g} {:g} {:g}").
[[nodiscard]] std::string Float4DimToText(const Float4Dim& value);
/// One field: that number (0 when it is none); four comma or blank fields: those numbers (0 for each that
/// is none); two or three comma fields, or any other count: no value.
[[nodiscard]] std::optional<Float4Dim> Float4DimFromText(const std::string& text);

}  // namespace Plexa
