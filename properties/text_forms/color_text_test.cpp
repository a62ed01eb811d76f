/*
 * Checks the colour text in both directions: tables of exact results for the writer and for the
 * reader, then random colours written, read and written again. The decimal separator is state
 * outside the two functions, so tests that write a colour first set it through a scoped override.
 * Components come back only to the nearest of 256 steps, and an alpha below 1 to its 8-bit value,
 * which is why the random test compares with a tolerance or by byte.
 */
#include "properties/text_forms/color_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "properties/text_forms/text_forms_test_support.h"
#include "vnbase/util/user_decimal_separator.h"

namespace {

using Plexa::Color;

// Compares false with every number, so as an alpha it fails the writer's "below 1" test and no
// alpha is written.
constexpr float kColourNaN = std::numeric_limits<float>::quiet_NaN();

// The same float division as the reader's, so results can be compared exactly.
constexpr float Byte(int value) {
    return static_cast<float>(value) / 255.0f;
}

// The writer's rounding, for alphas from 0 to 1 only: 0.5 gives 127.5 + 0.5, hence 128. It does
// not wrap negative or larger values as the writer does.
int AlphaByte(float alpha) {
    return static_cast<int>(alpha * 255.0f + 0.5f);
}

struct ColourWriteCase {
    const char* name;
    Color color;
    const char* text;
};

TEST(ColorToText, WritesHexDigitsAndAlphaBelowOne) {
    const Util::ScopedDecimalSeparatorOverride separator('.');
    // For 0.953 the byte is 243. "1" reads back as byte 255 and "0.95" as 242, so three digits are
    // needed. For 0.999 the byte is already 255; that alpha is written to read back exactly, as
    // "1" would make the colour opaque.
    const ColourWriteCase cases[] = {
        {"opaque red", {1, 0, 0, 1}, "ff0000"},
        {"half rounds up", {0, 0.5f, 1, 1}, "0080ff"},
        {"half alpha", {1, 0.5f, 0, 0.5f}, "ff8000 0.5"},
        {"lower byte rounding", {0.02f, 0.02f, 0.02f, 1}, "050505"},
        // As many digits as read back to the alpha's byte: 0.8 would be 204, not 191.
        {"alpha with the digits its byte needs", {0, 0, 0, 0.75f}, "000000 0.75"},
        {"alpha needing three digits", {0, 0, 0, 0.953f}, "000000 0.953"},
        {"alpha of a byte", {0, 0, 0, Byte(128)}, "000000 0.5"},
        {"small alpha", {0, 0, 0, 0.04f}, "000000 0.04"},
        // Below one never reads back opaque: more digits where one would round to 1.
        {"alpha just below one", {1, 0, 0, 0.999f}, "ff0000 0.999"},
        {"alpha above 0.95", {1, 0, 0, 0.96f}, "ff0000 0.96"},
        {"largest alpha below one", {1, 0, 0, 0.99999994f}, "ff0000 0.99999994"},
        {"alpha above one writes none", {1, 0, 0, 2.0f}, "ff0000"},
        {"nan alpha writes none", {1, 0, 0, kColourNaN}, "ff0000"},
        {"above one keeps the low byte", {1.2f, 0, 0, 1}, "320000"},     // 306 & 255 = 50
        {"negative rounds away from zero", {-0.1f, 0, 0, 1}, "e60000"},  // -26 & 255 = 230
        {"nan component", {kColourNaN, 0, 0, 1}, "000000"},              // integer indefinite: low byte 0
        {"huge component", {1e30f, 0, 1, 1}, "0000ff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plexa::ColorToText(c.color), c.text);
    }
}

TEST(ColorText, AlphaWrittenWithADecimalCommaReadsBack) {
    const Util::ScopedDecimalSeparatorOverride separator(',');
    // Green 0.5 becomes byte 128 and comes back as 128/255, whereas alpha is written as a decimal
    // and comes back as 0.5 itself.
    const std::string text = Plexa::ColorToText({1, 0.5f, 0, 0.5f});
    EXPECT_EQ(text, "ff8000 0,5");
    // Its two comma fields ("ff8000 0" and "5") do not read; its two blank fields do.
    EXPECT_EQ(Plexa::ColorFromText(text), (Color{1, Byte(128), 0, 0.5f}));
    // Two comma fields that do not read and three blank fields: neither split gives a colour and
    // an alpha.
    EXPECT_EQ(Plexa::ColorFromText("ff8000 0,5 1"), std::nullopt);
}

// A text and the colour it must give; an empty `color` means that the text must not read.
struct ColourReadCase {
    const char* name;
    const char* text;
    std::optional<Color> color;
};

TEST(ColorFromText, ReadsEveryStatedForm) {
    // A '.' in a text of one field selects the hexadecimal alpha form, so "0.5" is colour 0 with
    // alpha 5/255, not a number. "12345" counts as 0x012345, giving the bytes 01, 23 and 45.
    // Decimal alphas and the four-number form are neither scaled nor clamped.
    const ColourReadCase cases[] = {
        {"digits", "ff0000", Color{1, 0, 0, 1}},
        {"hash", "#ff0000", Color{1, 0, 0, 1}},
        {"white space and capitals", "  FF0000 ", Color{1, 0, 0, 1}},
        {"fewer digits count from the right", "12345", Color{Byte(1), Byte(0x23), Byte(0x45), 1}},
        {"bits above 24 ignored", "1ff0000", Color{1, 0, 0, 1}},
        {"hexadecimal alpha", "ff0000.80", Color{1, 0, 0, Byte(128)}},
        {"opaque hexadecimal alpha", "ff0000.ff", Color{1, 0, 0, 1}},
        {"point form never fails", "0.5", Color{0, 0, 0, Byte(5)}},
        {"point form with unreadable parts", "zz.yy", Color{0, 0, 0, 0}},
        {"point form with hash", "#00ff00.40", Color{0, 1, 0, Byte(64)}},
        {"blank alpha", "ff0000 0.5", Color{1, 0, 0, 0.5f}},
        {"comma alpha", "ff0000, 0.5", Color{1, 0, 0, 0.5f}},
        {"hash and blank alpha", "#ff0000 0.5", Color{1, 0, 0, 0.5f}},
        {"alpha taken as it is", "ff0000 7", Color{1, 0, 0, 7}},
        {"four numbers", "1,0,0,1", Color{1, 0, 0, 1}},
        {"four numbers with blanks", "1, 0.5, 0, 0.25", Color{1, 0.5f, 0, 0.25f}},
        {"four numbers unscaled", "2,-1,0,1", Color{2, -1, 0, 1}},
        {"prefix", "0x00ff00", std::nullopt},
        {"three blank fields", "ff0000 0.5 1", std::nullopt},
        {"four blank numbers", "1 0 0 1", std::nullopt},
        {"three comma fields", "1,0,0", std::nullopt},
        {"five comma fields", "1,0,0,1,1", std::nullopt},
        {"not hexadecimal", "red", std::nullopt},
        {"alpha not a number", "ff0000 x", std::nullopt},
        {"a component not a number", "1,0,x,1", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plexa::ColorFromText(c.text), c.color);
    }
}

TEST(ColorText, ReadsBackWithinHalfAStepWithEitherDecimalSeparator) {
    // Held during both passes, so that the text has to follow the override whatever the numeric
    // locale is.
    const TextFormsTesting::GermanNumericLocale german;
    // A fixed seed, so a failure can be repeated.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const char decimalSeparator : {'.', ','}) {
        const Util::ScopedDecimalSeparatorOverride separator(decimalSeparator);
        for (int i = 0; i < 1000; ++i) {
            // Every second colour is opaque, so that texts with and without an alpha are both
            // covered.
            const Color color{unit(random), unit(random), unit(random), i % 2 == 0 ? 1.0f : unit(random)};
            const std::string text = Plexa::ColorToText(color);
            SCOPED_TRACE(text);
            const std::optional<Color> back = Plexa::ColorFromText(text);
            ASSERT_TRUE(back.has_value());
            // One step is 1/255, so rounding to the nearest moves a component by at most 1/510;
            // the 1e-6 leaves room for float error.
            EXPECT_NEAR(back->red, color.red, 1.0f / 510.0f + 1e-6f);
            EXPECT_NEAR(back->green, color.green, 1.0f / 510.0f + 1e-6f);
            EXPECT_NEAR(back->blue, color.blue, 1.0f / 510.0f + 1e-6f);
            if (color.alpha == 1.0f) {
                EXPECT_EQ(back->alpha, 1.0f);
            }
            // Alpha comes back to its 8-bit value, and a second write gives the same text.
            EXPECT_EQ(AlphaByte(back->alpha), AlphaByte(color.alpha));
            // Alphas from about 0.998 up share byte 255 with opaque, so the byte check alone would
            // miss one that turned into 1.
            EXPECT_EQ(back->alpha < 1.0f, color.alpha < 1.0f);
            EXPECT_EQ(Plexa::ColorToText(*back), text);
        }
    }
}

TEST(ColorFromText, SurvivesAnyText) {
    // Only checks that reading comes to an end without a crash or an exception; the result is
    // dropped.
    for (const std::string& text : TextFormsTesting::FuzzTexts(
             {"ff0000", "#ff8000 0.5", "ff0000.80", "1, 0.5, 0, 0.25", "ff0000, 0.5"}, 5000)) {
        (void)Plexa::ColorFromText(text);
    }
}

}  // namespace
