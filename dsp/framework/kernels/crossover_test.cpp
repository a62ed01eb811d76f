/*
 * Exercises the crossover from outside: the bands must add up to the delayed input, sines must
 * land in the right band, and processing must not allocate. The parameterised tests run once per
 * band convolver, with a fixture that prepares one channel and configures 4096 taps; the others
 * build their own crossover with the default convolver. RunBands feeds ProcessInto block by block,
 * while the tests of long, in-place and unconfigured calls use Process directly.
 */
#include "dsp/framework/kernels/crossover.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/framework/kernels/convolution_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr std::uint32_t kLength = 4096;
constexpr float kSplit[] = {200.0f, 2000.0f};

struct Bands {
    std::vector<float> band[3];
};

/// One channel through a crossover in calls of `block` frames, bands collected separately.
Bands RunBands(Crossover& crossover, const std::vector<float>& input, unsigned block) {
    Bands out;
    for (auto& b : out.band)
        b.assign(input.size(), 0.0f);
    // The input pointer moves with `done` while the outputs stay put and get it as an offset.
    // 12000 samples in blocks of 256 end with a call of 224.
    for (unsigned done = 0; done < input.size(); done += block) {
        const unsigned n = std::min<unsigned>(block, static_cast<unsigned>(input.size()) - done);
        const float* in[1] = {input.data() + done};
        float* b0[1] = {out.band[0].data()};
        float* b1[1] = {out.band[1].data()};
        float* b2[1] = {out.band[2].data()};
        crossover.ProcessInto(in, n, {b0, b1, b2}, done);
    }
    return out;
}

// Unit amplitude, so over many periods the RMS is √0.5, about 0.707, the level the band tests
// expect of a passed sine.
std::vector<float> Sine(double hz, std::size_t count) {
    std::vector<float> s(count);
    for (std::size_t i = 0; i < count; ++i)
        s[i] = static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / kRate));
    return s;
}

double Rms(const std::vector<float>& s, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < s.size(); ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(s.size() - from));
}

class CrossoverTest : public testing::TestWithParam<Crossover::BandConvolver> {
protected:
    // The convolver kind is set first because Configure builds the convolvers, and Prepare comes
    // before it so that they are built once, for one channel and 256 frames.
    void SetUp() override {
        crossover.SetBandConvolver(GetParam());
        crossover.Prepare(1, 48000, 256);
        ASSERT_TRUE(crossover.Configure(kLength, kSplit, kRate, 1.0f, 15.0));
    }
    Crossover crossover;
};

TEST_P(CrossoverTest, BandsSumToTheDelayedInput) {
    EXPECT_EQ(crossover.GetLatency(), 2047);
    const std::vector<float> input = DSP::Testing::Noise(12000, 1);
    const Bands out = RunBands(crossover, input, 256);
    // The delay line starts as zeros, so the first 2047 sums are silence; the tolerance allows for
    // rounding, as band 2 is a float difference.
    for (std::size_t i = 0; i < input.size(); ++i) {
        const float expected = i < 2047 ? 0.0f : input[i - 2047];
        ASSERT_NEAR(out.band[0][i] + out.band[1][i] + out.band[2][i], expected, 1e-5) << i;
    }
}

TEST_P(CrossoverTest, SinesLandInTheirBands) {
    struct Case {
        double hz;
        int band;
    };
    // Each sine lies at least an octave from the splits at 200 and 2000 Hz, well outside the
    // narrow transitions that a sharpness of 1 leaves.
    constexpr Case kCases[] = {{100.0, 0}, {1000.0, 1}, {8000.0, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.hz);
        crossover.Reset();
        const Bands out = RunBands(crossover, Sine(c.hz, 16384), 256);
        for (int b = 0; b < 3; ++b) {
            const double rms = Rms(out.band[b], kLength);  // once the filters are full
            if (b == c.band)
                EXPECT_NEAR(rms, std::sqrt(0.5), 0.01) << b;
            else
                EXPECT_LT(rms, 1e-3) << b;
        }
    }
}

