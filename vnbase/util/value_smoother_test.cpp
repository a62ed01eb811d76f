#include "vnbase/util/value_smoother.h"

#include <cmath>

#include <gtest/gtest.h>

namespace Util {
namespace {

TEST(ValueSmoother, FirstTargetAppliesAtOnceThenRamps) {
    ValueSmoother smoother;
    smoother.SetCoefficient(0.5f);
    smoother.SetTarget(1.0f);
    EXPECT_EQ(smoother.value, 1.0f);  // restarting: no ramp from the initial 0
    EXPECT_EQ(smoother.Next(), 1.0f);
    EXPECT_FALSE(smoother.restart);
    smoother.SetTarget(0.0f);
    EXPECT_EQ(smoother.Next(), 0.5f);
    EXPECT_EQ(smoother.Next(), 0.25f);
    smoother.Restart();
    EXPECT_EQ(smoother.value, 0.0f);
    smoother.SetTarget(3.0f);
    EXPECT_EQ(smoother.value, 3.0f);
}

// A ramp toward 0 flushes below 1e-18 instead of crawling through denormals; one toward another value
// ends on it once a step makes no progress in single precision.
TEST(ValueSmoother, EveryRampEnds) {
    for (const float target : {0.0f, 0.75f, -2.0f}) {
        SCOPED_TRACE(target);
        ValueSmoother smoother;
        smoother.SetCoefficient(0.01f);
        smoother.SetTarget(1.0f);
        (void)smoother.Next();
        smoother.SetTarget(target);
        int steps = 0;
        while (!smoother.IsSettled() && steps < 100000) {
            const float value = smoother.Next();
            EXPECT_TRUE(value == 0.0f || std::fabs(value) >= 1e-18f);
            ++steps;
        }
        EXPECT_EQ(smoother.value, target);
        EXPECT_LT(steps, 10000);
    }
}

TEST(ValueSmoother, CoefficientForTime) {
    EXPECT_FLOAT_EQ(ValueSmoother::CoefficientForTime(0.003f, 48000.0f), 1.0f - std::exp(-1.0f / 144.0f));
    EXPECT_EQ(ValueSmoother::CoefficientForTime(0.0f, 48000.0f), 1.0f);
    EXPECT_EQ(ValueSmoother::CoefficientForTime(-1.0f, 48000.0f), 1.0f);
}

}  // namespace
}  // namespace Util
