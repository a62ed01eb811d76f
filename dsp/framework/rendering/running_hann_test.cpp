/*
 * Compares the recursive window with the same average summed directly from its weights, then
 * checks two cases whose answer is known: a constant input and a window of one sample.
 */
#include "dsp/framework/rendering/running_hann.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace DSP {
namespace {

// The weighted average written out, with the history before the first sample held at `initial`.
float DirectHann(const std::vector<float>& x, size_t t, uint32_t n, float initial) {
    const uint32_t length = 2 * n + 1;
    double sum = 0.0;
    for (uint32_t k = 0; k < length; ++k) {
        // Testing t >= k first keeps the unsigned index from wrapping before the start of x.
        const double sample = t >= k ? x[t - k] : initial;
        // For n = 1 the weights are 0.5, 2 and 0.5; they add up to the length 3, so the division
        // below gives unit gain.
        sum += (1.0 - std::cos(2.0 * std::numbers::pi * (k + 0.5) / length)) * sample;
    }
    return static_cast<float>(sum / length);
}

TEST(RunningHann, MatchesTheDirectHannAverage) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(5000);
    for (float& sample : x)
        sample = uniform(random);
    for (const uint32_t n : {1u, 2u, 7u, 64u}) {
        SCOPED_TRACE(n);
        RunningHann hann;
        hann.Init(n, 0.25f);
        for (size_t t = 0; t < x.size(); ++t)
            ASSERT_NEAR(hann.Process(x[t]), DirectHann(x, t, n, 0.25f), 2e-5) << "sample " << t;
        hann.Reset();
        EXPECT_NEAR(hann.Process(0.25f), 0.25f, 1e-6);  // the reset history is the initial value again
    }
}

TEST(RunningHann, PassesConstantsAndAWidthOfZeroThrough) {
    RunningHann constant;
    constant.Init(5, 3.0f);
    RunningHann identity;
    identity.Init(0, 0.0f);
    for (int i = 0; i < 100; ++i) {
        EXPECT_NEAR(constant.Process(3.0f), 3.0f, 1e-6);
        // These half-integers are exact in binary, so the running sum does not round and EXPECT_EQ
        // can be used.
        const float x = static_cast<float>(i) - 40.5f;
        EXPECT_EQ(identity.Process(x), x);
    }
}

}  // namespace
}  // namespace DSP
