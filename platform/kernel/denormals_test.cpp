#include "platform/kernel/denormals.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// volatile keeps the compiler from folding the arithmetic at build time, where MXCSR does not apply.
float Halve(float value) {
    volatile float v = value;
    volatile float half = 0.5f;
    return v * half;
}

float AddZero(float value) {
    volatile float v = value;
    volatile float zero = 0.0f;
    return v + zero;
}

constexpr float kSmallestNormal = std::numeric_limits<float>::min();
constexpr float kDenormal = std::numeric_limits<float>::denorm_min() * 4;

TEST(ScopedDenormalsOff, FlushesDenormalResultsAndInputsInsideTheScope) {
    ASSERT_FALSE(Kernel::AreDenormalsOff());
    ASSERT_NE(Halve(kSmallestNormal), 0.0f);
    ASSERT_NE(AddZero(kDenormal), 0.0f);
    {
        Kernel::ScopedDenormalsOff guard;
        EXPECT_TRUE(Kernel::AreDenormalsOff());
        EXPECT_EQ(Halve(kSmallestNormal), 0.0f);  // flush-to-zero: a denormal result becomes 0
        EXPECT_EQ(AddZero(kDenormal), 0.0f);      // denormals-are-zero: a denormal input counts as 0
        EXPECT_EQ(Halve(1.0f), 0.5f);
    }
    EXPECT_FALSE(Kernel::AreDenormalsOff());
    EXPECT_NE(Halve(kSmallestNormal), 0.0f);
}

TEST(ScopedDenormalsOff, NestedGuardKeepsTheOuterSetting) {
    Kernel::ScopedDenormalsOff outer;
    { Kernel::ScopedDenormalsOff inner; }
    // The inner guard restores what it found, which is the outer guard's setting, not the thread's original.
    EXPECT_TRUE(Kernel::AreDenormalsOff());
}

}  // namespace
