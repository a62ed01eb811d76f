/*
 * Checks the interval readers and writers first apart, with tables of texts and expected values,
 * then together: values written and read back under a German numeric locale, and mutated texts fed
 * to both readers. An expected value of none means that the text must be refused. The fuzz test
 * knows no expected values and checks only the order of the ends in whatever was read.
 */
#include "properties/text_forms/interval_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "properties/text_forms/text_forms_test_support.h"

namespace {

using Plexa::DirectionalFloatInterval;
using Range = Controller::value_range<float>;

struct IntervalReadCase {
    const char* name;
    const char* text;
    std::optional<Range> interval;
};

// value_range's == counts all empty ranges equal; compare the ends themselves.
void ExpectRange(const std::optional<Range>& actual, const std::optional<Range>& expected) {
    // A failed ASSERT leaves only this helper, not the calling test, so the remaining cases still
    // run. It also guards the lines below, which read `expected` without a check of their own.
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (!actual) return;
    EXPECT_EQ(actual->min, expected->min);
    EXPECT_EQ(actual->max, expected->max);
}

TEST(FloatIntervalFromText, NeedsTwoNumbersInStrictOrder) {
    // The '#' of '#-1 1.5' becomes a blank that trimming removes, which leaves two fields. '0  1'
    // splits into '0', an empty field and '1', so it fails on the count of three.
    const IntervalReadCase cases[] = {
        {"plain", "0 1", Range{0.0f, 1.0f}},
        {"decimal comma", "0,5 1", Range{0.5f, 1.0f}},
        {"hash as blank", "#-1 1.5", Range{-1.0f, 1.5f}},
        {"reversed", "1 0", std::nullopt},
        {"equal", "1 1", std::nullopt},
        {"one number", "1", std::nullopt},
        {"three numbers", "0 1 2", std::nullopt},
        {"two blanks", "0  1", std::nullopt},
        {"not a number", "0 x", std::nullopt},
        {"nan", "nan 1", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRange(Plexa::FloatIntervalFromText(c.text), c.interval);
    }
}

TEST(FloatIntervalToText, WritesMinimumThenMaximum) {
    EXPECT_EQ(Plexa::FloatIntervalToText({0.0f, 1.0f}).Utf8(), "0 1");
    EXPECT_EQ(Plexa::FloatIntervalToText({-0.25f, 100.0f}).Utf8(), "-0.25 100");
    EXPECT_EQ(Plexa::FloatIntervalToText({1.0f, 1.0f}).Utf8(), "1 1");  // which does not read back
}

struct DirectionalCase {
    const char* name;
    const char* text;
    std::optional<DirectionalFloatInterval> interval;
};

// The ends are expected sorted whatever the text's order, so '5 1' and '1 5' differ in the flag
// alone.
TEST(DirectionalFloatIntervalFromText, RecordsWhichEndCameFirst) {
    const DirectionalCase cases[] = {
        {"descending", "5 1", DirectionalFloatInterval{1, 1.0f, 5.0f}},
        {"ascending", "1 5", DirectionalFloatInterval{0, 1.0f, 5.0f}},
        {"equal counts as descending", "3 3", DirectionalFloatInterval{1, 3.0f, 3.0f}},
        {"decimal comma", "0,5 -1", DirectionalFloatInterval{1, -1.0f, 0.5f}},
        {"one number", "5", std::nullopt},
        {"three numbers", "5 1 0", std::nullopt},
        {"not a number", "a b", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plexa::DirectionalFloatIntervalFromText(c.text), c.interval);
    }
}

TEST(DirectionalFloatIntervalToText, WritesTheLargerFirstWhenDescending) {
    EXPECT_EQ(Plexa::DirectionalFloatIntervalToText({1, 1.0f, 5.0f}).Utf8(), "5 1");
    EXPECT_EQ(Plexa::DirectionalFloatIntervalToText({0, 1.0f, 5.0f}).Utf8(), "1 5");
}

TEST(IntervalText, ReadsBackWhatItWritesAlsoUnderAGermanLocale) {
    const TextFormsTesting::GermanNumericLocale german;
    // These values survive five decimals, so the ends can be compared exactly: 1e-5 is written
    // '0.00001', whereas 1e-6 would be written '0' and come back changed.
    const Range ranges[] = {{0.0f, 1.0f}, {-20.5f, 0.125f}, {1e-5f, 3.0f}};
    for (const Range& range : ranges) {
        const String text = Plexa::FloatIntervalToText(range);
        SCOPED_TRACE(text.Utf8());
        ExpectRange(Plexa::FloatIntervalFromText(text), range);
    }
    // The interval with equal ends must carry flag 1. {0, 0.5, 0.5} is written as the same '0.5
    // 0.5' but would read back with flag 1.
    const DirectionalFloatInterval intervals[] = {{1, 1.0f, 5.0f}, {0, -2.5f, 2.5f}, {1, 0.5f, 0.5f}};
    for (const DirectionalFloatInterval& interval : intervals) {
        const String text = Plexa::DirectionalFloatIntervalToText(interval);
        SCOPED_TRACE(text.Utf8());
        EXPECT_EQ(Plexa::DirectionalFloatIntervalFromText(text), interval);
    }
}

TEST(IntervalText, ReadersSurviveAnyText) {
    // The fuzz texts come from a fixed seed, so a failing text turns up again on the next run.
    for (const std::string& text : TextFormsTesting::FuzzTexts({"0 1", "5 1", "#0,5 1e3", "-inf 3"}, 3000)) {
        if (const auto range = Plexa::FloatIntervalFromText(text)) {
            // Strictly less here, but less or equal for the directional interval below, which
            // accepts equal ends. Both checks would also fail on a NaN end.
            EXPECT_LT(range->min, range->max) << text;
        }
        if (const auto interval = Plexa::DirectionalFloatIntervalFromText(text)) {
            EXPECT_LE(interval->minimum, interval->maximum) << text;
        }
    }
}

}  // namespace
