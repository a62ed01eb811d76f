/*
 * Pins down the number writers, the field splitters and the grammar number scanner with tables of
 * exact texts, values and stop positions. A second group ties them together: numbers are written
 * and scanned under a German numeric locale, random floats go through the shortest writer and back
 * through the scanner, and mutated texts check that the scan position stays within the text. The
 * scanner takes its position by reference, so these tests check where it stops as well as what it
 * returns.
 */
#include "properties/text_forms/number_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "properties/text_forms/text_forms_test_support.h"
#include "vnbase/util/user_decimal_separator.h"

namespace {

using ::testing::ElementsAreArray;

// One row for either float writer: `value` goes in and exactly `text` must come out.
struct FloatTextCase {
    const char* name;
    float value;
    const char* text;
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(FormatFloatTrimmed, WritesFiveDecimalsWithoutTrailingZeros) {
    // 100 is first written '100.00000'. The zeros are stripped back to the point and then the
    // point goes, so the zeros of '100' itself stay. Negative zero takes the same path from
    // '-0.00000' to '-0'.
    const FloatTextCase cases[] = {
        {"fraction", 1.5f, "1.5"},
        {"two decimals", 1.25f, "1.25"},
        {"integral", 2.0f, "2"},
        {"three", 3.0f, "3"},
        {"ten", 10.0f, "10"},
        {"zeros before the point stay", 100.0f, "100"},
        {"rounded to five decimals", 0.123456f, "0.12346"},
        {"below the last decimal", 0.000001f, "0"},
        {"negative", -2.5f, "-2.5"},
        {"negative zero keeps its sign", -0.0f, "-0"},
        {"infinity", kInf, "inf"},
        {"minus infinity", -kInf, "-inf"},
        {"not a number", kNaN, "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plexa::FormatFloatTrimmed(c.value).Utf8(), c.text);
    }
}

TEST(FormatFloatShortest, AddsThePointZeroTheFormattingLibraryDrops) {
    // The '.0' is added only to a text made of digits and '-'. '1e+16' and 'inf' contain other
    // characters and stay as they are, while 1e15 is still written in plain digits and gets it.
    const FloatTextCase cases[] = {
        {"integral", 12.0f, "12.0"},  // {fmt} 9 writes "12"
        {"fraction", 10.5f, "10.5"},
        {"shortest round trip", 0.1f, "0.1"},
        {"negative integral", -3.0f, "-3.0"},
        {"large integral without exponent", 1e15f, "1000000000000000.0"},
        {"exponent form", 1e16f, "1e+16"},
        {"small", 1e-5f, "1e-05"},
        {"infinity", kInf, "inf"},
        {"not a number", kNaN, "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plexa::FormatFloatShortest(c.value).Utf8(), c.text);
    }
}

struct SplitCase {
    const char* name;
    const char* text;
    std::vector<std::string> fields;
};

// Copies the fields into standard strings for the matcher. A null field and an empty one look
// alike afterwards, so the split tables cannot tell them apart.
std::vector<std::string> Texts(const std::vector<String>& fields) {
    std::vector<std::string> texts;
    for (const String& field : fields)
        texts.push_back(field.ToStdString());
    return texts;
}

TEST(SplitValueText, SplitsAtSingleBlanksAfterTrimming) {
    // Trimming touches only the ends of the whole text. Three blanks trim to an empty text, which
    // still gives one empty field and not an empty list.
    const SplitCase cases[] = {
        {"hash is a blank", "#1 2", {"1", "2"}},
        {"two blanks give an empty field", "1  2", {"1", "", "2"}},
        {"trimmed", " 1 2 ", {"1", "2"}},
        {"tab is not a separator", "1\t2", {"1\t2"}},
        {"empty", "", {""}},
        {"blanks only", "   ", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(Texts(Plexa::SplitValueText(c.text)), ElementsAreArray(c.fields));
    }
}

TEST(SplitValueTextAtCommas, SplitsAtEveryCommaWithoutTrimming) {
    // In '#ff0000,0.5' the hash turns into a blank that stays at the front of the first field,
    // because this splitter does not trim.
    const SplitCase cases[] = {
        {"plain", "1,2", {"1", "2"}},
        {"blanks stay", "1 , 2", {"1 ", " 2"}},
        {"hash is a blank", "#ff0000,0.5", {" ff0000", "0.5"}},
        {"no comma", "1 2", {"1 2"}},
        {"empty", "", {""}},
        {"empty fields", ",,", {"", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(Texts(Plexa::SplitValueTextAtCommas(c.text)), ElementsAreArray(c.fields));
    }
    // The field after a final comma is null, the others not.
    const std::vector<String> fields = Plexa::SplitValueTextAtCommas("1,");
    // Must stop the test on a wrong count, since the next lines index both fields.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_FALSE(fields[0].IsNull());
    EXPECT_TRUE(fields[1].IsNull());
}

struct ScanCase {
    const char* name;
    const char* text;
    std::optional<float> value;  // NaN compares through isnan
    std::size_t end;             // where the scan stops; 0 when nothing matches
};

TEST(ScanGrammarFloat, ReadsTheGrammarNumberSyntax) {
    // The range limits apply to the exponent after the fraction digits are taken off, not to the
    // value. '1e39' scales by 39, above 38, and is refused; '9e38' scales by 38, is accepted, and
    // then exceeds the largest float and becomes infinity. '1e-75' falls below -74 and is refused.
    // An exponent too big for an int is a different case: the scan stops before the 'e' and
    // returns 1.
    const ScanCase cases[] = {
        {"integer", "12pt", 12.0f, 2},
        {"fraction", "12.5pt", 12.5f, 4},
        {"leading point", ".5pt", 0.5f, 2},
        {"trailing point", "12.pt", 12.0f, 3},
        {"plus", "+3", 3.0f, 2},
        {"minus", "-3", -3.0f, 2},
        {"exponent", "1e3", 1000.0f, 3},
        {"exponent with sign", "25E-1x", 2.5f, 5},
        {"exponent prefix without digits stays unread", "1ex", 1.0f, 1},
        {"exponent sign without digits stays unread", "1e+", 1.0f, 1},
        {"point alone", ".", std::nullopt, 0},
        {"sign alone", "-", std::nullopt, 0},
        {"sign and point", "-.e1", std::nullopt, 0},
        {"blank first", " 1", std::nullopt, 0},
        {"letters", "pt", std::nullopt, 0},
        {"empty", "", std::nullopt, 0},
        {"nan", "nanpt", kNaN, 3},
        {"nan in capitals with payload", "NaN(abc)pt", kNaN, 8},
        {"unclosed nan payload", "nan(abc", std::nullopt, 0},
        {"inf", "infpt", kInf, 3},
        {"infinity any case", "-InFiNiTypt", -kInf, 9},
        {"above the float exponent range", "1e39", std::nullopt, 0},  // the grammar library refuses to scale
        {"at the top of the range overflows to infinity", "9e38", kInf, 4},
        {"below twice the smallest exponent", "1e-75", std::nullopt, 0},
        {"small", "1e-40", 1e-40f, 5},
        {"exponent too large for an int stays unread", "1e99999999999", 1.0f, 1},
        {"rounded to nearest", "0.1", 0.1f, 3},
        {"many digits", "123456789012345678901234567890", 123456789012345678901234567890.0f, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t position = 0;
        const std::optional<float> value = Plexa::ScanGrammarFloat(c.text, position);
        ASSERT_EQ(value.has_value(), c.value.has_value());
        // Checked before the skip below, so that a refused text is also shown to leave the
        // position at 0.
        EXPECT_EQ(position, c.end);
        if (!value) continue;
        // NaN is unequal to itself, so the comparison in the other branch would fail for it.
        if (std::isnan(*c.value)) {
            EXPECT_TRUE(std::isnan(*value));
        } else {
            EXPECT_EQ(*value, *c.value);
        }
    }
}

TEST(ScanGrammarFloat, StartsAtTheGivenPosition) {
    // Index 6 is the '0' after 'range('. The scan takes the three characters of '0.5' and stops at
    // the comma, index 9.
    std::size_t position = 6;
    EXPECT_EQ(Plexa::ScanGrammarFloat("range(0.5,1)", position), 0.5f);
    EXPECT_EQ(position, 9u);
    // 12 is the length of the text, so the scan starts at the very end and must find nothing.
    position = 12;
    EXPECT_EQ(Plexa::ScanGrammarFloat("range(0.5,1)", position), std::nullopt);
    EXPECT_EQ(position, 12u);
}

TEST(NumberText, IsUnchangedUnderAGermanNumericLocale) {
    const TextFormsTesting::GermanNumericLocale german;
    EXPECT_EQ(Plexa::FormatFloatTrimmed(1.25f).Utf8(), "1.25");
    EXPECT_EQ(Plexa::FormatFloatShortest(10.5f).Utf8(), "10.5");
    std::size_t position = 0;
    EXPECT_EQ(Plexa::ScanGrammarFloat("12.5pt", position), 12.5f);
    EXPECT_EQ(position, 4u);
}

TEST(NumberText, ShortestTextReadsBackExactly) {
    std::mt19937 random(7);
    // Drawing raw bits instead of values covers the whole range of exponents, subnormal numbers
    // and both signs.
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 20000; ++i) {
        const float value = std::bit_cast<float>(bits(random));
        // Infinities and NaNs are left out. The scanner returns one fixed quiet NaN, so other NaN
        // bit patterns could not come back the same.
        if (!std::isfinite(value)) continue;
        const std::string text = Plexa::FormatFloatShortest(value).ToStdString();
        std::size_t position = 0;
        const std::optional<float> back = Plexa::ScanGrammarFloat(text, position);
        ASSERT_TRUE(back.has_value()) << text;
        // Comparing bits also catches a lost sign of zero, which == would let pass because -0.0
        // equals 0.0.
        EXPECT_EQ(std::bit_cast<uint32_t>(*back), std::bit_cast<uint32_t>(value)) << text;
        EXPECT_EQ(position, text.size()) << text;
    }
}

TEST(ScanGrammarFloat, StaysInsideAnyText) {
    for (const std::string& text :
         TextFormsTesting::FuzzTexts({"12.5e-3pt", "-inf", "nan(x)", ".5", "1e39", "+0.000001e+7"}, 5000)) {
        std::size_t position = 0;
        const std::optional<float> value = Plexa::ScanGrammarFloat(text, position);
        // Equality is allowed: a number that ends the text leaves the position at its length.
        EXPECT_LE(position, text.size());
        if (!value) {
            EXPECT_EQ(position, 0u);
        }
    }
}

}  // namespace
