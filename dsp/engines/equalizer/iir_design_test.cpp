/*
 * Checks the designs against known responses and the stabilising step against hand-made sections.
 * The fixture supplies one design object at 48 kHz, and results are judged through their DC gain,
 * their level in dB at chosen frequencies or exact equality. Exact comparisons are used where the
 * design takes a shortcut or the blend drops out, tolerances where the least-squares fit decides
 * the outcome. The StabiliseSection tests need no design object and look at poles and zeros
 * directly.
 */
#include "dsp/engines/equalizer/iir_design.h"

#include <array>
#include <cmath>
#include <complex>
#include <numbers>

#include <gtest/gtest.h>

#include "dsp/engines/equalizer/section_response.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr float kRate = 48000.0f;

double DcGain(const BiquadSection& s) {
    return (s.b0 + s.b1 + s.b2) / (s.a0 + s.a1 + s.a2);
}

double DigitalDb(const BiquadSection& s, double hz, double rate = kRate) {
    return AmplitudeToDb(std::abs(DigitalResponse(s, 2.0 * kPi * hz / rate)));
}

class IIRDesignTest : public testing::Test {
protected:
    IIRDesign design{kRate};
};

// Exact equality holds because a flat target returns its mean without being fitted, and the second
// design rate shows that the grid has no influence. For the 0 dB peak the distance from the
// asymptote is 0, so the blend leaves only the textbook section.
TEST_F(IIRDesignTest, ReturnsFlatTargetsExactly) {
    struct FlatCase {
        const char* name;
        BiquadSection analog, expected;
    };
    const FlatCase kCases[] = {
        {"0 dB", {1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0}},
        {"pure gain of 2", {2, 0, 0, 1, 0, 0}, {2, 0, 0, 1, 0, 0}},
        {"all zero", {0, 0, 0, 0, 0, 0}, kIdentitySection},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(design.MatchAnalog(c.analog), c.expected);
        EXPECT_EQ(design.MatchAnalog(c.analog, 1000.0f), c.expected);
    }
    EXPECT_EQ(design.Highpass2(0.0, 0.7), kIdentitySection);
    EXPECT_EQ(design.Peak(1000, 0.0, 2.0), kIdentitySection);
}

// Q = 24.3 is just past the point where the matched share runs out: 0.07 × 14.3 = 1.001, which
// clamps the share to 0. The blend then adds nothing, so the coefficients can be compared bit for
// bit.
TEST_F(IIRDesignTest, NarrowPeaksAreTheTextbookSection) {
    for (double q : {24.3, 30.0, 100.0}) {
        SCOPED_TRACE(q);
        EXPECT_EQ(design.Peak(2000, 9.0, q), PeakingBiquad(kRate, 2000, 9.0, q));
    }
}

TEST_F(IIRDesignTest, WidePeaksFollowThePrototypeNearNyquist) {
    // A wide 12 kHz bell at 48 kHz: the textbook section is cramped (0 dB at Nyquist), the matched one keeps
    // the prototype's level there.
    const double q = 0.7, f = 12000, g = 10;
    const BiquadSection s = design.Peak(f, g, q);
    const double w = 2 * kPi * f, a = std::pow(10.0, g / 40);
    const BiquadSection analog{w * w, a * w / q, 1, w * w, w / (a * q), 1};
    // The angular Nyquist frequency is 2π × 24000 = π × 48000. The digital sections are read 1 Hz
    // below it.
    const double nyquistDb = AmplitudeToDb(std::abs(AnalogResponse(analog, kPi * kRate)));
    EXPECT_NEAR(DigitalDb(s, kRate / 2 - 1), nyquistDb, 0.5);
    EXPECT_NEAR(DigitalDb(s, f), g, 0.3);
    EXPECT_LT(DigitalDb(PeakingBiquad(kRate, f, g, q), kRate / 2 - 1), 0.01);
}

TEST_F(IIRDesignTest, LowpassesHaveExactlyUnityGainAtDc) {
    for (double f : {50.0, 1000.0, 15000.0}) {
        SCOPED_TRACE(f);
        // The tolerance can be this tight since the numerator is rescaled after the fit; the fit's
        // own error does not enter.
        EXPECT_NEAR(DcGain(design.Lowpass2(f, 0.707)), 1.0, 1e-12);
        std::array<BiquadSection, 4> sections{};
        design.ButterworthLowpass(7, sections, f);
        for (const auto& s : sections)
            EXPECT_NEAR(DcGain(s), 1.0, 1e-12);
        // Order 7 fills all four sections, the last with the real pole. Levels in dB add up along
        // a cascade, and a Butterworth low-pass of any order is 3.01 dB down at its cutoff.
        EXPECT_NEAR(DigitalDb(sections[0], f) + DigitalDb(sections[1], f) + DigitalDb(sections[2], f) +
                        DigitalDb(sections[3], f),
                    -3.01, 0.15);
    }
}

