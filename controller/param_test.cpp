/*
 * Checks how a write passes the range, the filters and the storage before the change signal fires,
 * and how resets and range changes fit in. Counting parameters record each begin and end of a
 * gesture, and recorders keep what the signals delivered. A recorder connects after the parameter
 * is built, so the range set during construction is not among its values.
 */
#include "controller/param.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "controller/param_kinds.h"
#include "controller/param_test_support.h"

namespace Controller {
namespace {

using Testing::CountingEnumParam;
using Testing::CountingFloatParam;
using Testing::SignalRecorder;

// One write under `range`: `written` goes in and `stored` must come out.
template <class T>
struct ClampCase {
    const char* name;
    value_range<T> range;
    T written;
    T stored;
};

constexpr ClampCase<float> kFloatClampCases[] = {
    {"above max", {0.0f, 1.0f}, 1.5f, 1.0f},
    {"below min", {0.0f, 1.0f}, -0.5f, 0.0f},
    {"inside", {0.0f, 1.0f}, 0.25f, 0.25f},
    {"on the max", {0.0f, 1.0f}, 1.0f, 1.0f},
    // A parameter that never got a range: below 1 goes to 1, the rest to 0.
    {"empty range, low", {}, 0.5f, 1.0f},
    {"empty range, high", {}, 2.0f, 0.0f},
};

// Each case starts from a fresh parameter holding `initial`.
template <class Counting, class T, std::size_t N>
void ExpectClamped(const ClampCase<T> (&cases)[N], T initial) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `initial` goes straight into the storage and is not clamped, so even the empty range
        // starts from it.
        Counting param(initial, c.range);
        param.SetValue(c.written);
        EXPECT_EQ(param.GetValue(), c.stored);
    }
}

TEST(Param, ClampsFloatWritesToTheRange) {
    ExpectClamped<CountingFloatParam>(kFloatClampCases, 0.5f);
}

// The empty range has min 1 and max 0 here too: 0 lies below min and becomes 1, while 7 lies above
// max and becomes 0.
constexpr ClampCase<uint32_t> kEnumClampCases[] = {
    {"below min", {2, 5}, 0, 2},     {"above max", {2, 5}, 9, 5},     {"inside", {2, 5}, 3, 3},
    {"empty range, zero", {}, 0, 1}, {"empty range, high", {}, 7, 0},
};

TEST(Param, ClampsEnumWritesToTheRange) {
    ExpectClamped<CountingEnumParam>(kEnumClampCases, uint32_t{3});
}

