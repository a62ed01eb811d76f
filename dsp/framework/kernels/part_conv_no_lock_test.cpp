/*
 * Feeds noise through the convolver and compares every output sample with a direct time-domain
 * convolution of the same input, within a small tolerance. The comparison tests follow one order
 * of calls: set the length, Plan, load the response, then Process, because loading writes into
 * stores that Plan has sized. The other tests check the unit impulse a new object starts with, the
 * partition layout, and that Reset and in-place use leave the result unchanged.
 */
#include "dsp/framework/kernels/part_conv_no_lock.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/framework/kernels/convolution_test_support.h"

namespace DSP {
namespace {

using Testing::CallSizes;

TEST(PartConvNoLock, FreshConvolverPassesInputThrough) {
    PartConvNoLock conv(1000, 1, 4, 6);
    const std::vector<float> input = Testing::Noise(500, 1);
    // The 9.0 fill makes a sample that Process leaves unwritten fail the comparison. 500 frames
    // are 31 segments of 16 plus 4, so the call also ends inside a segment.
    std::vector<float> output(500, 9.0f);
    const float* in[1] = {input.data()};
    float* out[1] = {output.data()};
    conv.Process(500, in, out);
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(output[i], input[i], 1e-6) << i;
}

TEST(PartConvNoLock, PartitionsDoubleUpToTheLargestSize) {
    struct Case {
        const char* name;
        std::uint32_t length, minOrder, maxOrder;
        std::vector<std::uint32_t> sizes;
    };
    // The sizes must add up to at least the length. For 200 taps, 16 + 16 + 32 + 64 + 64 covers
    // only 192, so a third 64 follows. The first size comes twice so that no later partition
    // starts before its own size: 32 starts at tap 32 and 64 at tap 64, which lets its input
    // segment complete in time.
    const Case kCases[] = {
        {"shorter than s0", 15, 4, 6, {16}},
        {"exactly s0", 16, 4, 6, {16}},
        {"one past s0", 17, 4, 6, {16, 16}},
        {"doubling then repeated", 200, 4, 6, {16, 16, 32, 64, 64, 64}},
        {"equal orders", 100, 5, 5, {32, 32, 32, 32}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PartConvNoLock conv(c.length, 1, c.minOrder, c.maxOrder);
        conv.SetImpulseResponseLength(c.length);
        conv.Plan();
        EXPECT_EQ(conv.GetPartitionSizes(), c.sizes);
    }
}

struct ConvolutionCase {
    const char* name;
    std::uint32_t length, minOrder, maxOrder;
};

// s0 = 16 and M = 64 unless the orders are equal (the crossover's setting: every partition of size M).
constexpr ConvolutionCase kConvolutionCases[] = {
    {"one tap", 1, 4, 6},
    {"s0 - 1", 15, 4, 6},
    {"s0", 16, 4, 6},
    {"s0 + 1", 17, 4, 6},
    {"many M partitions", 700, 4, 6},
    {"equal orders, many partitions", 500, 5, 5},
};

TEST(PartConvNoLock, MatchesDirectConvolutionForAnyCallSizes) {
    constexpr std::uint32_t kChannels = 2, kFrames = 2000;
    for (const auto& c : kConvolutionCases) {
        for (const CallSizes pattern :
             {CallSizes::Ones, CallSizes::Odd, CallSizes::Random, CallSizes::Whole}) {
            SCOPED_TRACE(testing::Message() << c.name << " pattern " << static_cast<int>(pattern));
            // Scaling by 1/sqrt(length) keeps the response's energy roughly equal for all lengths,
            // so one absolute tolerance suits them all.
            const std::vector<float> ir = Testing::Noise(c.length, 5, 1.0f / std::sqrt(float(c.length)));
            PartConvNoLock conv(c.length, kChannels, c.minOrder, c.maxOrder);
            conv.SetImpulseResponseLength(c.length);
            conv.Plan();
            conv.LoadImpulseResponse(c.length, ir.data());
            conv.Reset();
            const std::vector<float> input[kChannels] = {Testing::Noise(kFrames, 3),
                                                         Testing::Noise(kFrames, 4)};
            std::vector<float> output[kChannels] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
            std::uint32_t done = 0;
            // Both pointers advance by the frames already done, so the calls form one continuous
            // stream and history must carry over from call to call.
            for (const std::uint32_t n : Testing::SplitCalls(kFrames, pattern)) {
                const float* in[kChannels] = {input[0].data() + done, input[1].data() + done};
                float* out[kChannels] = {output[0].data() + done, output[1].data() + done};
                conv.Process(n, in, out);
                done += n;
            }
            for (std::uint32_t ch = 0; ch < kChannels; ++ch) {
                const auto expected = Testing::DirectConvolution(input[ch], ir);
                for (std::uint32_t i = 0; i < kFrames; ++i)
                    ASSERT_NEAR(output[ch][i], expected[i], 2e-4) << ch << " " << i;
            }
        }
    }
}

TEST(PartConvNoLock, InPlaceMatchesSeparateOutputAndResetForgetsThePast) {
    const std::vector<float> ir = Testing::Noise(300, 6, 0.1f);
    PartConvNoLock conv(300, 1, 4, 6);
    conv.SetImpulseResponseLength(300);
    conv.Plan();
    conv.LoadImpulseResponse(300, ir.data());
    const std::vector<float> input = Testing::Noise(1000, 7);
    std::vector<float> separate(1000), inPlace(input);
    const float* in[1] = {input.data()};
    float* out[1] = {separate.data()};
    conv.Process(1000, in, out);
    conv.Reset();
    float* both[1] = {inPlace.data()};
    conv.Process(1000, both, both);
    // Exact equality is fair because both runs do the same arithmetic in one call of 1000 frames.
    // Anything Reset left behind would leak the first run's tail, up to 299 samples, into the
    // second.
    EXPECT_EQ(inPlace, separate);
}

}  // namespace
}  // namespace DSP
