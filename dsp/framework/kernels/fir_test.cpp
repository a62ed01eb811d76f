/*
 * Designs filters from known magnitudes and checks their taps, symmetry and gain, then checks that
 * a refused request leaves the output alone.
 */
#include "dsp/framework/kernels/fir.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace DSP {
namespace {

TEST(Fir, AllPassMagnitudesGiveACentredUnitImpulse) {
    for (const std::uint32_t n : {2u, 8u, 1024u}) {
        SCOPED_TRACE(n);
        Fir fir;
        fir.Prepare(n);
        const std::vector<float> ones(n / 2 + 1, 1.0f);
        // The fill of 7 shows that the design writes the taps itself, the closing zero included.
        std::vector<float> taps(n, 7.0f);
        ASSERT_TRUE(fir.DesignFromMagnitude(ones, n, 15.0, taps));
        // A flat response transforms to a single 1 at sample 0, which the fold moves to n/2 − 1,
        // the window's peak; for n = 2 that is tap 0.
        for (std::uint32_t i = 0; i < n; ++i)
            EXPECT_NEAR(taps[i], i == n / 2 - 1 ? 1.0f : 0.0f, 1e-6) << i;
        EXPECT_EQ(taps[n - 1], 0.0f);
    }
}

// A low-pass at a quarter of the band: symmetric taps (linear phase), gain 1 in the pass band and far
// below it in the stop band.
TEST(Fir, DesignsASymmetricLowPass) {
    constexpr std::uint32_t n = 256;
    Fir fir;
    fir.Prepare(n);
    std::vector<float> magnitudes(n / 2 + 1, 0.0f);
    // Bins 0 to 32 of 256 reach 32/256 = 0.125 cycles per sample, a quarter of the band that ends
    // at 0.5.
    for (std::uint32_t k = 0; k <= n / 8; ++k)
        magnitudes[k] = 1.0f;
    std::vector<float> taps(n);
    ASSERT_TRUE(fir.DesignFromMagnitude(magnitudes, n, 8.0, taps));
    // The mirror is around tap 127: tap 0 pairs with tap 254, and tap 255 is the fixed zero, left
    // out here.
    for (std::uint32_t i = 0; i < n - 1; ++i)
        EXPECT_EQ(taps[i], taps[n - 2 - i]) << i;
    // Magnitude of the taps' response at one frequency; hypot drops the phase, and with it the
    // 127-sample delay.
    const auto gainAt = [&](double cyclesPerSample) {
        double re = 0.0, im = 0.0;
        for (std::uint32_t i = 0; i < n; ++i) {
            re += taps[i] * std::cos(2.0 * std::numbers::pi * cyclesPerSample * i);
            im += taps[i] * std::sin(2.0 * std::numbers::pi * cyclesPerSample * i);
        }
        return std::hypot(re, im);
    };
    EXPECT_NEAR(gainAt(0.0), 1.0, 1e-3);
    EXPECT_NEAR(gainAt(0.03), 1.0, 1e-2);
    EXPECT_LT(gainAt(0.2), 1e-3);
}

TEST(Fir, WritesNothingWithoutATransformOfThatSize) {
    struct Case {
        const char* name;
        std::uint32_t prepared, requested;
    };
    // A prepared size of 0 skips Prepare. Size 100 is found under its key, but its transform has
    // 128 points, so the size check refuses it.
    constexpr Case kCases[] = {
        {"never prepared", 0, 64},
        {"other size", 128, 64},
        {"not a power of two", 100, 100},  // the transform would be 128 points long
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Fir fir;
        if (c.prepared != 0) fir.Prepare(c.prepared);
        const std::vector<float> ones(c.requested / 2 + 1, 1.0f);
        std::vector<float> taps(c.requested, 3.0f);
        EXPECT_FALSE(fir.DesignFromMagnitude(ones, c.requested, 15.0, taps));
        EXPECT_EQ(taps, std::vector<float>(c.requested, 3.0f));
    }
}

}  // namespace
}  // namespace DSP
