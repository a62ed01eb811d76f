/*
 * Checks the spectra against values worked out by hand: result sizes, the window's shape and norm,
 * channel separation, signal energy and the square root. Each test prepares its own calculators,
 * and output vectors start at −1, a value no power or root can have, so an unwritten bin shows up.
 * Allocations are counted around a Calculate call as well.
 */
#include "dsp/engines/features/spectrum_features.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/features/features_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::FeatureExtraction {
namespace {

using Testing::Sine;

struct SizeCase {
    uint32_t channels, frameSize, expected;
};

TEST(PowerSpectrum, ResultSizeIsBinsPerChannel) {
    // 256 / 2 + 1 = 129 bins, doubled to 258 for two channels. Both calculators must agree,
    // because the magnitude is written bin for bin from the power.
    for (const auto& c : {SizeCase{1, 256, 129}, SizeCase{2, 256, 258}, SizeCase{1, 4096, 2049}}) {
        SCOPED_TRACE(c.frameSize * 10 + c.channels);
        PowerSpectrum power;
        MagnitudeSpectrum magnitude;
        power.Prepare(c.channels, 44100.0f, c.frameSize, c.frameSize);
        magnitude.Prepare(c.channels, 44100.0f, c.frameSize, c.frameSize);
        EXPECT_EQ(power.GetResultSize(), c.expected);
        EXPECT_EQ(magnitude.GetResultSize(), c.expected);
    }
}

TEST(PowerSpectrum, WindowIsAHalfSampleHannScaledToNormRootTwoOverN) {
    PowerSpectrum power;
    power.Prepare(1, 44100.0f, 256, 256);
    const auto& w = power.GetWindow();
    ASSERT_EQ(w.size(), 256u);
    // The start value 0.0 makes the sum accumulate in double instead of float.
    const double norm = std::sqrt(std::inner_product(w.begin(), w.end(), w.begin(), 0.0));
    EXPECT_NEAR(norm, std::sqrt(2.0 / 256.0), 1e-6);
    EXPECT_FLOAT_EQ(w[0], w[255]);  // symmetric about the half-sample centre
    EXPECT_FLOAT_EQ(w[127], w[128]);
    EXPECT_GT(w[0], 0.0f);  // half-sample offsets: no zero at the ends
}

// A sine on bin 10 of channel 1 and on bin 30 of channel 2 peaks in its own slice; silence gives zeros.
TEST(PowerSpectrum, EachChannelHasItsOwnSlice) {
    constexpr uint32_t kN = 256;
    constexpr float kRate = 25600.0f;  // 100 Hz per bin
    PowerSpectrum power;
    power.Prepare(2, kRate, kN, kN);
    const auto first = Sine(kN, kRate, 1000.0), second = Sine(kN, kRate, 3000.0);
    const float* channels[] = {first.data(), second.data()};
    std::vector<float> out(power.GetResultSize(), -1.0f);
    // Counting starts after Prepare and the vectors, which do allocate, so only Calculate is
    // measured.
    DSP::Testing::StartCountingAllocations();
    power.Calculate(channels, {}, {out.data(), out.size()});
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    // 1000 Hz at 100 Hz per bin is bin 10. The second slice starts at 129, so its peak is counted
    // from there.
    EXPECT_EQ(std::max_element(out.begin(), out.begin() + 129) - out.begin(), 10);
    EXPECT_EQ(std::max_element(out.begin() + 129, out.end()) - (out.begin() + 129), 30);
    // Parseval: Σ|X|² over the one-sided spectrum of a unit sine through this window is about 1/2 · N ·
    // ‖w‖²/2
    const double total = std::accumulate(out.begin(), out.begin() + 129, 0.0);
    // The full spectrum sums to N · 1/2 · ‖w‖² = 256 · 1/2 · 2/256 = 1, and one side holds half of
    // it.
    EXPECT_NEAR(total, 0.5, 0.02);

    const std::vector<float> silence(kN, 0.0f);
    const float* quiet[] = {silence.data(), silence.data()};
    power.Calculate(quiet, {}, {out.data(), out.size()});
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST(MagnitudeSpectrum, IsTheRootOfItsInput) {
    MagnitudeSpectrum magnitude;
    // A frame of 4 gives 4 / 2 + 1 = 3 bins, matching the three inputs, whose roots are exact in
    // float.
    magnitude.Prepare(1, 8000.0f, 4, 4);
    std::vector<float> power = {0.0f, 4.0f, 2.25f};
    std::vector<float> out(3, -1.0f);
    const FeatureView input{power.data(), power.size()};
    magnitude.Calculate(nullptr, {&input, 1}, {out.data(), out.size()});
    EXPECT_EQ(out, (std::vector<float>{0.0f, 2.0f, 1.5f}));
    ASSERT_EQ(magnitude.GetDependencies().size(), 1u);
    EXPECT_EQ(magnitude.GetDependencies()[0].type, std::type_index(typeid(PowerSpectrum)));
}

}  // namespace
}  // namespace DSP::FeatureExtraction
