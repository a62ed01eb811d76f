#include "platform/sigkit/stats.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace SigKit {
namespace {

TEST(Stats, EmptyInputFails) {
    const float f = 1.0f;
    const double d = 1.0;
    EXPECT_FALSE(Sum(&f, 0));
    EXPECT_FALSE(Sum(&d, 0));
    EXPECT_FALSE(Mean(&f, 0));
    EXPECT_FALSE(StdDev(&f, 0));
    EXPECT_FALSE(Dot(&f, &f, 0));
    EXPECT_FALSE(NormL2(&f, 0));
    EXPECT_FALSE(MaxIndex(&f, 0));
    EXPECT_FALSE(MinIndex(&f, 0));
    EXPECT_FALSE(Max(&f, 0));
    EXPECT_FALSE(Min(&f, 0));
    EXPECT_FALSE(Min(&d, 0));
}

TEST(Stats, MomentsOfKnownData) {
    const std::vector<float> values = {2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_EQ(*Sum(values.data(), values.size()), 40.0f);
    EXPECT_EQ(*Mean(values.data(), values.size()), 5.0f);
    // Σ (x - 5)² = 32; the sample deviation divides by n - 1 = 7.
    EXPECT_FLOAT_EQ(*StdDev(values.data(), values.size()), std::sqrt(32.0f / 7.0f));
    EXPECT_EQ(*StdDev(values.data(), 1), 0.0f);

    const std::vector<float> other = {1, 0, -1, 0.5f, 0, 0, 0, 2};
    EXPECT_EQ(*Dot(values.data(), other.data(), values.size()), 2 - 4 + 2 + 18.0f);
    const std::vector<float> threeFour = {3, 4};
    EXPECT_EQ(*NormL2(threeFour.data(), 2), 5.0f);
}

// Float accumulation would lose the small values next to a large one, or the spread next to an offset.
TEST(Stats, AccumulatesWithoutLosingSmallTerms) {
    std::vector<float> values(1001, 1.0f);
    values[0] = 1e8f;
    EXPECT_EQ(*Sum(values.data(), values.size()), 1e8f + 1000.0f);

    const std::vector<float> offset = {10000.5f, 10001.5f, 10002.5f};
    EXPECT_FLOAT_EQ(*StdDev(offset.data(), offset.size()), 1.0f);
}

TEST(Stats, ExtremaReportTheFirstIndex) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> values = {1, 7, -3, 7, nan, -3, 2};
    EXPECT_EQ(MaxIndex(values.data(), values.size())->value, 7.0f);
    EXPECT_EQ(MaxIndex(values.data(), values.size())->index, 1u);
    EXPECT_EQ(MinIndex(values.data(), values.size())->value, -3.0f);
    EXPECT_EQ(MinIndex(values.data(), values.size())->index, 2u);
    EXPECT_EQ(*Max(values.data(), values.size()), 7.0f);
    EXPECT_EQ(*Min(values.data(), values.size()), -3.0f);
    const std::vector<double> wide = {0.5, -0.25, 3};
    EXPECT_EQ(*Min(wide.data(), wide.size()), -0.25);
}

}  // namespace
}  // namespace SigKit
