/*
 * Checks the section designs mainly by their frequency response rather than by stored
 * coefficients. One helper evaluates a digital section on the unit circle, the other an analog
 * section on the imaginary axis, and the tests compare magnitudes at chosen frequencies. Refused
 * inputs are compared exactly with kIdentitySection, and unusable prewarp values exactly with the
 * plain transform.
 */
#include "dsp/framework/kernels/biquad_design.h"

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace DSP {
namespace {

double DigitalMagnitude(const BiquadSection& s, double frequency, double sampleRate) {
    // z1 is z⁻¹ on the unit circle: 1 at 0 Hz and -1 at half the sample rate.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * frequency / sampleRate);
    return std::abs((s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (s.a0 + s.a1 * z1 + s.a2 * z1 * z1));
}

// Takes radians per second, not hertz, so callers multiply a frequency by 2π first.
double AnalogMagnitude(const BiquadSection& s, double angular) {
    const std::complex<double> js(0.0, angular);
    return std::abs((s.b0 + s.b1 * js + s.b2 * js * js) / (s.a0 + s.a1 * js + s.a2 * js * js));
}

TEST(IdentitySection, ZeroesTheTapsAndSetsBothLeadingOnes) {
    // The arrays start filled with 5 and are longer than needed, so a write past the 2n + 2 taps
    // would show: order 2 uses 6 of 8 elements, order 1 uses 4 of 5.
    std::vector<double> order2(8, 5.0), order1(5, 5.0), order0(3, 5.0);
    IdentitySection(order2.data(), 2);
    IdentitySection(order1.data(), 1);
    IdentitySection(order0.data(), 0);
    EXPECT_EQ(order2, (std::vector<double>{1, 0, 0, 1, 0, 0, 5, 5}));
    EXPECT_EQ(order1, (std::vector<double>{1, 0, 1, 0, 5}));
    EXPECT_EQ(order0, (std::vector<double>{5, 5, 5}));
}

TEST(PeakingBiquad, BoostsByItsGainAtItsFrequencyOnly) {
    for (double gainDb : {-12.0, 3.0, 18.0}) {
        SCOPED_TRACE(gainDb);
        const BiquadSection s = PeakingBiquad(48000.0, 1000.0, gainDb, 0.7);
        EXPECT_EQ(s.a0, 1.0);
        // Exact equality is right here, since the design copies b1 into a1 instead of computing it
        // twice.
        EXPECT_EQ(s.a1, s.b1);
        EXPECT_NEAR(20.0 * std::log10(DigitalMagnitude(s, 1000.0, 48000.0)), gainDb, 1e-9);
        // At 0 Hz and at half the rate the alpha terms cancel and numerator and denominator become
        // equal, so the gain is 1 whatever the boost or cut.
        EXPECT_NEAR(DigitalMagnitude(s, 0.0, 48000.0), 1.0, 1e-12);
        EXPECT_NEAR(DigitalMagnitude(s, 24000.0, 48000.0), 1.0, 1e-12);
    }
}

TEST(PeakingBiquad, GivesTheIdentityWhereNoSectionApplies) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct IdentityCase {
        const char* name;
        double sampleRate, frequency, gainDb, q;
    };
    const IdentityCase kCases[] = {
        {"no gain", 48000, 1000, 0.0, 1},
        {"above half the rate", 48000, 24000.5, 6, 1},
        // Unstable or undefined sections: a NaN gain would otherwise turn the whole output into NaN.
        {"gain not a number", 48000, 1000, nan, 1},
        {"infinite gain", 48000, 1000, inf, 1},
        {"zero Q", 48000, 1000, 6, 0},
        {"negative frequency", 48000, -100, 6, 1},
        {"zero rate", 0, 1000, 6, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A NaN coefficient compares unequal even to itself, so this comparison also fails if one
        // slips through.
        EXPECT_EQ(PeakingBiquad(c.sampleRate, c.frequency, c.gainDb, c.q), kIdentitySection);
    }
    // The limit itself is allowed. There cos(w) is -1, so b1 comes out near 2, while the identity
    // has 0.
    EXPECT_NE(PeakingBiquad(48000, 24000, 6, 1), kIdentitySection) << "exactly half the rate still designs";
}

// First-order analog lowpass 1 / (1 + s/ωc), ωc = 2π·2 kHz, at 48 kHz.
const BiquadSection kAnalogLowpass{1.0, 0.0, 0.0, 1.0, 1.0 / (2.0 * std::numbers::pi * 2000.0), 0.0};

TEST(BilinearTransform, KeepsTheResponseAtDcAndPrewarpsOnRequest) {
    const BiquadSection plain = BilinearTransform(kAnalogLowpass, 48000.0);
    EXPECT_EQ(plain.a0, 1.0);
    EXPECT_NEAR(DigitalMagnitude(plain, 0.0, 48000.0), 1.0, 1e-12);
    // The transform maps infinite analog frequency to half the sample rate, and there a
    // first-order lowpass has fallen to zero.
    EXPECT_NEAR(DigitalMagnitude(plain, 24000.0, 48000.0), 0.0, 1e-12);

    const BiquadSection warped = BilinearTransform(kAnalogLowpass, 48000.0, 2000.0);
    EXPECT_NEAR(DigitalMagnitude(warped, 2000.0, 48000.0),
                AnalogMagnitude(kAnalogLowpass, 2 * std::numbers::pi * 2000), 1e-12);
    // The analog lowpass has magnitude sqrt(0.5) at its 2 kHz corner. Without prewarping, the
    // digital one must miss that by more than 0.001, which shows that the prewarped match above is
    // not a coincidence.
    EXPECT_GT(std::abs(DigitalMagnitude(plain, 2000.0, 48000.0) - std::sqrt(0.5)), 1e-3)
        << "plain transform warps";

    // With a separate analog frequency, the response at 3 kHz is moved to 5 kHz: both sides should
    // be 1 / sqrt(1 + 1.5²), about 0.555.
    const double angular = 2.0 * std::numbers::pi * 3000.0;
    const BiquadSection mapped = BilinearTransform(kAnalogLowpass, 48000.0, 5000.0, angular);
    EXPECT_NEAR(DigitalMagnitude(mapped, 5000.0, 48000.0), AnalogMagnitude(kAnalogLowpass, angular), 1e-12);
}

TEST(BilinearTransform, IgnoresAPrewarpItCannotUseAndRefusesDegenerateSections) {
    const BiquadSection plain = BilinearTransform(kAnalogLowpass, 48000.0);
    // Both ends of the open range, 0 and 24000, are included. An ignored prewarp leaves K at 2 fs,
    // so the results match exactly.
    for (double prewarp : {0.0, -10.0, 24000.0, 30000.0}) {
        SCOPED_TRACE(prewarp);
        EXPECT_EQ(BilinearTransform(kAnalogLowpass, 48000.0, prewarp), plain);
    }
    // With all denominator terms zero, the transformed a0 is 0 and there is nothing to divide by.
    const BiquadSection noDenominator{1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    EXPECT_EQ(BilinearTransform(noDenominator, 48000.0), kIdentitySection);
}

TEST(ProportionalQ, WidensWithTheSizeOfTheGain) {
    EXPECT_EQ(ProportionalQ(0.7, 0.0), 0.7);
    // 10^(20/40) is the square root of 10.
    EXPECT_NEAR(ProportionalQ(2.0, 20.0), 2.0 * std::sqrt(10.0), 1e-12);
    EXPECT_EQ(ProportionalQ(2.0, -20.0), ProportionalQ(2.0, 20.0));
}

}  // namespace
}  // namespace DSP