// A value that is not finite would pass every clamp and reach the audio side.
TEST(Param, RefusesNonFiniteFloatsWithoutAGesture) {
    const float kValues[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (const float value : kValues) {
        SCOPED_TRACE(value);
        CountingFloatParam param(0.5f, {0.0f, 1.0f});
        SignalRecorder<float> changes(param.GetChangedSignal());
        param.SetValue(value);
        EXPECT_EQ(param.GetValue(), 0.5f);
        EXPECT_TRUE(changes.values.empty());
        // The value is refused before a bracket opens, so no gesture is counted at all.
        EXPECT_EQ(param.begins, 0);
        EXPECT_EQ(param.ends, 0);
    }
}

TEST(Param, BracketsEveryWriteAndReportsOnlyChanges) {
    CountingFloatParam param(0.5f, {0.0f, 1.0f});
    SignalRecorder<float> changes(param.GetChangedSignal());

    // Equal to the value held: the bracket still opens and closes, but the storage emits nothing.
    param.SetValue(0.5f);
    EXPECT_EQ(param.begins, 1);
    EXPECT_EQ(param.ends, 1);
    EXPECT_TRUE(changes.values.empty());
    EXPECT_FALSE(param.IsEditOpen());

    param.SetValue(0.75f);
    EXPECT_EQ(param.begins, 2);
    EXPECT_EQ(param.ends, 2);
    EXPECT_EQ(changes.values, std::vector<float>{0.75f});
}

TEST(Param, WriteFromInsideAChangeHandlerOpensNoSecondBracket) {
    CountingFloatParam param(0.0f, {0.0f, 1.0f});
    struct Receiver : Trackable {
    } receiver;
    param.GetChangedSignal().Connect(receiver, [&](const float& value) {
        EXPECT_TRUE(param.IsEditOpen());
        EXPECT_EQ(param.begins, 1);
        // Only the first report writes again. 2.0 is stored as 1.0, which calls this handler a
        // second time with 1.0, and there the test on 0.5 ends the recursion.
        if (value == 0.5f) param.SetValue(2.0f);  // clamped like any write
    });
    param.SetValue(0.5f);
    EXPECT_EQ(param.GetValue(), 1.0f);
    EXPECT_EQ(param.begins, 1);
    EXPECT_EQ(param.ends, 1);
}

TEST(Param, ThrowingFilterClosesTheBracket) {
    struct BrokenParam : CountingFloatParam {
        // An empty function as filter throws std::bad_function_call when a write calls it.
        BrokenParam() : CountingFloatParam(0.0f, {0.0f, 1.0f}) { AddFilter({}); }
    } param;
    EXPECT_THROW(param.SetValue(0.5f), std::bad_function_call);
    EXPECT_FALSE(param.IsEditOpen());
    // The filter runs after BeginEdit, so the exception must still lead to one EndEdit, or the
    // gesture would stay open.
    EXPECT_EQ(param.ends, 1);
}

TEST(RangeParam, NewRangeAppliesToTheNextWriteOnly) {
    CountingFloatParam param(0.8f, {0.0f, 1.0f});
    param.SetRange({0.0f, 0.5f});
    // SetRange leaves the value alone: 0.8 stays although the max is now 0.5.
    EXPECT_EQ(param.GetValue(), 0.8f);
    param.SetValue(0.9f);
    EXPECT_EQ(param.GetValue(), 0.5f);
}

TEST(RangeParam, RangeAndDefaultSignalsFireEvenWhenUnchanged) {
    CountingFloatParam param(0.0f, {0.0f, 1.0f});
    SignalRecorder<value_range<float>> ranges(param.GetRangeChangedSignal());
    SignalRecorder<float> defaults(param.GetDefaultChangedSignal());
    param.SetRange({0.0f, 1.0f});
    param.SetRange({0.0f, 1.0f});
    param.SetDefault(0.25f);
    param.SetDefault(0.25f);
    EXPECT_EQ(ranges.values.size(), 2u);
    EXPECT_EQ(defaults.values, (std::vector<float>{0.25f, 0.25f}));
}

TEST(DefaultParam, ResetWithoutADefaultWritesTheZeroValue) {
    CountingFloatParam floatParam(0.5f, {0.0f, 1.0f});
    floatParam.ResetToDefault();
    EXPECT_EQ(floatParam.GetValue(), 0.0f);

    CountingEnumParam enumParam(3, {0, 5});
    enumParam.ResetToDefault();
    EXPECT_EQ(enumParam.GetValue(), 0u);

    BoolParam boolParam(std::make_unique<ParamMemoryStorage<bool>>(true));
    boolParam.ResetToDefault();
    EXPECT_FALSE(boolParam.GetValue());

    StringParam stringParam(std::make_unique<ParamMemoryStorage<String>>(String("text")));
    stringParam.ResetToDefault();
    // A String's zero value is null, which differs from an empty string.
    EXPECT_TRUE(stringParam.GetValue().IsNull());
}

TEST(DefaultParam, ResetIsClampedAndReported) {
    CountingFloatParam param(0.0f, {0.2f, 1.0f});
    SignalRecorder<float> changes(param.GetChangedSignal());
    param.SetDefault(0.1f);
    // The default of 0.1 lies below the min, so the reset stores 0.2. That differs from the 0.0
    // held and is reported once.
    param.ResetToDefault();
    EXPECT_EQ(changes.values, std::vector<float>{0.2f});
    // Setting the default opens no bracket; the reset, being a write, opens one.
    EXPECT_EQ(param.begins, 1);
}

TEST(ParamKinds, PlainKindsDescribeThemselves) {
    EnumParam enumParam;
    EXPECT_EQ(enumParam.GetValueName(7), "7");
    FloatParam floatParam;
    EXPECT_FALSE(floatParam.GetUnitText().IsNull());
    EXPECT_TRUE(floatParam.GetUnitText().IsEmpty());
    EXPECT_FALSE(floatParam.GetDescriptor().has_value());
    BoolParam boolParam;
    EXPECT_EQ(boolParam.GetRange(), (value_range<bool>{false, true}));
}

struct RangeEqualityCase {
    const char* name;
    value_range<float> a, b;
    bool equal;
};

// Min above max makes a range empty, so 5..1 equals 1..0, while 1..1 still holds one value and is
// not empty.
constexpr RangeEqualityCase kRangeEqualityCases[] = {
    {"same ends", {0.0f, 1.0f}, {0.0f, 1.0f}, true},
    {"other max", {0.0f, 1.0f}, {0.0f, 2.0f}, false},
    {"two empty ranges", {5.0f, 1.0f}, {1.0f, 0.0f}, true},
    {"empty and single point", {1.0f, 0.0f}, {1.0f, 1.0f}, false},
};

TEST(ValueRange, EmptyRangesAreAllEqual) {
    for (const auto& c : kRangeEqualityCases) {
        SCOPED_TRACE(c.name);
        // Attach in PersistentParam compares ranges this way, so going from one empty range to
        // another signals no range change.
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

}  // namespace
}  // namespace Controller
