/*
 * Converts points, sizes, rectangles and corner radii to text and back. Points, sizes and
 * rectangles share one strict reader that wants an exact count of valid numbers, while corner
 * radii have their own reader, which replaces an unreadable number with 0. Both split the text at
 * commas and at blanks, and prefer the comma fields when their count fits.
 */
#include "properties/text_forms/geometry_text.h"

#include <array>
#include <cstddef>
#include <vector>

#include "properties/text_forms/number_text.h"
#include "vnbase/util/string.h"

namespace Plexa {
namespace {

// The comma fields when there are `count` of them, else the blank fields; `count` numbers or none.
template <std::size_t Count>
std::optional<std::array<float, Count>> ReadNumbers(const std::string& text) {
    std::vector<String> fields = SplitValueTextAtCommas(text);
    // The fallback also serves numbers with a decimal comma: "10,5 -20,25 300,0 0,125" has five
    // comma fields but four blank fields, so a rectangle is read from the latter.
    if (fields.size() != Count) fields = SplitValueText(String(text));
    if (fields.size() != Count) return std::nullopt;
    std::array<float, Count> numbers{};
    for (std::size_t i = 0; i < Count; ++i) {
        const std::optional<float> number = fields[i].ToFloat();
        // One unreadable field rejects the whole text, so no caller sees a partly filled array.
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    return numbers;
}

std::string PairToText(float first, float second) {
    return String("%1 %2").Arg(FormatFloatTrimmed(first)).Arg(FormatFloatTrimmed(second)).ToStdString();
}

}  // namespace

std::string PointToText(const Geometry::PointType<float>& point) {
    return PairToText(point.x, point.y);
}

std::string SizeToText(const Geometry::SizeType<float>& size) {
    return PairToText(size.width, size.height);
}

std::string RectToText(const Geometry::RectType<float>& rect) {
    return String("%1 %2 %3 %4")
        .Arg(String::FromDouble(rect.origin.x))
        .Arg(String::FromDouble(rect.origin.y))
        .Arg(String::FromDouble(rect.size.width))
        .Arg(String::FromDouble(rect.size.height))
        .ToStdString();
}

std::optional<Geometry::PointType<float>> PointFromText(const std::string& text) {
    const auto numbers = ReadNumbers<2>(text);
    if (!numbers) return std::nullopt;
    return Geometry::PointType<float>{(*numbers)[0], (*numbers)[1]};
}

std::optional<Geometry::SizeType<float>> SizeFromText(const std::string& text) {
    const auto numbers = ReadNumbers<2>(text);
    if (!numbers) return std::nullopt;
    return Geometry::SizeType<float>{(*numbers)[0], (*numbers)[1]};
}

std::optional<Geometry::RectType<float>> RectFromText(const std::string& text) {
    const auto numbers = ReadNumbers<4>(text);
    if (!numbers) return std::nullopt;
    return Geometry::RectType<float>{{(*numbers)[0], (*numbers)[1]}, {(*numbers)[2], (*numbers)[3]}};
}

std::string Float4DimToText(const Float4Dim& value) {
    if (const float* all = boost::get<float>(&value)) return String::Format("{:g}", *all).ToStdString();
    // Cannot throw here: the variant has two alternatives, and the float was ruled out above.
    const auto& corners = boost::get<std::array<float, 4>>(value);
    return String::Format("{:g} {:g} {:g} {:g}", corners[0], corners[1], corners[2], corners[3])
        .ToStdString();
}

std::optional<Float4Dim> Float4DimFromText(const std::string& text) {
    const std::vector<String> commaFields = SplitValueTextAtCommas(text);
    const std::vector<String> blankFields = SplitValueText(String(text));
    // Checked before the blank fields are considered, so "1,5 2 3 4" gives no value although it
    // has four blank fields.
    if (commaFields.size() == 2 || commaFields.size() == 3) return std::nullopt;
    // An empty text arrives here as one field and, like any single field that is no number,
    // becomes a radius of 0.
    if (commaFields.size() == 1 && blankFields.size() == 1)
        return Float4Dim(commaFields[0].ToFloat().value_or(0.0f));
    if (commaFields.size() == 4 || blankFields.size() == 4) {
        // "1, 2, 3, 4" has four fields either way; the comma fields are taken because the blank
        // ones would still carry their commas.
        const std::vector<String>& fields = commaFields.size() == 4 ? commaFields : blankFields;
        std::array<float, 4> corners{};
        for (std::size_t i = 0; i < corners.size(); ++i)
            corners[i] = fields[i].ToFloat().value_or(0.0f);
        return Float4Dim(corners);
    }
    return std::nullopt;
}

}  // namespace Plexa
