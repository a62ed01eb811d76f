/*
 * Compares the filter with a kit state run directly on doubles, checks that loading a new design
 * drops the old delays, and measures the two prefilter designs at their corners, band edges and
 * out-of-range frequencies. Pass-through, silence and chunking are compared exactly, gains within
 * a tolerance.
 */
#include "dsp/engines/pitch/iir_filter.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/pitch/pitch_test_signals_test_support.h"

#include "dsp/framework/kernels/section_design.h"
#include "dsp/framework/kernels/section_test_support.h"

namespace DSP {
namespace {

using Testing::Noise;

TEST(IIRFilter, ChunksOfTheScratchGiveTheOnePassResult) {
    const auto sections = DesignButterworthHighpass(44100.0, 40.0);
    const auto input = Noise(300, 1);

    // Reference: the same kit state over all 300 samples in one double-precision pass.
    Util::IIRState reference(Util::IIRState::Kind::kBiquadCascade, 2);
    const double taps[12] = {sections[0].b0, sections[0].b1, sections[0].b2, sections[0].a0,
                             sections[0].a1, sections[0].a2, sections[1].b0, sections[1].b1,
                             sections[1].b2, sections[1].a0, sections[1].a1, sections[1].a2};
    ASSERT_TRUE(reference.Init(taps));
    std::vector<double> wide(input.begin(), input.end());
    reference.Process(wide.data(), wide.size());

    // 300 crosses the chunk limit within one call and leaves a second call of 0 frames; 256 ends
    // on the limit; 17 leaves 283, which splits as 256 and 27.
    for (const std::size_t first : {std::size_t{300}, std::size_t{256}, std::size_t{17}}) {
        SCOPED_TRACE(first);
        IIRFilter filter(2);
        filter.SetCoefficients(sections);
        auto x = input;
        filter.Process(first, x.data());
        filter.Process(x.size() - first, x.data() + first);
        // Exact equality holds only if rounding to float happens on output and never reaches the
        // delays.
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(x[i], static_cast<float>(wide[i])) << i;
    }
}

TEST(IIRFilter, ANewDesignClearsTheMemory) {
    IIRFilter filter(1);
    filter.SetCoefficients(
        std::span<const BiquadSection>(std::array{DesignPrefilterLowpass(44100.0, 300.0)}));
    auto x = Noise(64, 2);
    filter.Process(x.size(), x.data());
    const BiquadSection next = DesignPrefilterLowpass(44100.0, 1000.0);
    filter.SetCoefficients(std::span<const BiquadSection>(&next, 1));
    float one = 0.5f;
    filter.Process(1, &one);
    // With cleared delays the first output is b0 times the input; anything left from the 64 noise
    // samples would add to it.
    EXPECT_FLOAT_EQ(one, static_cast<float>(0.5 * next.b0));
}

TEST(PrefilterDesigns, CookbookShapesAndTheirLimits) {
    // 2Q = 1.414: the gain at the corner is Q, −3.01 dB.
    const BiquadSection low = DesignPrefilterLowpass(44100.0, 300.0);
    EXPECT_NEAR(Testing::CascadeGainDb(&low, 1, 300.0, 44100.0), 20.0 * std::log10(1.414 / 2.0), 1e-3);
    // At 0 Hz the numerator and denominator sums are both (2 − 2c) / n, so the gain is 1.
    EXPECT_NEAR(Testing::CascadeGainDb(&low, 1, 0.0, 44100.0), 0.0, 1e-9);
    const BiquadSection high = DesignPrefilterHighpass(11025.0, 100.0);
    EXPECT_NEAR(Testing::CascadeGainDb(&high, 1, 100.0, 11025.0), 20.0 * std::log10(1.414 / 2.0), 1e-3);
    EXPECT_NEAR(Testing::CascadeGainDb(&high, 1, 5512.5, 11025.0), 0.0, 1e-9);

    IIRFilter pass(1);
    const BiquadSection above = DesignPrefilterLowpass(44100.0, 30000.0);
    pass.SetCoefficients(std::span<const BiquadSection>(&above, 1));
    auto x = Noise(100, 3);
    const auto original = x;
    pass.Process(x.size(), x.data());
    // Float to double and back loses nothing, so the identity must return the very same samples.
    EXPECT_EQ(x, original);

    IIRFilter silence(1);
    const BiquadSection none = DesignPrefilterHighpass(11025.0, 6000.0);
    silence.SetCoefficients(std::span<const BiquadSection>(&none, 1));
    silence.Process(x.size(), x.data());
    // x still held the noise before this pass, so the zeros come from the filter.
    for (const float v : x)
        ASSERT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace DSP
