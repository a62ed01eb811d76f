/*
 * Checks the text forms of ints, floats and booleans by tables of single texts, by writing and
 * reading back under a German locale, and by feeding generated texts to the readers. The tables
 * pin down odd results that stored texts may depend on, such as saturation to -1.
 */
#include "properties/text_forms/basic_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "properties/text_forms/text_forms_test_support.h"

namespace {

struct IntCase {
    const char* name;
    const char* text;
    // Empty means that the text does not read, which is different from reading as 0.
    std::optional<int> value;
};

TEST(IntFromText, ReadsDecimalThenHexadecimal) {
    // "2147483648" does not fit an int, but its characters are all hexadecimal digits; read that
    // way it exceeds 32 bits, saturates to 0xFFFFFFFF and becomes -1.
    const IntCase cases[] = {
        {"white space", " 42 ", 42},
        {"empty is zero", "", 0},
        {"negative", "-12", -12},
        {"hexadecimal digits", "1F", 31},
        {"lower-case digits", "ff", 255},
        {"prefix", "0x1A", 26},
        {"all bits", "ffffffff", -1},
        {"negated modulo 2^32", "-0x10", -16},  // 32-bit unsigned long, not the 64 bits of this platform
        {"too large decimal read as hexadecimal saturates", "4294967296", -1},
        {"just above int range", "2147483648", -1},
        {"prefix inside", "12 0x", 18},  // read up to the blank: 0x12
        {"prefix without digits", "0x", 0},
        {"white space before the prefix", "  0x10", 16},
        {"upper-case prefix alone is no number", "0X1A", std::nullopt},
        {"unit", "12px", std::nullopt},
        {"word", "zz", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plexa::IntFromText(c.text), c.value);
    }
    EXPECT_EQ(Plexa::IntToText(-12), "-12");
    EXPECT_EQ(Plexa::IntToText(2147483647), "2147483647");
}

struct FloatCase {
    const char* name;
    const char* text;
    std::optional<float> value;
};

TEST(FloatFromText, DropsASuffixFromTheFirstF) {
    // Blanks read as 0 but an empty text does not, unlike IntFromText, where it is 0. "inf" is cut
    // to "in" before it is read.
    const FloatCase cases[] = {
        {"suffix", "2.5f", 2.5f},
        {"exponent", "1e3", 1000.0f},
        {"decimal comma", "1,5", 1.5f},
        {"blanks are zero", "  ", 0.0f},
        {"infinity never reads", "inf", std::nullopt},
        {"nan never reaches a value", "nan", std::nullopt},
        {"empty", "", std::nullopt},
        {"suffix alone", "f", std::nullopt},
        {"trailing text", "2.5x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plexa::FloatFromText(c.text), c.value);
    }
    EXPECT_EQ(Plexa::FloatToText(0.5f), "0.5");
    EXPECT_EQ(Plexa::FloatToText(-3.0f), "-3");
}

TEST(BoolText, ReadsOnlyTheFourWords) {
    EXPECT_EQ(Plexa::BoolToText(true), "true");
    EXPECT_EQ(Plexa::BoolToText(false), "false");
    EXPECT_EQ(Plexa::BoolFromText("TRUE"), true);
    EXPECT_EQ(Plexa::BoolFromText("1"), true);
    // An empty optional does not equal false, so this also proves that the text was read.
    EXPECT_EQ(Plexa::BoolFromText("False"), false);
    EXPECT_EQ(Plexa::BoolFromText("0"), false);
    EXPECT_EQ(Plexa::BoolFromText(" true"), std::nullopt);
    EXPECT_EQ(Plexa::BoolFromText("yes"), std::nullopt);
}

TEST(BasicText, ReadsBackWhatItWritesAlsoUnderAGermanLocale) {
    const TextFormsTesting::GermanNumericLocale german;
    // The smallest int is written as a difference because 2147483648 is no int literal.
    for (const int value : {0, -1, 42, -2147483647 - 1, 2147483647}) {
        EXPECT_EQ(Plexa::IntFromText(Plexa::IntToText(value)), value);
    }
    for (const float value : {0.5f, -2.25f, 100.0f, 0.00001f}) {
        // Exact equality: the text must keep enough digits even for 0.00001f, which binary cannot
        // hold exactly.
        EXPECT_EQ(Plexa::FloatFromText(Plexa::FloatToText(value)), value);
    }
    for (const bool value : {true, false}) {
        EXPECT_EQ(Plexa::BoolFromText(Plexa::BoolToText(value)), value);
    }
}

TEST(BasicText, ReadersSurviveAnyText) {
    for (const std::string& text :
         TextFormsTesting::FuzzTexts({"-0x10", "ffffffff", "4294967296", "2.5f", "1e3", "true"}, 5000)) {
        (void)Plexa::IntFromText(text);
        // Whatever number a generated text yields must be finite; the other two readers only have
        // to return.
        if (const auto value = Plexa::FloatFromText(text)) {
            EXPECT_TRUE(std::isfinite(*value)) << text;
        }
        (void)Plexa::BoolFromText(text);
    }
}

}  // namespace