// Calls of odd sizes, shorter than the prepared block, must not make any convolver prepare again.
TEST_P(CrossoverTest, OddCallsAllocateNothing) {
    const std::vector<float> input = DSP::Testing::Noise(3000, 7);
    std::vector<float> band[3] = {std::vector<float>(3000), std::vector<float>(3000),
                                  std::vector<float>(3000)};
    float* b0[1] = {band[0].data()};
    float* b1[1] = {band[1].data()};
    float* b2[1] = {band[2].data()};
    // The vectors exist by now, so the count covers the crossover's calls alone.
    DSP::Testing::StartCountingAllocations();
    // 38 calls of 77 frames and one of 74, neither a divisor of the 256-frame block the convolvers
    // were prepared for.
    for (unsigned done = 0; done < input.size(); done += 77) {
        const float* in[1] = {input.data() + done};
        crossover.ProcessInto(in, std::min<unsigned>(77, 3000 - done), {b0, b1, b2}, done);
    }
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    for (std::size_t i = 2047; i < input.size(); ++i)
        ASSERT_NEAR(band[0][i] + band[1][i] + band[2][i], input[i - 2047], 1e-5) << i;
}

INSTANTIATE_TEST_SUITE_P(Convolvers, CrossoverTest,
                         testing::Values(Crossover::BandConvolver::PartConvNoLock,
                                         Crossover::BandConvolver::PartConv, Crossover::BandConvolver::Conv));

