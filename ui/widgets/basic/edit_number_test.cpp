/*
 * Checks text validation and digit counts through two tables, each walked by one test that names
 * the row it is on. A row feeds a format and an input to the function and states the text or
 * digits expected back; the few cases that fit no table follow the loops.
 */
#include "ui/widgets/basic/edit_number.h"

#include <optional>

#include <gtest/gtest.h>

namespace UI {
namespace {

// decimals keeps its default of 1, which is why 150 in [0, 100] comes back as "100.0".
EditNumberFormat Range(float minimum, float maximum, bool hex = false) {
    EditNumberFormat f;
    f.minimum = minimum;
    f.maximum = maximum;
    f.hexadecimalInput = hex;
    return f;
}

struct ValidateCase {
    const char* name;
    EditNumberFormat format;
    const char* typed;
    const char* shown;  // nullptr: a null String
    std::optional<float> number;
};

// Shown text and number can differ: 42.25 is printed with one digit as "42.2", a tie going to the
// even digit, while the number keeps both.
const ValidateCase kValidateCases[] = {
    {"clamped and reformatted", Range(0, 100), "150", "100.0", 100.0f},
    {"in range", Range(0, 100), " 42.25 ", "42.2", 42.25f},
    {"not a number clears", Range(0, 100), "abc", nullptr, std::nullopt},
    // The C library reads this as a hexadecimal float; a decimal field must not.
    {"hex float text in a decimal field", Range(0, 100), "0x10", nullptr, std::nullopt},
    {"no range keeps the text", Range(1, 0), "150", "150", std::nullopt},
    {"hex with 0x", Range(0, 16777215, true), "0xff", "0xFF", 255.0f},
    {"hex with $", Range(0, 16777215, true), "$ff", "0xFF", 255.0f},
    {"hex without prefix stays", Range(0, 16777215, true), "ff", "ff", std::nullopt},
    {"bad hex digits clear", Range(0, 16777215, true), "0xZZ", nullptr, std::nullopt},
    {"prefix alone clears", Range(0, 16777215, true), "0X", nullptr, std::nullopt},
    // The text shows the number the field holds, as the decimal path does.
    {"hex above the range shows the clamped number", Range(0, 255, true), "0x1FF", "0xFF", 255.0f},
    {"decimal still works with hex input", Range(0, 255, true), "12", "12.0", 12.0f},
};

TEST(ValidateNumericText, ClampsFormatsOrClears) {
    for (const auto& c : kValidateCases) {
        SCOPED_TRACE(c.name);
        String text(c.typed);
        // The string is both input and output, so each row needs a fresh one.
        const std::optional<float> number = ValidateNumericText(c.format, text);
        EXPECT_EQ(number, c.number);
        if (c.shown == nullptr) {
            EXPECT_TRUE(text.IsNull());
        } else {
            EXPECT_EQ(text, String(c.shown));
        }
    }
    String empty("");
    EXPECT_EQ(ValidateNumericText(Range(0, 100), empty), std::nullopt);
}

struct DecimalsCase {
    const char* name;
    float maximum;
    float number;
    int32_t decimals;
};

// With a maximum of 255 the steps of ten end near 1000 and the comparison starts from about 100:
// 200 adds no digit, 50 adds one, 5 adds two, and 0.5 would add three but is capped at two.
const DecimalsCase kDecimalsCases[] = {
    {"large against the range", 255, 200, 0},
    {"a tenth of the decade", 255, 50, 1},
    {"a hundredth", 255, 5, 2},
    {"capped at the maximum", 255, 0.5f, 2},
    {"tiny prints no decimals", 255, 1e-6f, 0},
    // Single-precision steps end just below 10000, so half the range gets one extra digit.
    {"float loop at 1000", 1000, 500, 1},
    {"negative numbers by magnitude", 255, -5, 2},
};

TEST(DecimalsFor, AutomaticDecimalsFollowTheRangeAndCap) {
    for (const auto& c : kDecimalsCases) {
        SCOPED_TRACE(c.name);
        EditNumberFormat f = Range(0, c.maximum);
        // Starting from 0 makes the result the added digits alone.
        f.decimals = 0;
        f.maximumDecimals = 2;
        f.automaticDecimals = true;
        EXPECT_EQ(DecimalsFor(f, c.number), c.decimals);
    }
    EXPECT_TRUE(FormatNumber(Range(0, 1), std::nullopt).IsNull());
    EXPECT_EQ(FormatNumber(Range(0, 1), 0.25f), String("0.2"));  // one decimal by default, half to even
}

}  // namespace
}  // namespace UI
