/*
 * Checks the in-memory parameters through their public calls: which writes count as changes, how
 * names and ranges fit together, and where a parameter starts. Writes to a parameter pass its
 * clamp, while the storage test writes to the storage itself and so meets no filter.
 */
#include "controller/memory_params.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "controller/param_test_support.h"

namespace Controller {
namespace {

using Testing::SignalRecorder;

TEST(ParamMemoryStorage, ReportsOnlyChangesButEveryNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Used directly because a parameter's SetValue refuses NaN before it gets this far.
    ParamMemoryStorage<float> storage(nan);
    SignalRecorder<float> changes(storage.GetChangedSignal());
    storage.SetValue(nan);
    storage.SetValue(nan);
    storage.SetValue(1.0f);
    storage.SetValue(1.0f);
    // NaN never equals itself, so both NaN writes are reported; 1.0 is reported once and its
    // repeat is not, which makes three.
    EXPECT_EQ(changes.values.size(), 3u);
    EXPECT_EQ(changes.values.back(), 1.0f);
}

struct NameCase {
    const char* name;
    uint32_t value;
    const char* expected;  // nullptr: a null String
};

TEST(EnumParamMemory, NamesGiveTheRange) {
    EnumParamMemory param(std::vector<String>{"Low", "Mid", "High"});
    EXPECT_EQ(param.GetRange(), (value_range<uint32_t>{0, 2}));
    EXPECT_EQ(param.GetDefault(), 0u);
    EXPECT_EQ(param.GetValue(), 0u);
    constexpr NameCase kCases[] = {{"first", 0, "Low"}, {"third", 2, "High"}, {"past the end", 3, nullptr}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const String name = param.GetValueName(c.value);
        if (c.expected == nullptr) {
            EXPECT_TRUE(name.IsNull());
        } else {
            EXPECT_EQ(name, c.expected);
        }
    }
}

TEST(EnumParamMemory, NamesForAGivenRangeStartAtItsMinimum) {
    EnumParamMemory param(3, {2, 4}, {"two", "three", "four"});
    EXPECT_EQ(param.GetValue(), 3u);
    // The index is the value less the minimum: 2 - 2 = 0, the first name.
    EXPECT_EQ(param.GetValueName(2), "two");
    EXPECT_TRUE(param.GetValueName(1).IsNull());
    EXPECT_TRUE(param.GetValueName(5).IsNull());
}

TEST(EnumParamMemory, NamesThatDoNotFitTheRangeAreDropped) {
    EnumParamMemory param(1, {1, 3}, {"a", "b"});
    // Covers the range 1 to 3 and one value on either side.
    for (uint32_t value = 0; value < 5; ++value)
        EXPECT_TRUE(param.GetValueName(value).IsNull());
}

TEST(EnumParamMemory, NoNamesLeaveTheEmptyRange) {
    EnumParamMemory param(std::vector<String>{});
    // The empty range is {1, 0}: 0 lies below the minimum and becomes 1, while 5 lies above the
    // maximum and becomes 0.
    param.SetValue(0);
    EXPECT_EQ(param.GetValue(), 1u);
    param.SetValue(5);
    EXPECT_EQ(param.GetValue(), 0u);
}

TEST(MemoryParams, StartAtTheirDefault) {
    FloatParamMemory floatParam(0.25f, {0.0f, 1.0f}, "dB");
    EXPECT_EQ(floatParam.GetValue(), 0.25f);
    EXPECT_EQ(floatParam.GetDefault(), 0.25f);
    EXPECT_EQ(floatParam.GetUnitText(), "dB");
    // Clamped to the maximum, 1.
    floatParam.SetValue(3.0f);
    EXPECT_EQ(floatParam.GetValue(), 1.0f);

    BoolParamMemory boolParam(true);
    EXPECT_TRUE(boolParam.GetValue());
    EXPECT_TRUE(boolParam.GetDefault());
}

}  // namespace
}  // namespace Controller
