#include "dsp/framework/meters/meter_subscriber_sentry.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "dsp/framework/meters/meter_test_support.h"

namespace {

using DSP::Meter::MeterSubscriberSentry;
using DSP::Meter::TestMeter;

TEST(MeterSubscriberSentry, SubscribesWhileItLives) {
    TestMeter::Calls calls;
    TestMeter meter(calls);

    auto first = MeterSubscriberSentry::Create(&meter);
    auto second = MeterSubscriberSentry::Create(&meter);
    EXPECT_EQ(calls.Subscribers(), 2);
    EXPECT_EQ(first->GetMeter(), &meter);

    first.reset();
    EXPECT_EQ(calls.Subscribers(), 1);  // the other consumer still gets results
    second.reset();
    EXPECT_EQ(calls.adds, 2);
    EXPECT_EQ(calls.removes, 2);
}

TEST(MeterSubscriberSentry, NullMeterSubscribesToNothing) {
    auto sentry = MeterSubscriberSentry::Create(nullptr);
    ASSERT_NE(sentry, nullptr);
    EXPECT_EQ(sentry->GetMeter(), nullptr);
    sentry.reset();  // must not call anything
}

TEST(MeterSubscriberSentry, MeterDestroyedFirstIsNotCalledAtRelease) {
    TestMeter::Calls calls;
    std::optional<TestMeter> meter(std::in_place, calls);
    auto sentry = MeterSubscriberSentry::Create(&*meter);

    meter.reset();
    EXPECT_EQ(sentry->GetMeter(), nullptr);
    sentry.reset();  // a call into the destroyed meter would show up here (and under the address sanitizer)
    EXPECT_EQ(calls.removes, 0);
}

TEST(MeterSubscriberSentry, ReleasedSentryNoLongerListensToTheMeter) {
    TestMeter::Calls calls;
    std::optional<TestMeter> meter(std::in_place, calls);
    MeterSubscriberSentry::Create(&*meter).reset();
    meter.reset();  // the Destroying slot of the released sentry must not run
    EXPECT_EQ(calls.removes, 1);
}

}  // namespace