TEST(Crossover, FrequencyLimitsOpenTheOuterBands) {
    struct Case {
        const char* name;
        float f0, f1;
        double hz;
        int silentBand;   // carries nothing
        int passingBand;  // carries the sine
    };
    // Rows one and two both end at the 0.001 Hz floor, so 30 Hz falls to band 1. In the third,
    // 24000 Hz is half of 48000, so band 1 stays open to the top bin and the remainder in band 2
    // nearly cancels.
    constexpr Case kCases[] = {
        {"lower limit 0 leaves band 0 silent", 0.0f, 2000.0f, 30.0, 0, 1},
        {"lower limit below 0.001", 0.0005f, 2000.0f, 30.0, 0, 1},
        {"upper limit at Nyquist passes band 1 to the top", 200.0f, 24000.0f, 20000.0, 2, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Crossover crossover;
        crossover.Prepare(1, 48000, 512);
        const float split[] = {c.f0, c.f1};
        ASSERT_TRUE(crossover.Configure(kLength, split, kRate, 1.0f, 15.0));
        const Bands out = RunBands(crossover, Sine(c.hz, 16384), 512);
        EXPECT_LT(Rms(out.band[c.silentBand], kLength), 1e-3);
        EXPECT_NEAR(Rms(out.band[c.passingBand], kLength), std::sqrt(0.5), 0.01);
    }
}

TEST(Crossover, RejectsBadSettingsAndCopiesUnconfigured) {
    Crossover crossover;
    crossover.Prepare(1, 48000, 64);
    const float split[] = {200.0f, 2000.0f};
    const float one[] = {200.0f};
    const float bad[] = {200.0f, NAN};
    // Every call breaks a single rule: one past the maximum length, one below the minimum, a
    // single frequency, a NaN, a rate of 0.
    EXPECT_FALSE(crossover.Configure(1'000'001, split, kRate, 1.0f, 15.0));
    EXPECT_FALSE(crossover.Configure(1, split, kRate, 1.0f, 15.0));
    EXPECT_FALSE(crossover.Configure(1024, one, kRate, 1.0f, 15.0));
    EXPECT_FALSE(crossover.Configure(1024, bad, kRate, 1.0f, 15.0));
    EXPECT_FALSE(crossover.Configure(1024, split, 0.0f, 1.0f, 15.0));
    EXPECT_EQ(crossover.GetBandCount(), 1);
    EXPECT_EQ(crossover.GetLatency(), 0);
    std::vector<float> input = DSP::Testing::Noise(100, 2), output(100);
    float* in[1] = {input.data()};
    float* out[1] = {output.data()};
    // 100 frames exceed the prepared 64, yet the unconfigured path copies them in one go, bit for
    // bit.
    crossover.Process(in, 100, out);
    EXPECT_EQ(output, input);
}

// A length the designer cannot transform keeps silent bands; the last carries the delayed input.
TEST(Crossover, UndesignableLengthLeavesOnlyTheLastBand) {
    Crossover crossover;
    crossover.Prepare(1, 48000, 64);
    // Configure still returns true: 1000 is in range and only the design step fails, leaving zero
    // taps.
    ASSERT_TRUE(crossover.Configure(1000, kSplit, kRate, 1.0f, 15.0));
    EXPECT_EQ(crossover.GetLatency(), 499);
    const std::vector<float> input = DSP::Testing::Noise(2000, 3);
    const Bands out = RunBands(crossover, input, 64);
    for (std::size_t i = 0; i < input.size(); ++i) {
        ASSERT_EQ(out.band[0][i], 0.0f) << i;
        // Exact equality holds because band 2 subtracts two zeros from the delayed sample.
        ASSERT_EQ(out.band[2][i], i < 499 ? 0.0f : input[i - 499]) << i;
    }
}

TEST(Crossover, InPlaceAndLongCallsMatchSeparateBlocks) {
    Crossover crossover;
    crossover.Prepare(2, 48000, 128);
    ASSERT_TRUE(crossover.Configure(1024, kSplit, kRate, 0.5f, 15.0));
    constexpr unsigned kFrames = 1000;  // longer than the prepared block: split, never re-prepared
    const std::vector<float> input[2] = {DSP::Testing::Noise(kFrames, 4), DSP::Testing::Noise(kFrames, 5)};
    std::vector<float> separate[2] = {std::vector<float>(3 * kFrames), std::vector<float>(3 * kFrames)};
    // The casts only satisfy the signature: with separate outputs, Process does not write to its
    // inputs.
    float* in[2] = {const_cast<float*>(input[0].data()), const_cast<float*>(input[1].data())};
    float* out[2] = {separate[0].data(), separate[1].data()};
    DSP::Testing::StartCountingAllocations();
    crossover.Process(in, kFrames, out);
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    EXPECT_EQ(crossover.GetMaxBlockSize(), 128);

    // Clears the first run's history, so both runs start alike and can be compared exactly.
    crossover.Reset();
    std::vector<float> inPlace[2] = {input[0], input[1]};
    for (auto& channel : inPlace)
        channel.resize(3 * kFrames);
    float* both[2] = {inPlace[0].data(), inPlace[1].data()};
    crossover.Process(both, kFrames, nullptr);
    EXPECT_EQ(inPlace[0], separate[0]);
    EXPECT_EQ(inPlace[1], separate[1]);

    // The same signal in blocks of the prepared size, band by band.
    Crossover reference;
    // One channel is enough: it gets channel 1's signal, and the 1000 frames break into the same
    // pieces, seven of 128 and one of 104, so even rounding agrees.
    reference.Prepare(1, 48000, 128);
    ASSERT_TRUE(reference.Configure(1024, kSplit, kRate, 0.5f, 15.0));
    const Bands blocks = RunBands(reference, input[1], 128);
    for (int b = 0; b < 3; ++b)
        for (unsigned i = 0; i < kFrames; ++i)
            ASSERT_EQ(separate[1][b * kFrames + i], blocks.band[b][i]) << b << " " << i;
}

TEST(Crossover, PrepareForMoreChannelsConfiguresAgain) {
    Crossover crossover;
    crossover.Prepare(1, 48000, 64);
    ASSERT_TRUE(crossover.Configure(1024, kSplit, kRate, 1.0f, 15.0));
    // Only the channel count changes, which makes Prepare build again from the stored settings.
    crossover.Prepare(2, 48000, 64);
    const std::vector<float> input = DSP::Testing::Noise(2000, 6);
    std::vector<float> out0(6000), out1(6000);
    // Both channels read the same samples, so a second channel missing its filters or delay line
    // would show as a difference.
    float* in[2] = {const_cast<float*>(input.data()), const_cast<float*>(input.data())};
    float* out[2] = {out0.data(), out1.data()};
    crossover.Process(in, 2000, out);
    EXPECT_EQ(out0, out1);
}

}  // namespace
