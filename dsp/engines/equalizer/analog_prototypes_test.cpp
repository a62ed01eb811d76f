/*
 * Checks the analog prototypes by their level in dB at chosen frequencies and, where two calls
 * must agree exactly, by comparing whole sections. The levels come straight from the s-domain
 * response, so no sample rate or digital matching enters the results. The cases cover the symmetry
 * of boost and cut, the mirrored shelves, the gain limits and the return to 0 dB far from a band.
 */
#include "dsp/engines/equalizer/analog_prototypes.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "dsp/engines/equalizer/section_response.h"

namespace DSP {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double LevelDb(const BiquadSection& s, double hz) {
    return AmplitudeToDb(std::abs(AnalogResponse(s, kTwoPi * hz)));
}

// Sections in series multiply their responses, so their levels in dB add.
double LevelDb(const std::array<BiquadSection, 2>& s, double hz) {
    return LevelDb(s[0], hz) + LevelDb(s[1], hz);
}

TEST(AnalogVintageShelves, AreTheIdentityBelowAHundredthOfADecibel) {
    // Just inside the 0.01 dB threshold on both sides of zero.
    for (double g : {0.0, 0.009, -0.009}) {
        SCOPED_TRACE(g);
        EXPECT_EQ(AnalogVintageLowShelf(100, g, 0.5), kIdentitySection);
        EXPECT_EQ(AnalogVintageHighShelf(5000, g, 0.5), kIdentitySection);
    }
}

TEST(AnalogVintageShelves, CutIsTheExactInverseOfTheBoost) {
    for (double hz : {5.0, 50.0, 200.0, 1000.0, 8000.0, 20000.0}) {
        SCOPED_TRACE(hz);
        EXPECT_NEAR(LevelDb(AnalogVintageLowShelf(150, -7.5, 0.3), hz),
                    -LevelDb(AnalogVintageLowShelf(150, 7.5, 0.3), hz), 1e-9);
        EXPECT_NEAR(LevelDb(AnalogVintageHighShelf(3000, -7.5, 0.8), hz),
                    -LevelDb(AnalogVintageHighShelf(3000, 7.5, 0.8), hz), 1e-9);
    }
}

TEST(AnalogVintageShelves, HighShelfMirrorsTheLowShelfAboutItsCorner) {
    const double corner = 2000.0;
    for (double hz : {20.0, 300.0, 2000.0, 9000.0}) {
        SCOPED_TRACE(hz);
        // A point at hz on the high shelf corresponds to corner²/hz on the low one: 20 Hz is
        // compared with 200 kHz, and the corner with itself.
        EXPECT_NEAR(LevelDb(AnalogVintageHighShelf(corner, 5, 0.4), hz),
                    LevelDb(AnalogVintageLowShelf(corner, 5, 0.4), corner * corner / hz), 1e-9);
    }
}

TEST(AnalogVintageLowShelf, HoldsGainsBeyondItsModelsPoleAtTheLimit) {
    // The model's factor m grows without bound at 22.35 dB and changes sign above: a 30 dB boost would
    // otherwise give a wrong (or not finite) section.
    for (double g : {22.35, 30.0, -30.0}) {
        SCOPED_TRACE(g);
        const BiquadSection held = AnalogVintageLowShelf(100, g, 0.5);
        // copysign carries the direction over, so −30 is compared with a cut of 22 dB.
        const BiquadSection limit = AnalogVintageLowShelf(100, std::copysign(kVintageShelfMaxGainDb, g), 0.5);
        EXPECT_EQ(held, limit);
        // 5 Hz lies far below the 100 Hz corner; a section that had collapsed to the identity
        // would pass the comparison above but fail here.
        EXPECT_GT(std::abs(LevelDb(held, 5)), 15.0);
    }
}

TEST(AnalogBaxandallBass, PlateauIsTwiceTheBandGain) {
    const GainRange range{-30, 15};
    for (double g : {-12.0, -3.0, 4.0, 10.0}) {
        SCOPED_TRACE(g);
        const BiquadSection s = AnalogBaxandallBass(200, g, range);
        EXPECT_NEAR(AmplitudeToDb(s.b0 / s.a0), 2 * g, 1e-9);  // the response at DC
        EXPECT_NEAR(LevelDb(s, 40000), 0.0, 0.05);
    }
}

TEST(AnalogBaxandallBass, IsFirstOrderAtTheRangesLimitAndClampsBeyond) {
    const GainRange range{-30, 15};
    const BiquadSection atLimit = AnalogBaxandallBass(200, 15, range);
    EXPECT_NEAR(atLimit.b2, 0.0, 1e-20);
    EXPECT_NEAR(atLimit.a2, 0.0, 1e-20);
    // Exact equality holds because 40 is clamped to 15 before anything is computed.
    EXPECT_EQ(AnalogBaxandallBass(200, 40, range), atLimit);
    // −400 takes the early exit instead of being clamped to −30.
    EXPECT_EQ(AnalogBaxandallBass(200, -400, range), kIdentitySection);
}

TEST(AnalogBandShelf, IsFlatFarFromItsBandWithPolesInTheLeftHalfPlane) {
    // 1.3885 is the bandwidth that BandShelf in band_design.cpp derives from a Q of 1.
    const auto s = AnalogBandShelf(1000, 6, std::sqrt(0.5), 1.3885);
    EXPECT_NEAR(LevelDb(s, 5), 0.0, 0.01);
    EXPECT_NEAR(LevelDb(s, 200000), 0.0, 0.01);
    for (const auto& section : s) {
        EXPECT_DOUBLE_EQ(section.b2, section.a2);
        // a0 is a squared magnitude and so positive; a1 and a2 of one sign then put both poles in
        // the left half plane.
        EXPECT_GT(section.a1 * section.a2, 0.0);
    }
}

TEST(AnalogBandShelf, IsFlatWithoutGainAndRaisesQToJustAboveAHalf) {
    const auto flat = AnalogBandShelf(700, 0, 1.0, 0.8);
    for (const auto& section : flat) {
        EXPECT_NEAR(section.b0, section.a0, 1e-12 * section.a0);
        EXPECT_NEAR(section.b1, section.a1, 1e-12 * std::abs(section.a1));
        EXPECT_EQ(section.b2, section.a2);
    }
    // Both calls end up with a Q of 0.5001, so the sections are identical.
    EXPECT_EQ(AnalogBandShelf(700, -5, 0.2, 0.8), AnalogBandShelf(700, -5, 0.5001, 0.8));
}

}  // namespace
}  // namespace DSP
