#include "dsp/framework/kernels/section_design.h"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "dsp/framework/kernels/section_test_support.h"

namespace DSP {
namespace {

using Testing::CascadeGainDb;
using Testing::LargestPoleRadius;

constexpr double kPi = 3.141592653589793;

EllipticSections Elliptic(EllipticResponse response, double rate, double passEdge) {
    return DesignElliptic(response, rate, passEdge, -0.025, passEdge / kEllipticSelectivity, -90.0);
}

TEST(EllipticConstants, MatchTheDesignTargets) {
    EXPECT_NEAR(kEllipticDiscrimination, 2.40272e-6, 1e-10);
    EXPECT_NEAR(kEllipticSelectivity, 0.879692, 1e-6);
    EXPECT_NEAR(1.0 / kEllipticSelectivity, 1.13676, 1e-5);
    const double ep = std::sqrt(std::pow(10.0, 0.0025) - 1.0);
    const double v0 = -EllipticArcSn(Complex{0.0, 1.0 / ep}, kEllipticDiscrimination).imag() / 12.0;
    EXPECT_NEAR(v0, -0.173578, 1e-6);
}

TEST(EllipticFunctions, KnownValues) {
    EXPECT_DOUBLE_EQ(EllipticK(0.0), kPi / 2.0);
    // K(1/√2) = Γ(1/4)² / (4√π).
    EXPECT_NEAR(EllipticK(std::sqrt(0.5)), 1.8540746773013719, 1e-12);
    for (const double k : {0.0, 0.3, 0.879692, 0.99}) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(std::abs(EllipticSn(1.0, k) - Complex{1.0, 0.0}), 0.0, 1e-12);
        EXPECT_NEAR(std::abs(EllipticCd(0.0, k) - Complex{1.0, 0.0}), 0.0, 1e-12);
    }
}

TEST(EllipticFunctions, ArcSnInvertsSnWithinItsRange) {
    const double k = 0.879692;
    const double r = EllipticK(std::sqrt(1.0 - k * k)) / EllipticK(k);
    // Arguments whose principal arcsine has a non-negative real part: the reduction into [0, 2] moves the
    // others by half a period, where sn changes sign.
    for (const Complex w : {Complex{0.3, 0.0}, Complex{0.0, 5.0}, Complex{0.7, 0.2}, Complex{1.5, -0.4}}) {
        SCOPED_TRACE(w.real());
        const Complex u = EllipticArcSn(w, k);
        EXPECT_GE(u.real(), 0.0);
        EXPECT_LE(u.real(), 2.0);
        EXPECT_GE(u.imag(), -r);
        EXPECT_LE(u.imag(), r);
        EXPECT_NEAR(std::abs(EllipticSn(u, k) - w), 0.0, 1e-9);
    }
}

TEST(ButterworthHighpass, HalfPowerAtTheCutoffAndFlatAbove) {
    const auto sections = DesignButterworthHighpass(44100.0, 40.0);
    EXPECT_NEAR(CascadeGainDb(sections.data(), 2, 40.0, 44100.0), -3.0103, 1e-3);
    EXPECT_NEAR(CascadeGainDb(sections.data(), 2, 22049.0, 44100.0), 0.0, 1e-6);
    // Fourth order: 24 dB per octave far below the cutoff.
    EXPECT_NEAR(
        CascadeGainDb(sections.data(), 2, 5.0, 44100.0) - CascadeGainDb(sections.data(), 2, 10.0, 44100.0),
        -24.0, 0.1);
    for (const auto& s : sections) {
        EXPECT_EQ(s.a0, 1.0);
        EXPECT_LT(LargestPoleRadius(s), 1.0);
    }
}

TEST(ButterworthHighpass, SectionsCarryThePoleAnglesOfOrderFour) {
    // Each section is s² / (s² − 2ω cos θ s + ω²), θ = 5π/8 and 7π/8, through the prewarped transform.
    const auto sections = DesignButterworthHighpass(48000.0, 40.0);
    const double omega = 2.0 * kPi * 40.0;
    const double k = omega / std::tan(kPi * 40.0 / 48000.0);
    for (int i = 0; i < 2; ++i) {
        const double c = -2.0 * omega * std::cos((2.0 * (i + 1) + 3.0) * kPi / 8.0);
        const double a0 = omega * omega + c * k + k * k;
        EXPECT_NEAR(sections[i].b0, k * k / a0, 1e-15);
        EXPECT_NEAR(sections[i].a1, (2.0 * omega * omega - 2.0 * k * k) / a0, 1e-12);
        EXPECT_NEAR(sections[i].a2, (omega * omega - c * k + k * k) / a0, 1e-12);
    }
}

// The sections are unscaled, so DC sits at a ripple trough (0 dB) and the pass band rises to +0.025 dB.
// Five Landen steps put the selectivity at 0.879692 instead of the converged 0.879662, which leaves the
// stop band 89.967 dB below DC (89.992 below the pass-band peak) rather than the ideal 89.975.
constexpr double kPassPeakDb = 0.0251;
constexpr double kStopDb = -89.96;

TEST(EllipticDesign, LowpassMeetsRippleAndStopBand) {
    const auto sections = Elliptic(EllipticResponse::kLowpass, 44100.0, 1000.0);
    EXPECT_NEAR(CascadeGainDb(sections.data(), 6, 0.0, 44100.0), 0.0, 1e-9);
    for (double f = 1.0; f <= 1000.0; f += 1.0) {
        const double g = CascadeGainDb(sections.data(), 6, f, 44100.0);
        ASSERT_LE(g, kPassPeakDb) << f;
        ASSERT_GE(g, -1e-6) << f;
    }
    for (double f = 1137.0; f < 22050.0; f += 3.0)
        ASSERT_LE(CascadeGainDb(sections.data(), 6, f, 44100.0), kStopDb) << f;
    for (const auto& s : sections)
        EXPECT_LT(LargestPoleRadius(s), 1.0);
}

TEST(EllipticDesign, HighpassMirrorsTheLowpass) {
    const auto sections = Elliptic(EllipticResponse::kHighpass, 48000.0, 1000.0);
    EXPECT_NEAR(CascadeGainDb(sections.data(), 6, 24000.0, 48000.0), 0.0, 1e-9);
    for (double f = 1000.0; f < 24000.0; f += 7.0) {
        const double g = CascadeGainDb(sections.data(), 6, f, 48000.0);
        ASSERT_LE(g, kPassPeakDb) << f;
        ASSERT_GE(g, -1e-6) << f;
    }
    for (double f = 0.0; f <= 1000.0 * kEllipticSelectivity - 0.5; f += 1.0) {
        ASSERT_LE(CascadeGainDb(sections.data(), 6, f, 48000.0), kStopDb) << f;
    }
    for (const auto& s : sections)
        EXPECT_LT(LargestPoleRadius(s), 1.0);
}

}  // namespace
}  // namespace DSP
