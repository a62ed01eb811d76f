/*
 * Table-driven checks of the two directions between layout lengths and their text, for a single
 * length and for a set of edges. Writers and readers are first tested alone against fixed strings,
 * then chained so that a value must survive being written and read. The chain is not lossless
 * everywhere: a zero loses its unit, and an undefined length becomes an empty text that the length
 * reader refuses. The last test feeds generated texts to both readers.
 */
#include "properties/text_forms/flex_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "properties/text_forms/text_forms_test_support.h"

namespace {

using Plexa::FlexEdge;
using Plexa::FlexEdgeValues;
using Plexa::FlexFloat;

// NaN is unequal to itself, so it appears only in the writing tables, where texts are compared; a
// reading row that expected it could not pass.
constexpr float kFlexNaN = std::numeric_limits<float>::quiet_NaN();

FlexFloat Px(float value) {
    return {value, YGUnitPoint};
}
FlexFloat Percent(float value) {
    return {value, YGUnitPercent};
}

// Edges that are not listed keep the default {0, undefined}. An edge listed twice would keep its
// last length.
FlexEdgeValues Edges(std::initializer_list<std::pair<FlexEdge, FlexFloat>> lengths) {
    FlexEdgeValues values;
    for (const auto& [edge, length] : lengths)
        values[edge] = length;
    return values;
}

struct LengthWriteCase {
    const char* name;
    FlexFloat length;
    const char* text;
};

// Zero is decided before the unit: {0, undefined} gives "0", while Undefined(), which carries
// 1e21, gives an empty text. A single length of 1e21 points is still written as a number; only the
// edge writer treats that value as unset. The seven digits of 1234567 must all appear, where
// six-digit general notation would give 1.23457e+06.
TEST(FlexFloatToText, WritesUnitsInGeneralNotation) {
    const LengthWriteCase cases[] = {
        {"points", Px(12), "12px"},
        {"fraction", Px(12.5f), "12.5px"},
        {"every digit a float keeps", Px(1234567), "1234567px"},
        {"the undefined marker", Px(1e21f), "1e+21px"},
        {"nan", Px(kFlexNaN), "nanpx"},
        {"percent", Percent(50), "50%"},
        {"zero whatever the unit", Percent(0), "0"},
        {"zero undefined", {0, YGUnitUndefined}, "0"},
        {"auto", FlexFloat::Auto(), "auto"},
        {"undefined", FlexFloat::Undefined(), ""},
        {"unit the toolkit never writes", {5, YGUnitStretch}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plexa::FlexFloatToText(c.length), c.text);
    }
}

struct LengthReadCase {
    const char* name;
    const char* text;
    std::optional<FlexFloat> length;
};

// Reading starts at the first character and ends after the unit, so a leading blank fails but
// trailing text does not matter. In "50 %" the blank ends the length before the percent sign is
// reached, which leaves 50 points. In "-1.5e1%" the exponent belongs to the number, giving -15
// percent.
TEST(FlexFloatFromText, ReadsFromTheFirstCharacter) {
    const LengthReadCase cases[] = {
        {"percent", "50%", Percent(50)},
        {"bare number is points", "10", Px(10)},
        {"px", "10px", Px(10)},
        {"rest ignored", "10px solid", Px(10)},
        {"percent needs no gap", "50 %", Px(50)},
        {"zero", "0", Px(0)},
        {"grammar number", "-1.5e1%", Percent(-15)},
        {"auto", "auto", FlexFloat::Auto()},
        {"leading blank", " 10px", std::nullopt},
        {"auto is case-sensitive", "Auto", std::nullopt},
        {"unit alone", "px", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plexa::FlexFloatFromText(c.text), c.length);
    }
}

// Every length the toolkit holds reads back to itself, past a million and at the undefined marker too.
TEST(FlexFloatText, EveryLengthReadsBack) {
    // The values are compared exactly, so the text needs enough digits to identify each float:
    // 1234567 cut to six digits would return as 1234570. The lowest finite float is included
    // because rounding its text outwards could overflow on reading.
    for (const float value :
         {1e6f, 1234567.0f, 16777215.0f, 123456.7f, 1e9f, 1e21f, -3.4028235e38f, 0.1f, 1e-7f, 1.0000001f}) {
        // Both units follow each number, so a suffix also comes directly after an exponent, as in
        // "1e+21px".
        for (const FlexFloat length : {Px(value), Percent(value)}) {
            const std::string text = Plexa::FlexFloatToText(length);
            SCOPED_TRACE(text);
            EXPECT_EQ(Plexa::FlexFloatFromText(text), length);
        }
    }
}

// Percent(0) is written as a bare "0", and a bare number reads as points. Auto survives because
// the reader restores the 1e21 that Auto() carries, which the equality also compares. Undefined
// does not come back as Undefined() but as no value at all.
TEST(FlexFloatText, ZeroPercentComesBackAsPoints) {
    EXPECT_EQ(Plexa::FlexFloatFromText(Plexa::FlexFloatToText(Percent(0))), Px(0));
    EXPECT_EQ(Plexa::FlexFloatFromText(Plexa::FlexFloatToText(FlexFloat::Auto())), FlexFloat::Auto());
    EXPECT_EQ(Plexa::FlexFloatFromText(Plexa::FlexFloatToText(FlexFloat::Undefined())), std::nullopt);
}

struct EdgesWriteCase {
    const char* name;
    FlexEdgeValues values;
    const char* text;
};

// The set of edges alone selects the form, never the lengths: four equal sides are not shortened
// to one. Combinations without a shorthand are written by name in edge order, so top comes before
// left although the row lists left first. An edge holding 1e21 does not count, so All at 1e21
// beside End leaves just "end(1px)".
TEST(FlexEdgeValuesToText, ChoosesTheFormBySetEdges) {
    const EdgesWriteCase cases[] = {
        {"nothing set", FlexEdgeValues{}, ""},
        {"all", Edges({{FlexEdge::All, Px(10)}}), "10px"},
        {"vertical and horizontal", Edges({{FlexEdge::Horizontal, Px(10)}, {FlexEdge::Vertical, Px(5)}}),
         "5px 10px"},
        {"top horizontal bottom",
         Edges({{FlexEdge::Top, Px(1)}, {FlexEdge::Horizontal, Px(2)}, {FlexEdge::Bottom, Px(3)}}),
         "1px 2px 3px"},
        {"four sides",
         Edges({{FlexEdge::Top, Px(1)},
                {FlexEdge::Right, Px(2)},
                {FlexEdge::Bottom, Px(3)},
                {FlexEdge::Left, Px(4)}}),
         "1px 2px 3px 4px"},
        {"four equal sides still four",
         Edges({{FlexEdge::Top, Px(1)},
                {FlexEdge::Right, Px(1)},
                {FlexEdge::Bottom, Px(1)},
                {FlexEdge::Left, Px(1)}}),
         "1px 1px 1px 1px"},
        {"by name in edge order", Edges({{FlexEdge::Left, Px(2)}, {FlexEdge::Top, Px(1)}}),
         "top(1px) left(2px)"},
        {"percent by name", Edges({{FlexEdge::Top, Px(10)}, {FlexEdge::Left, Percent(5)}}),
         "top(10px) left(5%)"},
        {"zero and auto", Edges({{FlexEdge::All, FlexFloat::Auto()}, {FlexEdge::Vertical, Px(0)}}),
         "vertical(0) all(auto)"},
        {"nan counts as set", Edges({{FlexEdge::Start, Px(kFlexNaN)}}), "start(nanpx)"},
        {"1e21 is unset", Edges({{FlexEdge::All, Px(1e21f)}, {FlexEdge::End, Px(1)}}), "end(1px)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plexa::FlexEdgeValuesToText(c.values), c.text);
    }
}

// An empty optional means the text was refused as a whole; a default FlexEdgeValues means it was
// accepted but set no edge.
struct EdgesReadCase {
    const char* name;
    const char* text;
    std::optional<FlexEdgeValues> values;
};

// Lengths in a row are assigned by their count: all; vertical, horizontal; top, horizontal,
// bottom; or top, right, bottom, left. Named items may stand beside them as long as no edge is
// given twice. In "1px vertical(2px) 3px" the named item separates two runs of one length, both
// meaning all, so the text is refused. Unknown text merely ends the reading and keeps the edges
// found so far.
TEST(FlexEdgeValuesFromText, ReadsShorthandAndNamedEdges) {
    const EdgesReadCase cases[] = {
        {"empty", "", FlexEdgeValues{}},
        {"one is all", "10px", Edges({{FlexEdge::All, Px(10)}})},
        {"two", "10px 20%", Edges({{FlexEdge::Vertical, Px(10)}, {FlexEdge::Horizontal, Percent(20)}})},
        {"three", "1px 2px 3px",
         Edges({{FlexEdge::Top, Px(1)}, {FlexEdge::Horizontal, Px(2)}, {FlexEdge::Bottom, Px(3)}})},
        {"four", "1px 2px 3px 4px",
         Edges({{FlexEdge::Top, Px(1)},
                {FlexEdge::Right, Px(2)},
                {FlexEdge::Bottom, Px(3)},
                {FlexEdge::Left, Px(4)}})},
        {"no white space needed between lengths", "1px2px",
         Edges({{FlexEdge::Vertical, Px(1)}, {FlexEdge::Horizontal, Px(2)}})},
        {"named then shorthand", "top(1px) 2px 3px",
         Edges({{FlexEdge::Top, Px(1)}, {FlexEdge::Vertical, Px(2)}, {FlexEdge::Horizontal, Px(3)}})},
        {"named", " top(1px)\t left(auto) ",
         Edges({{FlexEdge::Top, Px(1)}, {FlexEdge::Left, FlexFloat::Auto()}})},
        {"reading stops at anything else", "top(1px) solid 2px", Edges({{FlexEdge::Top, Px(1)}})},
        {"no white space inside an item", "top( 1px )", FlexEdgeValues{}},
        {"a word", "margin", FlexEdgeValues{}},
        {"an edge twice", "top(1px) top(2px)", std::nullopt},
        {"all twice", "1px vertical(2px) 3px", std::nullopt},
        {"shorthand and named all", "10px all(5px)", std::nullopt},
        {"five lengths", "1px 2px 3px 4px 5px", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Equality covers all nine entries, the unset ones too, so the reader must leave those at
        // {0, undefined} and not at Undefined().
        EXPECT_EQ(Plexa::FlexEdgeValuesFromText(c.text), c.values);
    }
}

// Every combination of set edges, in every unit but zero values (which come back as points).
TEST(FlexEdgeValuesText, ReadsBackEveryCombinationAlsoUnderAGermanLocale) {
    // Stays in force for the whole loop, so both writing and reading must keep the point as
    // decimal separator.
    const TextFormsTesting::GermanNumericLocale german;
    // Nine edges give 512 masks, 0 to 511; mask 0 checks that nothing set passes through the empty
    // text.
    for (uint32_t mask = 0; mask < (1u << FlexEdgeValues::kEdgeCount); ++mask) {
        FlexEdgeValues values;
        for (std::size_t edge = 0; edge < FlexEdgeValues::kEdgeCount; ++edge) {
            // The shift binds tighter than the bitwise and: mask 5 sets edges 0 and 2.
            if ((mask >> edge & 1u) == 0) continue;
            // The added half keeps edge 0 away from zero, which would lose its unit, and gives
            // every number a fraction that a decimal comma would spoil. Edge 4, for example,
            // becomes -4.5 percent, since 4 % 3 is 1.
            const float value = 0.5f + static_cast<float>(edge);
            values.edges[edge] = edge % 3 == 0   ? Px(value)
                                 : edge % 3 == 1 ? Percent(-value)
                                                 : FlexFloat::Auto();
        }
        const std::string text = Plexa::FlexEdgeValuesToText(values);
        SCOPED_TRACE(text);
        EXPECT_EQ(Plexa::FlexEdgeValuesFromText(text), values);
    }
}

// The results are discarded: the test asks only that both readers return normally, whatever they
// make of the text.
TEST(FlexText, ReadersSurviveAnyText) {
    for (const std::string& text : TextFormsTesting::FuzzTexts(
             {"10px", "1px 2px 3px 4px", "top(1px) left(5%)", "vertical(0) all(auto)", "1px2px", "-1e3%"},
             5000)) {
        (void)Plexa::FlexFloatFromText(text);
        (void)Plexa::FlexEdgeValuesFromText(text);
    }
}

}  // namespace
