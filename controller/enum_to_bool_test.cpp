/*
 * Checks a button and the enumeration beneath it from both ends. Writes go down from the button,
 * change reports come up from the enumeration, and the default is taken once, when the button is
 * built. The enumeration comes first because the button keeps a pointer to it.
 */
#include "controller/enum_to_bool.h"

#include <optional>

#include <gtest/gtest.h>

#include "controller/param_test_support.h"

namespace Controller {
namespace {

using Testing::CountingEnumParam;
using Testing::SignalRecorder;

struct WriteCase {
    const char* name;
    std::optional<uint32_t> falseValue;
    bool written;
    uint32_t enumAfter;
    bool readAfter;
};

constexpr WriteCase kWriteCases[] = {
    {"false without a false value", std::nullopt, false, 2, true},
    {"false with false value 0", 0u, false, 0, false},
    {"true", 0u, true, 2, true},
};

TEST(EnumToBool, WritesSelectTheirValues) {
    for (const auto& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        CountingEnumParam choice(2, {0, 3});
        EnumToBool button(&choice, 2, c.falseValue);
        EXPECT_TRUE(button.GetValue());
        // Without a false value nothing is stored, yet the gesture still opens and closes on the
        // enumeration, so both counts are 1.
        button.SetValue(c.written);
        EXPECT_EQ(choice.GetValue(), c.enumAfter);
        EXPECT_EQ(button.GetValue(), c.readAfter);
        // The button's gesture is one gesture on the enumeration.
        EXPECT_EQ(choice.begins, 1);
        EXPECT_EQ(choice.ends, 1);
    }
}

TEST(EnumToBool, ReportsEveryMoveOfTheEnumeration) {
    CountingEnumParam choice(0, {0, 3});
    EnumToBool button(&choice, 2);
    SignalRecorder<bool> changes(button.GetChangedSignal());
    // The button is false before and after the move from 0 to 1, but that move is reported too.
    choice.SetValue(1);
    choice.SetValue(2);
    EXPECT_EQ(changes.values, (std::vector<bool>{false, true}));
}

TEST(EnumToBool, DefaultsToWhetherTheEnumerationDefaultIsItsValue) {
    CountingEnumParam choice(0, {0, 3});
    // Must precede the buttons, which compare the default only in their constructor.
    choice.SetDefault(2);
    EXPECT_TRUE(EnumToBool(&choice, 2).GetDefault());
    EXPECT_FALSE(EnumToBool(&choice, 1).GetDefault());
}

}  // namespace
}  // namespace Controller
