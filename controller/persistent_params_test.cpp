/*
 * Drives persistent parameters through the holder as an element is rebuilt: a controller is
 * registered under a name, detached or destroyed, and in some tests another takes its place. The
 * parameter is then looked up by name to check its value, range, reports and gestures.
 */
#include "controller/persistent_params.h"

#include <memory>

#include <gtest/gtest.h>

#include "controller/memory_params.h"
#include "controller/param_test_support.h"
#include "controller/persistent_params_holder.h"

namespace Controller {
namespace {

using Testing::CountingEnumParam;
using Testing::CountingFloatParam;
using Testing::SignalRecorder;

// One element name; controllers stand in for those of the element being rebuilt.
class PersistentParamsTest : public testing::Test {
protected:
    // Dereferenced at once, so AMOUNT must already be registered as a float.
    FloatParam& Amount() { return *KeyValueCoding::GetObjectForKeyPath<FloatParam>(holder, "AMOUNT"); }

    // Outlives the controllers local to a test body, so each one that dies still attached moves
    // its parameter to the fallback.
    PersistentParamsHolder holder;
};

TEST_F(PersistentParamsTest, SameParameterAcrossRebuilds) {
    auto first = std::make_unique<CountingFloatParam>(0.2f, value_range<float>{0.0f, 1.0f});
    holder.AddFloatParam("AMOUNT", first.get());
    KVCObject* const bound = holder.ObjectForKey("AMOUNT");
    // Detached before the controller goes, as the fallback can copy only a source that still
    // exists.
    holder.AddFloatParam("AMOUNT", nullptr);
    first.reset();
    CountingFloatParam second(0.4f, {0.0f, 1.0f});
    holder.AddFloatParam("AMOUNT", &second);
    EXPECT_EQ(holder.ObjectForKey("AMOUNT"), bound);
    EXPECT_EQ(Amount().GetValue(), 0.4f);
}

// Stated behaviour: a value written while detached is not carried into the next element.
TEST_F(PersistentParamsTest, DetachedWriteStaysInTheFallback) {
    auto first = std::make_unique<CountingFloatParam>(0.7f, value_range<float>{0.0f, 1.0f});
    holder.AddFloatParam("AMOUNT", first.get());
    holder.AddFloatParam("AMOUNT", nullptr);
    first.reset();
    EXPECT_EQ(Amount().GetValue(), 0.7f);
    // Goes into the fallback, since no controller is attached.
    Amount().SetValue(0.3f);
    EXPECT_EQ(Amount().GetValue(), 0.3f);

    SignalRecorder<float> changes(Amount().GetChangedSignal());
    CountingFloatParam second(0.5f, {0.0f, 1.0f});
    holder.AddFloatParam("AMOUNT", &second);
    // The parameter showed 0.3 and now shows 0.5, so one change is reported, and the new
    // controller is not overwritten.
    EXPECT_EQ(changes.values, std::vector<float>{0.5f});
    EXPECT_EQ(second.GetValue(), 0.5f);
}

TEST_F(PersistentParamsTest, AttachingAnEqualValueReportsNothing) {
    CountingFloatParam first(0.5f, {0.0f, 1.0f});
    holder.AddFloatParam("AMOUNT", &first);
    holder.AddFloatParam("AMOUNT", nullptr);
    // The fallback holds the copied 0.5, equal to the second controller's value, so the attach has
    // no difference to report.
    SignalRecorder<float> changes(Amount().GetChangedSignal());
    CountingFloatParam second(0.5f, {0.0f, 1.0f});
    holder.AddFloatParam("AMOUNT", &second);
    EXPECT_TRUE(changes.values.empty());
}

TEST_F(PersistentParamsTest, FollowsTheControllersRangeAndValue) {
    CountingFloatParam controller(0.5f, {0.0f, 1.0f});
    holder.AddFloatParam("AMOUNT", &controller);
    SignalRecorder<value_range<float>> ranges(Amount().GetRangeChangedSignal());
    SignalRecorder<float> changes(Amount().GetChangedSignal());
    controller.SetRange({0.0f, 2.0f});
    controller.SetValue(1.5f);
    // The recorders connected after the attach, so they hold just these two changes.
    EXPECT_EQ(ranges.values, (std::vector<value_range<float>>{{0.0f, 2.0f}}));
    EXPECT_EQ(changes.values, std::vector<float>{1.5f});
    // Clamped to the controller's range, not to the parameter's own.
    Amount().SetValue(3.0f);
    EXPECT_EQ(controller.GetValue(), 2.0f);
}

TEST_F(PersistentParamsTest, EveryWriteIsOneGestureOnTheController) {
    CountingFloatParam controller(0.0f, {0.0f, 1.0f});
    holder.AddFloatParam("AMOUNT", &controller);
    // BeginEdit here grabs the controller, which counts one begin; the write then finds that
    // bracket open, and EndEdit lets it go.
    Amount().SetValue(0.25f);
    EXPECT_EQ(controller.begins, 1);
    EXPECT_EQ(controller.ends, 1);
    {
        // The grab keeps this parameter's edit open, so both writes share one gesture on the
        // controller and the totals below reach 2, not 3.
        auto widgetGrab = GrabParam<float>(Amount());
        Amount().SetValue(0.5f);
        Amount().SetValue(0.75f);
    }
    EXPECT_EQ(controller.begins, 2);
    EXPECT_EQ(controller.ends, 2);
    EXPECT_EQ(controller.GetValue(), 0.75f);
}

// A float or enum fallback is filled at the first detach only; a bool one at every detach.
TEST_F(PersistentParamsTest, SecondDetachRefreshesOnlyABoolFallback) {
    CountingFloatParam floatFirst(0.1f, {0.0f, 1.0f});
    BoolParamMemory boolFirst(false);
    holder.AddFloatParam("AMOUNT", &floatFirst);
    holder.AddBoolParam("SOLO", &boolFirst);
    holder.AddFloatParam("AMOUNT", nullptr);
    holder.AddBoolParam("SOLO", nullptr);

    CountingFloatParam floatSecond(0.9f, {0.0f, 1.0f});
    BoolParamMemory boolSecond(true);
    holder.AddFloatParam("AMOUNT", &floatSecond);
    holder.AddBoolParam("SOLO", &boolSecond);
    holder.AddFloatParam("AMOUNT", nullptr);
    holder.AddBoolParam("SOLO", nullptr);

    // The float fallback was filled with 0.1 at the first detach and not refreshed with 0.9. The
    // bool below went from false to true.
    EXPECT_EQ(Amount().GetValue(), 0.1f);
    EXPECT_TRUE(KeyValueCoding::GetObjectForKeyPath<BoolParam>(holder, "SOLO")->GetValue());
}

TEST_F(PersistentParamsTest, EnumFallbackKeepsTheNames) {
    EnumParamMemory controller(3, {2, 4}, {"two", "three", "four"});
    holder.AddEnumParam("MODE", &controller);
    holder.AddEnumParam("MODE", nullptr);
    auto* mode = KeyValueCoding::GetObjectForKeyPath<EnumParam>(holder, "MODE");
    EXPECT_EQ(mode->GetValue(), 3u);
    EXPECT_EQ(mode->GetRange(), (value_range<uint32_t>{2, 4}));
    // Names go by value, not by position: in 2..4 the value 4 has the third name.
    EXPECT_EQ(mode->GetValueName(4), "four");
}

TEST_F(PersistentParamsTest, ControllerDestroyedWithoutDetachStartsFromFixedValues) {
    auto controller = std::make_unique<CountingFloatParam>(0.7f, value_range<float>{0.0f, 5.0f});
    holder.AddFloatParam("AMOUNT", controller.get());
    std::shared_ptr<GrabbedParamHandle<float>> widgetGrab = GrabParam<float>(Amount());
    controller.reset();
    // No earlier detach had made a fallback, so it starts at 0.0 in 0..1; the controller's 0.7 and
    // 0..5 are lost.
    EXPECT_EQ(Amount().GetValue(), 0.0f);
    EXPECT_EQ(Amount().GetRange(), (value_range<float>{0.0f, 1.0f}));
    widgetGrab.reset();  // the grab on the gone controller does nothing
}

TEST_F(PersistentParamsTest, NamesAreSingleKeysOfOneKind) {
    CountingFloatParam gain(0.0f, {0.0f, 1.0f});
    CountingEnumParam band(0, {0, 3});
    holder.AddFloatParam("Band.Gain", &gain);
    holder.AddEnumParam("Band", &band);
    holder.AddFloatParam("Band", &gain);  // registered as an enum first: ignored

    EXPECT_NE(HeldPointer<FloatParam>(holder.ValueForKeyPath("Band.Gain")), nullptr);
    EXPECT_NE(HeldPointer<EnumParam>(holder.ValueForKey("Band")), nullptr);
    // The any holds an EnumParam*, so asking for a float pointer gives null.
    EXPECT_EQ(HeldPointer<FloatParam>(holder.ValueForKey("Band")), nullptr);
    EXPECT_EQ(holder.ObjectForKeyPath("Missing"), nullptr);
    // The ignored registration added no key, and the dotted name stayed whole.
    EXPECT_EQ(holder.GetKeyMap(), (std::set<String>{"Band", "Band.Gain"}));
}

}  // namespace
}  // namespace Controller