TEST_F(IIRDesignTest, ShelvesReachTwiceTheirGainInDecibels) {
    const BiquadSection low = design.LowShelf(300, 6, 1);
    // Magnitudes() holds the targets of the latest design only, so these reads must come before
    // the high shelf is designed. The front is DC and the back is 24 kHz.
    EXPECT_NEAR(AmplitudeToDb(design.Magnitudes().front()), 12.0, 1e-4);
    EXPECT_NEAR(AmplitudeToDb(design.Magnitudes().back()), 0.0, 0.01);
    EXPECT_NEAR(AmplitudeToDb(DcGain(low)), 12.0, 0.05);
    const BiquadSection high = design.HighShelf(3000, 6, 1);
    EXPECT_NEAR(AmplitudeToDb(design.Magnitudes().front()), 0.0, 1e-4);
    EXPECT_NEAR(AmplitudeToDb(design.Magnitudes().back()), 12.0, 0.05);
    EXPECT_NEAR(AmplitudeToDb(DcGain(high)), 0.0, 0.05);
    EXPECT_NEAR(DigitalDb(high, kRate / 2), 12.0, 0.1);
}

TEST_F(IIRDesignTest, HighpassBlocksDcAndPassesTheTop) {
    const BiquadSection s = design.Highpass2(200, 0.707);
    // 20 Hz is a decade below the corner, where a second-order slope has fallen by 40 dB. The
    // high-pass is not rescaled after the fit, so these levels test the fit itself.
    EXPECT_NEAR(DigitalDb(s, 20), -40.0, 0.5);  // 12 dB per octave
    EXPECT_NEAR(DigitalDb(s, 200), -3.01, 0.1);
    EXPECT_NEAR(DigitalDb(s, 10000), 0.0, 0.05);
}

TEST_F(IIRDesignTest, DesignsWithoutAllocating) {
    std::array<BiquadSection, 4> sections{};
    // Counting starts after the fixture has built its object, because construction allocates and
    // only the designs must not.
    DSP::Testing::StartCountingAllocations();
    static_cast<void>(design.Peak(1000, 6, 1));
    static_cast<void>(design.LowShelf(100, -6, 0.5));
    static_cast<void>(design.Highpass2(100, 0.7));
    static_cast<void>(design.MatchAnalog({1, 2e-3, 1e-7, 2, 1e-3, 1e-7}, 4000.0f));
    design.ButterworthLowpass(8, sections, 3000);
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
}

// The poles of a digital section as the roots of z² + a1 z + a2.
std::array<std::complex<double>, 2> Poles(const BiquadSection& s) {
    const std::complex<double> root = std::sqrt(std::complex<double>(s.a1 * s.a1 - 4 * s.a2));
    return {(-s.a1 + root) / 2.0, (-s.a1 - root) / 2.0};
}

TEST(StabiliseSection, BringsEveryPoleInsideTheLimit) {
    struct PoleCase {
        const char* name;
        BiquadSection section;
    };
    // The real cases have poles at 2 and 1.5, at 1 and 0.5, and at −1 and −0.5. Poles exactly on
    // the circle are not reflected, only pulled in to the limit.
    const PoleCase kCases[] = {
        {"complex outside", {1, 0, 0, 1, -1.0, 1.21}},
        // A radius between 0.999999 and 1 must be limited in a2 too, not only in a1.
        {"complex just inside", {1, 0, 0, 1, -1.2, 0.9999995 * 0.9999995}},
        {"complex on the circle", {1, 0, 0, 1, -1.2, 1.0}},
        {"real outside", {1, 0, 0, 1, -3.5, 3.0}},
        {"real at +1", {1, 0, 0, 1, -1.5, 0.5}},
        {"real at -1", {1, 0, 0, 1, 1.5, 0.5}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const BiquadSection s = StabiliseSection(c.section);
        for (const auto& p : Poles(s)) {
            // The small slack covers rounding, since the poles are computed again from the stored
            // coefficients.
            EXPECT_LE(std::abs(p), 0.999999 + 1e-12);
        }
    }
}

TEST(StabiliseSection, ReflectsZerosKeepingTheMagnitudeShape) {
    const BiquadSection s{1.0, -2.5, 1.0, 1.0, -0.5, 0.25};  // real zeros at 2 and 0.5
    const BiquadSection r = StabiliseSection(s);
    // The ratio at one angle serves as reference, so a constant gain change would pass while a
    // change of shape would not.
    const double ratio = std::abs(DigitalResponse(r, 0.1)) / std::abs(DigitalResponse(s, 0.1));
    for (double theta : {0.0, 0.7, 1.9, 3.1}) {
        EXPECT_NEAR(std::abs(DigitalResponse(r, theta)) / std::abs(DigitalResponse(s, theta)), ratio, 1e-12);
    }
    // Without b0 the numerator has no pair of roots to reflect: it stays as it is instead of turning NaN.
    const BiquadSection delayed{0.0, 1.0, 0.5, 1.0, -0.5, 0.1};
    EXPECT_EQ(StabiliseSection(delayed), delayed);
    const BiquadSection c{1.0, -1.0, 4.0, 1.0, 0, 0};  // complex zeros of radius 2
    const BiquadSection rc = StabiliseSection(c);
    // The radius goes from 2 to 0.5, and b2/b0 is its square. The numerator 1, −1, 4 becomes 4,
    // −1, 1, so here the magnitudes must agree without any common factor.
    EXPECT_NEAR(rc.b2 / rc.b0, 0.25, 1e-12);
    for (double theta : {0.0, 0.7, 1.9, 3.1}) {
        EXPECT_NEAR(std::abs(DigitalResponse(rc, theta)), std::abs(DigitalResponse(c, theta)), 1e-12);
    }
}

}  // namespace
}  // namespace DSP
