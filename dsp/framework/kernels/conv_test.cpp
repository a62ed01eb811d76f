/*
 * Checks the overlap-save convolver against a direct time-domain sum, along with the sizes it
 * derives and the arguments it refuses. Each test loads filters through SetFilter, which fixes the
 * FFT size, and the two that process audio then call Reset for the channel count before Process.
 * Test signals come from seeded noise, so a failure repeats with the same numbers.
 */
#include "dsp/framework/kernels/conv.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/framework/kernels/convolution_test_support.h"

namespace DSP {
namespace {

using Testing::CallSizes;

TEST(Conv, SizesFollowTheFilterLength) {
    struct Case {
        std::uint32_t length, fftSize, hop;
    };
    // A length of 5 needs at least 2·5 − 1 = 9 points, so the FFT takes 16 and the hop is 16 − 5 +
    // 1 = 12; a length of 1 shows the floor of 8.
    constexpr Case kCases[] = {{1, 8, 8}, {3, 8, 6}, {5, 16, 12}, {1000, 2048, 1049}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.length);
        Conv<float> conv;
        const std::vector<float> taps(c.length, 1.0f);
        ASSERT_TRUE(conv.SetFilter(0, taps.data(), 1, c.length));
        EXPECT_EQ(conv.GetFftSize(), c.fftSize);
        EXPECT_EQ(conv.GetHop(), c.hop);
    }
}

TEST(Conv, RejectsFiltersOutsideTheSet) {
    Conv<float> conv;
    const float tap = 1.0f;
    EXPECT_FALSE(conv.SetFilter(2, &tap, 2, 1));
    EXPECT_FALSE(conv.SetFilter(0, &tap, 1, 0));
    EXPECT_FALSE(conv.SetFilter(0, nullptr, 1, 1));
    // Still 0, since a refused call must leave the sizes as they were.
    EXPECT_EQ(conv.GetFftSize(), 0u);
}

// Every channel with every filter, against direct convolution, whatever the call sizes: short last hops
// must keep the input history, not the zero padding behind it.
TEST(Conv, MatchesDirectConvolutionForAnyCallSizes) {
    // At 257 taps the FFT has 1024 points and the hop is 768, so the single call of 1500 frames
    // also crosses a hop boundary.
    constexpr std::uint32_t kChannels = 2, kFrames = 1500;
    for (const std::uint32_t length : {1u, 3u, 64u, 257u}) {
        for (const CallSizes pattern :
             {CallSizes::Ones, CallSizes::Odd, CallSizes::Random, CallSizes::Whole}) {
            SCOPED_TRACE(testing::Message()
                         << "length " << length << " pattern " << static_cast<int>(pattern));
            const std::vector<float> filters[2] = {Testing::Noise(length, 1), Testing::Noise(length, 2)};
            Conv<float> conv;
            ASSERT_TRUE(conv.SetFilter(0, filters[0].data(), 2, length));
            ASSERT_TRUE(conv.SetFilter(1, filters[1].data(), 2, length));
            conv.Reset(kChannels);
            const std::vector<float> input[kChannels] = {Testing::Noise(kFrames, 3),
                                                         Testing::Noise(kFrames, 4)};
            std::vector<float> output[4];
            for (auto& o : output)
                o.assign(kFrames, 0.0f);
            std::uint32_t done = 0;
            for (const std::uint32_t n : Testing::SplitCalls(kFrames, pattern)) {
                const float* in[kChannels] = {input[0].data() + done, input[1].data() + done};
                // Only the inputs are advanced by hand; the outputs stay at their start because
                // Process adds `done` to them.
                float* out[4] = {output[0].data(), output[1].data(), output[2].data(), output[3].data()};
                conv.Process(in, n, out, done);
                done += n;
            }
            for (std::uint32_t f = 0; f < 2; ++f) {
                for (std::uint32_t c = 0; c < kChannels; ++c) {
                    const auto expected = Testing::DirectConvolution(input[c], filters[f]);
                    for (std::uint32_t i = 0; i < kFrames; ++i)
                        ASSERT_NEAR(output[f * kChannels + c][i], expected[i], 2e-4)
                            << f << " " << c << " " << i;
                }
            }
        }
    }
}

// After a new length the filters given earlier are transformed again at the new FFT size.
TEST(Conv, NewLengthKeepsEveryFilterConsistent) {
    Conv<float> conv;
    const std::vector<float> shortTaps = {1.0f, 0.5f};
    const std::vector<float> longTaps = Testing::Noise(40, 7);
    ASSERT_TRUE(conv.SetFilter(0, shortTaps.data(), 2, 2));
    // The length goes from 2 to 40, which moves the FFT from 8 points to 128, so a spectrum made
    // for the old size no longer fits.
    ASSERT_TRUE(conv.SetFilter(1, longTaps.data(), 2, 40));
    conv.Reset(1);
    const std::vector<float> input = Testing::Noise(300, 8);
    std::vector<float> out0(300), out1(300);
    const float* in[1] = {input.data()};
    float* out[2] = {out0.data(), out1.data()};
    conv.Process(in, 300, out, 0);
    std::vector<float> padded(shortTaps);
    // Filter 0 now counts as 40 taps; the added zeros leave its convolution unchanged.
    padded.resize(40, 0.0f);
    const auto expected = Testing::DirectConvolution(input, padded);
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(out0[i], expected[i], 1e-4) << i;
}

}  // namespace
}  // namespace DSP
