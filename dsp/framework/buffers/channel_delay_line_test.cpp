#include "dsp/framework/buffers/channel_delay_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Ramp 1, 2, 3, ... so every output sample tells which input it came from.
std::vector<float> Ramp(size_t n, float first = 1.0f) {
    std::vector<float> samples(n);
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

std::vector<float> Delayed(DSP::ChannelDelayLine& line, const std::vector<float>& input) {
    std::vector<float> output(input.size());
    line.Process(input, output);
    return output;
}

// Calls of several sizes, so that reads and writes wrap at every offset, also with the read index just
// ahead of the write index (the longest delay).
TEST(ChannelDelayLine, DelaysByTheSetAmountFromTheFirstSampleWhileFresh) {
    for (uint32_t delay : {0u, 1u, 7u, 15u, 16u}) {
        for (const size_t callFrames : {1u, 5u, 16u, 40u}) {
            SCOPED_TRACE(testing::Message() << "delay " << delay << ", calls of " << callFrames);
            DSP::ChannelDelayLine line(16);
            ASSERT_TRUE(line.SetDelay(delay));
            const auto input = Ramp(40);
            std::vector<float> output(input.size());
            for (size_t start = 0; start < input.size(); start += callFrames) {
                const size_t frames = std::min(callFrames, input.size() - start);
                line.Process({input.data() + start, frames}, {output.data() + start, frames});
            }
            for (size_t i = 0; i < input.size(); ++i)
                EXPECT_EQ(output[i], i < delay ? 0.0f : input[i - delay]) << i;
            EXPECT_EQ(line.GetDelay(), delay);
        }
    }
}

TEST(ChannelDelayLine, RefusesADelayAboveItsCapacity) {
    DSP::ChannelDelayLine line(16);
    ASSERT_TRUE(line.SetDelay(5));
    EXPECT_FALSE(line.SetDelay(17));  // 17 would wrap onto the newest sample and read garbage as "delayed"
    EXPECT_EQ(line.GetDelay(), 5u);
}

TEST(ChannelDelayLine, FadesLinearlyToANewDelayOver128SamplesWhateverTheCallSizes) {
    // The stream routine asks for its latency before every call. Each request for the delay already being
    // faded in once restarted the fade from weight 0, so calls shorter than 128 samples never settled.
    for (const size_t callFrames : {1u, 17u, 64u, 127u, 128u, 1000u, 2000u}) {
        SCOPED_TRACE(callFrames);
        DSP::ChannelDelayLine line(300);
        ASSERT_TRUE(line.SetDelay(10));
        (void)Delayed(line, Ramp(400));  // no longer fresh
        ASSERT_TRUE(line.SetDelay(200));
        EXPECT_EQ(line.GetDelay(), 200u);  // the pending delay
        const auto input = Ramp(2000, 401.0f);
        std::vector<float> output(input.size());
        for (size_t start = 0; start < input.size(); start += callFrames) {
            const size_t frames = std::min(callFrames, input.size() - start);
            ASSERT_TRUE(line.SetDelay(200));
            line.Process({input.data() + start, frames}, {output.data() + start, frames});
        }
        for (size_t i = 0; i < 128; ++i) {
            // input n is n + 1, so the signal d samples back at absolute index t is t + 1 - d
            const float t = 400.0f + static_cast<float>(i) + 1.0f;
            const float w = static_cast<float>(i) / 128.0f;
            ASSERT_NEAR(output[i], (1.0f - w) * (t - 10.0f) + w * (t - 200.0f), 1e-3f) << i;
        }
        for (size_t i = 128; i < input.size(); ++i)
            ASSERT_EQ(output[i], input[i] - 200.0f) << i;
        EXPECT_EQ(line.GetDelay(), 200u);
    }
}

TEST(ChannelDelayLine, AskingForTheDelayInEffectStartsNoFade) {
    DSP::ChannelDelayLine line(64);
    ASSERT_TRUE(line.SetDelay(10));
    (void)Delayed(line, Ramp(100));
    ASSERT_TRUE(line.SetDelay(30));
    ASSERT_TRUE(line.SetDelay(10));  // withdrawn before any sample was faded
    const auto input = Ramp(50, 101.0f);
    const auto output = Delayed(line, input);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(output[i], input[i] - 10.0f) << i;
}

TEST(ChannelDelayLine, ResetClearsSamplesKeepsTheDelayAndMakesTheLineFresh) {
    DSP::ChannelDelayLine line(32);
    ASSERT_TRUE(line.SetDelay(4));
    (void)Delayed(line, Ramp(50));
    line.Reset();
    EXPECT_EQ(line.GetDelay(), 4u);
    ASSERT_TRUE(line.SetDelay(8));  // fresh again: applies at once, no fade
    const auto input = Ramp(20);
    const auto output = Delayed(line, input);
    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_EQ(output[i], i < 8 ? 0.0f : input[i - 8]);
}

}  // namespace
