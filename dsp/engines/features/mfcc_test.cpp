/*
 * Checks the filter bank through its weights and the coefficients through an independent
 * calculation. The first two tests call Prepare alone and read the rows back with GetBandWeights,
 * which shows where the triangles land for a given rate and configuration. The last two run
 * Calculate, on silence and then on a real PowerSpectrum, to check scaling, channel layout and the
 * absence of allocations.
 */
#include "dsp/engines/features/mfcc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/features/features_test_support.h"
#include "dsp/engines/features/spectrum_features.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::FeatureExtraction {
namespace {

// The bins of a band that carry a non-zero weight.
std::vector<uint32_t> NonZeroBins(const MFCC& mfcc, uint32_t band) {
    std::vector<uint32_t> bins;
    const auto weights = mfcc.GetBandWeights(band);
    for (uint32_t k = 0; k < weights.size(); ++k) {
        if (weights[k] != 0.0f) bins.push_back(k);
    }
    return bins;
}

TEST(MFCC, BandsAt44100And256) {
    MFCC mfcc;
    mfcc.Prepare(1, 44100.0f, 256, 256);
    // the lowest bands are narrower than a bin: a single weight of 1 each, three of them on bin 3
    constexpr uint32_t kSingleBins[] = {2, 3, 3, 3, 4, 4};
    for (uint32_t band = 0; band < 6; ++band) {
        SCOPED_TRACE(band);
        // Stops the test on a mismatch, so the weight lookup below does not index an empty span.
        ASSERT_EQ(NonZeroBins(mfcc, band), std::vector<uint32_t>{kSingleBins[band]});
        EXPECT_EQ(mfcc.GetBandWeights(band)[kSingleBins[band]], 1.0f);
    }
    // The top centre, about 7464 Hz, is bin 43.3 and snaps to 43. Its edges move along to about
    // bins 40.1 and 46.1, which leaves bins 41 to 46 inside.
    EXPECT_EQ(NonZeroBins(mfcc, 32), (std::vector<uint32_t>{41, 42, 43, 44, 45, 46}));
    constexpr float kTopWeights[] = {0.32f, 0.66f, 1.0f, 0.68f, 0.36f, 0.04f};
    for (uint32_t k = 0; k < 6; ++k)
        EXPECT_NEAR(mfcc.GetBandWeights(32)[41 + k], kTopWeights[k], 0.01f) << "bin " << 41 + k;
}

TEST(MFCC, MelRangeFollowsRateAndConfiguration) {
    {
        SCOPED_TRACE("8 kHz: the top edge becomes 4000 Hz, the bottom stays 300 Hz");
        MFCC mfcc;
        mfcc.Prepare(1, 8000.0f, 256, 256);             // 31.25 Hz per bin
        // The centre snaps from bin 121.3 to 121 and pulls the right edge from 128 to about 127.7,
        // so the last weighted bin is 127.
        EXPECT_GE(NonZeroBins(mfcc, 32).back(), 126u);  // the top triangle ends at 4000 Hz, bin 128
        EXPECT_LE(NonZeroBins(mfcc, 32).back(), 128u);
        EXPECT_GE(NonZeroBins(mfcc, 0).front(), 9u);
        EXPECT_LE(NonZeroBins(mfcc, 0).back(), 12u);
    }
    {
        SCOPED_TRACE("lowest above 0.9 × highest: the bottom is 0.9 × highest");
        MFCC mfcc(MFCC::Config{12, 33, 9000.0f, 8000.0f});
        mfcc.Prepare(1, 44100.0f, 256, 256);  // 7200 Hz is bin 41.8
        EXPECT_EQ(NonZeroBins(mfcc, 0).front(), 42u);
    }
}

TEST(MFCC, SilenceGivesZeroCoefficientsAndSizesFollowChannels) {
    MFCC mfcc;
    mfcc.Prepare(2, 44100.0f, 256, 256);
    EXPECT_EQ(mfcc.GetResultSize(), 24u);
    // Two channels of 129 bins go in. The output starts at -1 so that a coefficient left unwritten
    // would fail the check.
    std::vector<float> power(258, 0.0f), out(24, -1.0f);
    const FeatureView input{power.data(), power.size()};
    DSP::Testing::StartCountingAllocations();
    mfcc.Calculate(nullptr, {&input, 1}, {out.data(), out.size()});
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    // Silence gives every band the same log energy, and the cosine transform of a constant is zero
    // at coefficients 1 to 12.
    for (const float c : out)
        EXPECT_NEAR(c, 0.0f, 1e-3f);

    MFCC mono;
    mono.Prepare(1, 44100.0f, 256, 256);
    EXPECT_EQ(mono.GetResultSize(), 12u);
}

// Coefficient k is the type-I cosine transform of the band log energies at k: check one channel against
// the direct sum for a tone, and that the second channel's slice is its own.
TEST(MFCC, CoefficientsAreTheCosineTransformOfLogBandEnergies) {
    constexpr uint32_t kN = 256;
    PowerSpectrum power;
    MFCC mfcc;
    power.Prepare(2, 44100.0f, kN, kN);
    mfcc.Prepare(2, 44100.0f, kN, kN);
    const auto tone = Testing::Sine(kN, 44100.0, 1500.0);
    const std::vector<float> silence(kN, 0.0f);
    // The tone goes in the second channel, so a wrong stride would read silence or mix the two
    // slices.
    const float* channels[] = {silence.data(), tone.data()};
    std::vector<float> spectrum(power.GetResultSize()), out(mfcc.GetResultSize());
    power.Calculate(channels, {}, {spectrum.data(), spectrum.size()});
    const FeatureView input{spectrum.data(), spectrum.size()};
    mfcc.Calculate(nullptr, {&input, 1}, {out.data(), out.size()});

    std::vector<double> logs(33);
    for (uint32_t b = 0; b < 33; ++b) {
        double e = 0.0;
        const auto weights = mfcc.GetBandWeights(b);
        for (uint32_t k = 0; k < 129; ++k)
            e += weights[k] * spectrum[129 + k];
        logs[b] = std::log(e + 1e-12);
    }
    for (uint32_t k = 1; k <= 12; ++k) {
        // The type-I transform gives its two end points half weight. The last one has cos(πk) as
        // its factor, which is -1 for odd k and 1 for even k.
        double y = 0.5 * (logs[0] + ((k % 2) != 0 ? -1.0 : 1.0) * logs[32]);
        for (uint32_t j = 1; j < 32; ++j)
            y += logs[j] * std::cos(std::numbers::pi * j * k / 32.0);
        EXPECT_NEAR(out[12 + k - 1], y, 2e-3 * std::max(1.0, std::fabs(y))) << "coefficient " << k;
        EXPECT_NEAR(out[k - 1], 0.0f, 1e-3f);
    }
}

}  // namespace
}  // namespace DSP::FeatureExtraction
