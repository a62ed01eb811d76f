/*
 * Checks that a grab and the writes inside it reach the parameter as one gesture. Grabs and
 * SetValue calls share one depth count in the parameter, and only the steps from 0 to 1 and from 1
 * to 0 show in the begin and end counts. The last test covers the handle that must not touch that
 * count because its parameter is gone.
 */
#include "controller/grab_param.h"

#include <memory>

#include <gtest/gtest.h>

#include "controller/param_test_support.h"

namespace Controller {
namespace {

using Testing::CountingFloatParam;

TEST(GrabParam, WholeGestureIsOneBracket) {
    CountingFloatParam param(0.0f, {0.0f, 1.0f});
    {
        auto grab = GrabParam<float>(param);
        param.SetValue(0.25f);
        param.SetValue(2.0f);
        EXPECT_EQ(param.GetValue(), 1.0f);  // still filtered inside the gesture
        param.SetValue(0.5f);
        EXPECT_EQ(param.GetValue(), 0.5f);
        EXPECT_EQ(param.begins, 1);
        EXPECT_EQ(param.ends, 0);
    }
    EXPECT_EQ(param.ends, 1);
    EXPECT_FALSE(param.IsEditOpen());
}

// Overlapping grabs used to call BeginEdit twice, and the first release closed the bracket under the second.
TEST(GrabParam, NestedGrabsKeepOneGestureInAnyReleaseOrder) {
    // Two grabs raise the depth to 2, and either release lowers it to 1, so the order cannot
    // matter.
    for (const bool releaseOuterFirst : {true, false}) {
        SCOPED_TRACE(releaseOuterFirst);
        CountingFloatParam param(0.0f, {0.0f, 1.0f});
        auto outer = GrabParam<float>(param);
        auto inner = GrabParam<float>(param);
        EXPECT_EQ(param.begins, 1);
        (releaseOuterFirst ? outer : inner).reset();
        EXPECT_TRUE(param.IsEditOpen());
        // Goes from depth 1 to 2 and back, so it ends nothing.
        param.SetValue(0.5f);
        EXPECT_EQ(param.ends, 0);
        (releaseOuterFirst ? inner : outer).reset();
        EXPECT_EQ(param.begins, 1);
        EXPECT_EQ(param.ends, 1);
    }
}

TEST(GrabParam, GrabTakenInsideAWriteOutlivesIt) {
    CountingFloatParam param(0.0f, {0.0f, 1.0f});
    std::shared_ptr<GrabbedParamHandle<float>> grab;
    struct Receiver : Trackable {
    } receiver;
    // Runs while SetValue holds depth 1; the grab makes it 2, and SetValue's own close leaves 1
    // for the grab.
    param.GetChangedSignal().Connect(receiver, [&](const float&) { grab = GrabParam<float>(param); });
    param.SetValue(0.5f);
    EXPECT_EQ(param.ends, 0);
    grab.reset();
    EXPECT_EQ(param.begins, 1);
    EXPECT_EQ(param.ends, 1);
}

TEST(GrabParam, HandleOutlivingItsParameterDoesNothing) {
    auto param = std::make_unique<CountingFloatParam>(0.0f, value_range<float>{0.0f, 1.0f});
    auto grab = GrabParam<float>(*param);
    param.reset();
    grab.reset();  // under the address sanitizer a call into the gone parameter fails here
}

}  // namespace
}  // namespace Controller
