/*
 * Checks the split from two sides: sines inside and outside the band show what an element's change
 * reaches, and noise through an element of gain 1 shows that nothing else is altered. In both
 * tests the element latency given to the split equals the delay used in the render, because Rejoin
 * subtracts a band delayed by exactly that much.
 */
#include "dsp/framework/rendering/crossover_region_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/framework/rendering/region_split_test_support.h"

namespace DSP {
namespace {

using Testing::Channels;
using Testing::kRate;
using Testing::RenderThroughSplit;
using Testing::Sine;
using Testing::StereoNoise;

TEST(CrossoverRegionSplit, KeepsTheSourceOutsideTheBand) {
    struct Case {
        const char* name;
        float gain;
        std::uint32_t delay;
        float insideGain;  // what becomes of a sine inside the band; outside it always passes unchanged
    };
    // In each row insideGain equals gain, since the 3000 Hz sine lies well within the 1000 to 6000
    // Hz band. With gain 0 the change is minus the band, which cancels that sine in the source.
    const Case kCases[] = {
        {"pass-through", 1.0f, 0, 1.0f},
        {"pass-through with latency", 1.0f, 37, 1.0f},
        {"silencing", 0.0f, 0, 0.0f},
        {"half gain with latency", 0.5f, 100, 0.5f},  // a misaligned change would comb-filter the band
    };
    constexpr std::size_t kLength = 20000;
    const std::vector<float> inside = Sine(3000.0f, kLength);
    const std::vector<float> below = Sine(300.0f, kLength);
    const std::vector<float> above = Sine(12000.0f, kLength);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<float> source(kLength);
        for (std::size_t i = 0; i < kLength; ++i)
            source[i] = inside[i] + below[i] + above[i];
        CrossoverRegionSplit split({1, kRate, 256, c.delay, 1024, 1000.0f, 6000.0f});
        EXPECT_EQ(split.GetLatency(), 1022u);  // two crossovers of 1024 taps
        // The comparison leaves out 2048 frames, two filter lengths, at both ends.
        const std::vector<float> output = RenderThroughSplit(split, source, c.gain, c.delay, 256);
        // Past the filters' onset the sines have settled.
        for (std::size_t i = 2048; i < kLength - 2048; ++i)
            ASSERT_NEAR(output[i], c.insideGain * inside[i] + below[i] + above[i], 2e-3) << i;
    }
}

// At gain 1 the element returns the delayed band itself, so the change is zero and the second
// crossover has no onset to settle. That is why no frames are skipped here and the tolerance can
// be far tighter than above.
TEST(CrossoverRegionSplit, IsTransparentForAnElementThatChangesNothing) {
    const Channels sources = StereoNoise(10000);
    CrossoverRegionSplit split({2, kRate, 128, 20, 512, 200.0f, 2000.0f});
    const Channels outputs = RenderThroughSplit(split, sources, 1.0f, 20, 128);
    for (std::size_t c = 0; c < sources.size(); ++c)
        for (std::size_t i = 0; i < sources[c].size(); ++i)
            ASSERT_NEAR(outputs[c][i], sources[c][i], 1e-6) << c << ":" << i;  // from the very first frame
}

}  // namespace
}  // namespace DSP
