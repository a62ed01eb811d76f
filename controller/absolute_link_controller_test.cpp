#include "controller/absolute_link_controller.h"

#include <memory>

#include <gtest/gtest.h>

#include "controller/param_test_support.h"

namespace Controller {
namespace {

using Testing::CountingFloatParam;
using Testing::SignalRecorder;

// Two dimensions of a design grid: 0..10 and 0..20, linked by a switch.
class AbsoluteLinkControllerTest : public testing::Test {
protected:
    CountingFloatParam width{0.0f, {0.0f, 10.0f}};
    CountingFloatParam height{0.0f, {0.0f, 20.0f}};
    BoolParam link{std::make_unique<ParamMemoryStorage<bool>>(true)};
    AbsoluteLinkController<FloatParam> controller{{&width, &height}, &link};
};

struct LinkCase {
    const char* name;
    bool linked;
    std::size_t proxy;
    float written;
    float widthAfter, heightAfter;
};

constexpr LinkCase kLinkCases[] = {
    // The proxy clamps to its own member's range first, so the others receive the clamped value.
    {"linked via width", true, 0, 12.0f, 10.0f, 10.0f},
    {"linked via height", true, 1, 15.0f, 10.0f, 15.0f},
    {"unlinked via width", false, 0, 12.0f, 10.0f, 0.0f},
    {"unlinked via height", false, 1, 15.0f, 0.0f, 15.0f},
};

TEST_F(AbsoluteLinkControllerTest, WritesReachTheLinkedMembers) {
    for (const auto& c : kLinkCases) {
        SCOPED_TRACE(c.name);
        width.SetValue(0.0f);
        height.SetValue(0.0f);
        link.SetValue(c.linked);
        width.begins = width.ends = height.begins = height.ends = 0;
        controller.GetLinkedParam(c.proxy)->SetValue(c.written);
        EXPECT_EQ(width.GetValue(), c.widthAfter);
        EXPECT_EQ(height.GetValue(), c.heightAfter);
        // One gesture on every member that was written.
        EXPECT_EQ(width.begins, c.linked || c.proxy == 0 ? 1 : 0);
        EXPECT_EQ(width.ends, width.begins);
        EXPECT_EQ(height.begins, c.linked || c.proxy == 1 ? 1 : 0);
        EXPECT_EQ(height.ends, height.begins);
    }
}

// A member held by a widget's grab keeps that one gesture: the linked edit used to grab it again and end it
// early.
TEST_F(AbsoluteLinkControllerTest, MemberInAGestureIsNotGrabbedAgain) {
    {
        auto widgetGrab = GrabParam<float>(height);
        controller.GetLinkedParam(0)->SetValue(5.0f);
        EXPECT_EQ(height.GetValue(), 5.0f);
        EXPECT_EQ(height.ends, 0);
    }
    EXPECT_EQ(height.begins, 1);
    EXPECT_EQ(height.ends, 1);
    EXPECT_EQ(width.begins, 1);
    EXPECT_EQ(width.ends, 1);
}

TEST_F(AbsoluteLinkControllerTest, ProxiesShowTheirMembers) {
    FloatParam* proxy = controller.GetLinkedParam(1);
    SignalRecorder<float> changes(proxy->GetChangedSignal());
    height.SetValue(7.0f);
    EXPECT_EQ(changes.values, std::vector<float>{7.0f});
    EXPECT_EQ(proxy->GetValue(), 7.0f);
    height.SetRange({0.0f, 30.0f});
    EXPECT_EQ(proxy->GetRange(), (value_range<float>{0.0f, 30.0f}));
    EXPECT_EQ(controller.GetLinkedParam(2), nullptr);
}

TEST(AbsoluteLinkController, DestroyedMidGestureEndsIt) {
    CountingFloatParam member(0.0f, {0.0f, 1.0f});
    BoolParam link(std::make_unique<ParamMemoryStorage<bool>>(false));
    std::shared_ptr<GrabbedParamHandle<float>> widgetGrab;
    {
        AbsoluteLinkController<FloatParam> controller({&member}, &link);
        widgetGrab = GrabParam<float>(*controller.GetLinkedParam(0));
        EXPECT_EQ(member.begins, 1);
    }
    EXPECT_EQ(member.ends, 1);
    widgetGrab.reset();  // its proxy is gone: nothing happens
    EXPECT_EQ(member.ends, 1);
}

}  // namespace
}  // namespace Controller
