/*
 * Checks the filterbank through its public calls: spectra passed straight from analysis to
 * synthesis must return the input delayed by the overlap, the windows must keep their scaling and
 * shape, the bin edges must follow from the sample rate, and bad sizes or partial hops must be
 * refused. Each test builds its own bank, and sets the settings before Configure where channels or
 * a sample rate matter. The two noise channels differ, so mixed-up channels would fail the
 * comparison.
 */
#include "dsp/framework/kernels/oversampled_filterbank.h"

#include <vector>

#include <gtest/gtest.h>

#include "dsp/framework/kernels/convolution_test_support.h"

namespace DSP {
namespace {

// The block is both the prepared size and the frames per call. It must be a multiple of the hop,
// or Analyze refuses it, and must divide the 4096 test frames, or the last call would run past the
// buffers.
struct ReconstructionCase {
    const char* name;
    std::uint32_t fftSize, hop;
    int windowType;
    std::uint32_t block;
};

// In turn, a call carries 2, 1, 32, 4 and 2 hops.
constexpr ReconstructionCase kReconstructionCases[] = {
    {"Hann, R = N/8", 256, 32, OversampledFilterbank::kHann, 64},
    {"Hann, one hop per call", 512, 64, OversampledFilterbank::kHann, 64},
    {"Hann, calls longer than N", 128, 16, OversampledFilterbank::kHann, 512},
    {"Blackman, R = N/8", 256, 32, OversampledFilterbank::kBlackman, 128},
    {"KBD, R = N/2", 256, 128, 4, 256},
};

TEST(OversampledFilterbank, AnalysisThenSynthesisDelaysByTheOverlap) {
    for (const auto& c : kReconstructionCases) {
        SCOPED_TRACE(c.name);
        OversampledFilterbank bank;
        bank.SetSettings({static_cast<int>(c.block), 2, 48000.0f});
        ASSERT_TRUE(bank.Configure(c.fftSize, c.hop, c.windowType));
        bank.Reset();
        EXPECT_EQ(bank.GetLatency(), c.fftSize - c.hop);
        constexpr std::uint32_t kFrames = 4096;
        const std::vector<float> input[2] = {Testing::Noise(kFrames, 1), Testing::Noise(kFrames, 2)};
        std::vector<float> output[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
        // One packed spectrum per hop of the call: N = 256, R = 32 and 64 frames need 2 · 258 =
        // 516 floats.
        const std::size_t spectrumFloats = (c.block / c.hop) * (c.fftSize + 2);
        std::vector<float> spectra[2] = {std::vector<float>(spectrumFloats),
                                         std::vector<float>(spectrumFloats)};
        for (std::uint32_t done = 0; done < kFrames; done += c.block) {
            const float* in[2] = {input[0].data() + done, input[1].data() + done};
            float* out[2] = {output[0].data() + done, output[1].data() + done};
            float* spectrum[2] = {spectra[0].data(), spectra[1].data()};
            ASSERT_TRUE(bank.Analyze(in, c.block, spectrum));
            ASSERT_TRUE(bank.Synthesize(out, c.block, spectrum));
        }
        // With N = 256 and R = 32, outputs 0 to 223 must be silent and output 224 must equal input
        // 0.
        const std::uint32_t delay = c.fftSize - c.hop;
        for (int ch = 0; ch < 2; ++ch)
            for (std::uint32_t i = 0; i < kFrames; ++i)
                ASSERT_NEAR(output[ch][i], i < delay ? 0.0f : input[ch][i - delay], 1e-5) << ch << " " << i;
    }
}

// Squares of samples half a window apart must sum to 1. No settings are given, since the windows
// depend on Configure's arguments alone.
TEST(OversampledFilterbank, KaiserBesselDerivedWindowIsPowerComplementary) {
    OversampledFilterbank bank;
    ASSERT_TRUE(bank.Configure(64, 32, 4));
    const auto w = bank.GetAnalysisWindow();
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_NEAR(w[i] * w[i] + w[i + 32] * w[i + 32], 1.0f, 1e-6) << i;
}

// Type −3 reaches the pair used for the other negative types; 0 and 4 are Kaiser-Bessel-derived.
TEST(OversampledFilterbank, WindowProductsSumToTheHop) {
    for (const int type : {OversampledFilterbank::kHann, OversampledFilterbank::kBlackman, -3, 0, 4}) {
        SCOPED_TRACE(type);
        OversampledFilterbank bank;
        ASSERT_TRUE(bank.Configure(256, 32, type));
        double sum = 0.0;
        for (std::size_t i = 0; i < 256; ++i)
            sum += double(bank.GetAnalysisWindow()[i]) * bank.GetSynthesisWindow()[i];
        EXPECT_NEAR(sum, 32.0, 1e-3);
    }
}

// Bins are 48000 / 8 = 6000 Hz apart, so bin 1 spans 3000 to 9000 Hz, while bins 0 and 4 are cut
// at 0 and 24000 Hz.
TEST(OversampledFilterbank, BinEdges) {
    OversampledFilterbank bank;
    bank.SetSettings({64, 1, 48000.0f});
    ASSERT_TRUE(bank.Configure(8, 1, OversampledFilterbank::kHann));
    const std::vector<float> lower(bank.GetLowerBinEdges().begin(), bank.GetLowerBinEdges().end());
    const std::vector<float> upper(bank.GetUpperBinEdges().begin(), bank.GetUpperBinEdges().end());
    EXPECT_EQ(lower, (std::vector<float>{0, 3000, 9000, 15000, 21000}));
    EXPECT_EQ(upper, (std::vector<float>{3000, 9000, 15000, 21000, 24000}));
}

TEST(OversampledFilterbank, RefusesBadSizesAndPartialHops) {
    OversampledFilterbank bank;
    EXPECT_FALSE(bank.Configure(100, 10, OversampledFilterbank::kHann));
    EXPECT_FALSE(bank.Configure(64, 0, OversampledFilterbank::kHann));
    EXPECT_FALSE(bank.Configure(64, 65, OversampledFilterbank::kHann));
    // Null channel pointers suffice because a refused call must return before it touches any
    // samples.
    const float* in[1] = {nullptr};
    float* spectra[1] = {nullptr};
    EXPECT_FALSE(bank.Analyze(in, 8, spectra));  // not configured
    bank.SetSettings({64, 1, 48000.0f});
    ASSERT_TRUE(bank.Configure(64, 8, OversampledFilterbank::kHann));
    EXPECT_FALSE(bank.Analyze(in, 12, spectra));
    float* out[1] = {nullptr};
    EXPECT_FALSE(bank.Synthesize(out, 12, spectra));
}

}  // namespace
}  // namespace DSP
