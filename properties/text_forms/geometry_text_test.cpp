/*
 * Checks the text forms of points, sizes, rectangles and corner radii: which separators and counts
 * the readers accept, what the writers produce, and that written values read back unchanged. The
 * decimal separator of the program and the numeric locale are set separately, since either could
 * alter a number. Corner radii are compared through a description, and generated texts finish the
 * run.
 */
#include "properties/text_forms/geometry_text.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "properties/text_forms/text_forms_test_support.h"
#include "vnbase/util/user_decimal_separator.h"

namespace {

using Point = Plexa::Geometry::PointType<float>;
using Size = Plexa::Geometry::SizeType<float>;
using Rect = Plexa::Geometry::RectType<float>;
using Corners = std::array<float, 4>;

struct PairCase {
    const char* name;
    const char* text;
    std::optional<Point> point;
};

// Commas decide first: "1,2,3" has three comma fields and a single blank field, so neither count
// is two. A '#' separates like a blank, which makes "#1 2" a valid pair.
TEST(PointFromText, TakesCommaFieldsOrElseBlankFields) {
    const PairCase cases[] = {
        {"blanks", "10 20", Point{10, 20}},
        {"comma", "10,20", Point{10, 20}},
        {"comma and blank", "10, 20", Point{10, 20}},
        {"trimmed", " 1 2 ", Point{1, 2}},
        {"comma fields are trimmed numbers", "1 ,2", Point{1, 2}},
        {"hash as blank", "#1 2", Point{1, 2}},
        {"three numbers", "1 2 3", std::nullopt},
        {"three comma fields", "1,2,3", std::nullopt},
        {"one number", "1", std::nullopt},
        {"final comma", "1,", std::nullopt},
        {"words", "a b", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plexa::PointFromText(c.text), c.point);
        // Each row also serves the size reader, with x expected as width and y as height, so the
        // two readers must accept the same texts.
        const std::optional<Size> size =
            c.point ? std::optional<Size>(Size{c.point->x, c.point->y}) : std::nullopt;
        EXPECT_EQ(Plexa::SizeFromText(c.text), size);
    }
}

TEST(GeometryToText, WritesShortNumbersAndSixDecimalRectangles) {
    // Rectangles are written with the program's decimal separator, so it is fixed here to make the
    // expected strings independent of the user's settings.
    const Util::ScopedDecimalSeparatorOverride separator('.');
    EXPECT_EQ(Plexa::PointToText({10, 20.5f}), "10 20.5");
    EXPECT_EQ(Plexa::SizeToText({0.25f, -3}), "0.25 -3");
    EXPECT_EQ(Plexa::RectToText({{10, 20}, {300, 40}}), "10.000000 20.000000 300.000000 40.000000");
}

TEST(RectFromText, ReadsFourNumbers) {
    // The extra parentheses keep the preprocessor from splitting the braced value into several
    // macro arguments at its commas.
    EXPECT_EQ(Plexa::RectFromText("10 20 300 40"), (Rect{{10, 20}, {300, 40}}));
    EXPECT_EQ(Plexa::RectFromText("10, 20, 300, 40"), (Rect{{10, 20}, {300, 40}}));
    EXPECT_EQ(Plexa::RectFromText("10 20 300"), std::nullopt);
    EXPECT_EQ(Plexa::RectFromText("10,20,300,40,5"), std::nullopt);
}

TEST(RectText, ReadsBackUnderADecimalCommaAndAGermanLocale) {
    const TextFormsTesting::GermanNumericLocale german;
    // These fractions are exact in binary and fit into six decimals, so the comparison can demand
    // equality without a tolerance.
    const Rect rect{{10.5f, -20.25f}, {300, 0.125f}};
    for (const char separator : {'.', ','}) {
        // Ends with each pass of the loop, so the second separator does not stack on the first.
        const Util::ScopedDecimalSeparatorOverride program(separator);
        const std::string text = Plexa::RectToText(rect);
        SCOPED_TRACE(text);
        // With a decimal comma there are five comma fields; the four blank fields are read.
        EXPECT_EQ(Plexa::RectFromText(text), rect);
        EXPECT_EQ(Plexa::PointFromText(Plexa::PointToText(rect.origin)), rect.origin);
        EXPECT_EQ(Plexa::SizeFromText(Plexa::SizeToText(rect.size)), rect.size);
    }
}

// boost::variant cannot be printed by the test framework: compare readable descriptions.
std::string Describe(const std::optional<Plexa::Float4Dim>& value) {
    // The leading words keep the cases apart: one radius of 0 and four radii of 0 must not
    // describe alike. Numbers appear with the six decimals of std::to_string.
    if (!value) return "none";
    // The pointer form of boost::get returns null when the other alternative is held, which leads
    // on to the corners.
    if (const float* all = boost::get<float>(&*value)) return "all " + std::to_string(*all);
    const Corners& corners = boost::get<Corners>(*value);
    return "corners " + std::to_string(corners[0]) + " " + std::to_string(corners[1]) + " " +
           std::to_string(corners[2]) + " " + std::to_string(corners[3]);
}

struct Float4DimCase {
    const char* name;
    const char* text;
    std::optional<Plexa::Float4Dim> value;
};

// Unlike the point reader, a field that is no number becomes 0 here: "1 x 3 4" gives 1, 0, 3, 4.
// Only the number of fields can make the text fail, as with two, three or five of them.
TEST(Float4DimFromText, ReadsOneOrFourNumbers) {
    const Float4DimCase cases[] = {
        {"one", "4", Plexa::Float4Dim(4.0f)},
        {"trailing blank", "4 ", Plexa::Float4Dim(4.0f)},
        {"not a number is zero", "x", Plexa::Float4Dim(0.0f)},
        {"empty is zero", "", Plexa::Float4Dim(0.0f)},
        {"four by blanks", "1 2 3 4", Plexa::Float4Dim(Corners{1, 2, 3, 4})},
        {"four by commas", "1,2,3,4", Plexa::Float4Dim(Corners{1, 2, 3, 4})},
        {"unreadable corner is zero", "1 x 3 4", Plexa::Float4Dim(Corners{1, 0, 3, 4})},
        {"two", "1 2", std::nullopt},
        {"two comma fields", "1,2", std::nullopt},
        {"three comma fields", "1,2,3", std::nullopt},
        {"three blank fields", "1 2 3", std::nullopt},
        {"five", "1 2 3 4 5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(Plexa::Float4DimFromText(c.text)), Describe(c.value));
    }
}

TEST(Float4DimText, WritesGeneralNotationAndReadsItBack) {
    EXPECT_EQ(Plexa::Float4DimToText(Plexa::Float4Dim(2.5f)), "2.5");
    EXPECT_EQ(Plexa::Float4DimToText(Plexa::Float4Dim(Corners{1, 2, 3, 4})), "1 2 3 4");
    // Set after the literal checks and kept to the end, so the loop both writes and reads under
    // it. The descriptions of both sides are made under the same locale and stay comparable.
    const TextFormsTesting::GermanNumericLocale german;
    for (const Plexa::Float4Dim& value :
         {Plexa::Float4Dim(0.5f), Plexa::Float4Dim(Corners{1.5f, 0, -2, 12.25f})}) {
        EXPECT_EQ(Describe(Plexa::Float4DimFromText(Plexa::Float4DimToText(value))), Describe(value));
    }
}

// Only the normal return of all four readers is tested; the values are thrown away.
TEST(GeometryText, ReadersSurviveAnyText) {
    for (const std::string& text : TextFormsTesting::FuzzTexts(
             {"10 20", "1, 2", "10.000000 20.000000 300.000000 40.000000", "1,2,3,4", "4 "}, 5000)) {
        (void)Plexa::PointFromText(text);
        (void)Plexa::SizeFromText(text);
        (void)Plexa::RectFromText(text);
        (void)Plexa::Float4DimFromText(text);
    }
}

}  // namespace
