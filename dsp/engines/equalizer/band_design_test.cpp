/*
 * Checks the band design against worked numbers: how the two global scales change frequency, gain
 * and Q, how Q picks a flat cut's slope, and what the finished sections do at chosen frequencies.
 * The response tests run DesignBand on a 48 kHz design object, then read the set in decibels with
 * BandCascadeDb, whose default rate has to match. The expected values depend on the ranges
 * declared first, so changing a range moves the slope steps, clamps and opened cuts.
 */
#include "dsp/engines/equalizer/band_design.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "dsp/engines/equalizer/section_response.h"

namespace DSP::Shared::EqualizerIIR {
namespace {

constexpr double kBandPi = std::numbers::pi;
constexpr float kBandRate = 48000.0f;
const Range kBandQRange{0.2f, 12.0f};
const Range kBandGainRange{-30.0f, 15.0f};
const Range kFrequencyRange{20.0f, 20000.0f};
const BandRanges kRanges{kBandQRange, kBandGainRange, kFrequencyRange};

// Fills DesignInputs by position, with the scales first although they come last here, so the list
// has to follow the struct's field order.
DesignInputs Inputs(Shape shape, float frequency, float gain, float q, float gainScale = 100.0f,
                    float qScale = 100.0f) {
    return {gainScale, qScale, static_cast<std::uint32_t>(shape), frequency, gain, q};
}

// Sections run in series, so their magnitudes multiply and their decibels add. Each takes six
// values, so 24 values make four sections; an identity section adds 0 dB.
double BandCascadeDb(const CoefficientSet& set, double hz, double rate = kBandRate) {
    double db = 0.0;
    for (std::uint32_t i = 0; i < set.count / 6; ++i) {
        db += AmplitudeToDb(std::abs(DigitalResponse(set.Section(i), 2.0 * kBandPi * hz / rate)));
    }
    return db;
}

TEST(EffectiveValues, AreTheInputsWhenBothScalesAreAHundred) {
    // Exact equality: at 100 % no arithmetic may touch the values.
    const DesignInputs in = Inputs(Shape::kBell, 1234.567f, -7.123f, 3.3333f);
    EXPECT_EQ(EffectiveFrequency(in, kFrequencyRange), in.frequency);
    EXPECT_EQ(EffectiveGain(in, kBandGainRange), in.gain);
    EXPECT_EQ(EffectiveQ(in, kBandQRange), in.q);
}

TEST(EffectiveValues, GainScaleOpensCutsAndScalesGains) {
    struct ScaleCase {
        const char* name;
        Shape shape;
        float gainScale, frequency, gain;
        float expectedFrequency, expectedGain;
    };
    // Below 100 % a cut moves geometrically: at 50 % the low-pass lands on sqrt(1000 × 20000) ≈
    // 4472 Hz and the high-pass on sqrt(1000 × 20) ≈ 141 Hz, with the gain untouched. The bell and
    // shelf keep their frequency and scale the gain, so 10 dB at 200 % becomes 20 and is clamped
    // to 15.
    const ScaleCase kCases[] = {
        {"low-pass at 50 %", Shape::kLowPass, 50, 1000, 6, 4472.136f, 6},
        {"low-pass at 0 %", Shape::kLowPass, 0, 1000, 6, 20000, 6},
        {"low-pass at 150 %", Shape::kLowPass, 150, 1000, 6, 1000, 6},
        {"high-pass at 50 %", Shape::kHighPass, 50, 1000, 6, 141.42136f, 6},
        {"bell at 50 %", Shape::kBell, 50, 1000, -12, 1000, -6},
        {"bell at 200 %, clamped", Shape::kBell, 200, 1000, 10, 1000, 15},
        {"shelf at 200 %, clamped", Shape::kLowShelf, 200, 1000, -20, 1000, -30},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const DesignInputs in = Inputs(c.shape, c.frequency, c.gain, 1, c.gainScale);
        EXPECT_NEAR(EffectiveFrequency(in, kFrequencyRange), c.expectedFrequency,
                    1e-3f * c.expectedFrequency);
        EXPECT_FLOAT_EQ(EffectiveGain(in, kBandGainRange), c.expectedGain);
    }
}

TEST(EffectiveValues, QScaleNarrowsAndWidensWithinTheRange) {
    EXPECT_FLOAT_EQ(EffectiveQ(Inputs(Shape::kBell, 1000, 0, 1, 100, 0), kBandQRange), 12.0f);
    // exp(2 ln 1 − (ln 12 + 1.5)) ≈ 0.0186, below the range.
    EXPECT_FLOAT_EQ(EffectiveQ(Inputs(Shape::kBell, 1000, 0, 1, 100, 200), kBandQRange), 0.2f);
    // The lower minimum lets the unclamped result show, which the 0.2 floor hides in the check
    // before it.
    EXPECT_NEAR(EffectiveQ(Inputs(Shape::kBell, 1000, 0, 1, 100, 200), {0.001f, 12.0f}), 0.0186f, 1e-4f);
}

TEST(SlopeFromQ, StepsAtTheStatedQs) {
    struct SlopeCase {
        float q, slope;
    };
    // The pairs straddle the steps at 1/14, 2/7 and 5/7 of the Q range; the first is 0.2 + 11.8 /
    // 14 ≈ 1.04286.
    const SlopeCase kCases[] = {{0.2f, 6},      {1.04285f, 6},  {1.04287f, 12}, {3.57142f, 12},
                                {3.57144f, 24}, {8.62856f, 24}, {8.62858f, 48}, {12.0f, 48}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.q);
        EXPECT_EQ(SlopeFromQ(c.q, kBandQRange), c.slope);
    }
    // A range of one value has no width to divide by; its position counts as 0, which gives the
    // gentlest slope.
    EXPECT_EQ(SlopeFromQ(5.0f, {1.0f, 1.0f}), 6.0f);
    EXPECT_EQ(SlopeToOrder(6), 1u);
    EXPECT_EQ(SlopeToOrder(48), 8u);
    EXPECT_EQ(SlopeToOrder(18), 0u);
}

TEST(ShapeTables, GiveCategoryAndSectionsOfEveryValue) {
    EXPECT_EQ(ShapeCategory(20), 6u);
    EXPECT_EQ(SectionCount(20), 1u);
    IIRDesign design(kBandRate);
    for (std::uint32_t shape = 0; shape < kShapeCount; ++shape) {
        SCOPED_TRACE(kShapeNames[shape]);
        const CoefficientSet set = DesignBand(Inputs(static_cast<Shape>(shape), 1000, 6, 5), design, kRanges);
        EXPECT_TRUE(set.valid);
        EXPECT_EQ(set.count, 6 * SectionCount(shape));
    }
}

TEST(DesignShape, FlatCutsUseHalfTheirOrderInSectionsAndLeaveTheRestIdentity) {
    IIRDesign design(kBandRate);
    struct FlatCase {
        float q;
        std::uint32_t usedSections;
    };
    // These Qs select 6, 12, 24 and 48 dB per octave, hence orders 1, 2, 4 and 8. A section covers
    // two orders, and order 1 still takes a whole one.
    for (const FlatCase c : {FlatCase{0.5f, 1}, FlatCase{2.0f, 1}, FlatCase{5.0f, 2}, FlatCase{10.0f, 4}}) {
        SCOPED_TRACE(c.q);
        for (Shape shape : {Shape::kFlatLowPass, Shape::kFlatHighPass}) {
            const CoefficientSet set = DesignBand(Inputs(shape, 1000, 0, c.q), design, kRanges);
            for (std::uint32_t i = 0; i < 4; ++i) {
                EXPECT_EQ(set.Section(i) == kIdentitySection, i >= c.usedSections) << i;
            }
            const double slope = SlopeFromQ(c.q, kBandQRange);
            // Butterworth: −3 dB at the corner, then the slope an octave or more past it.
            EXPECT_NEAR(BandCascadeDb(set, 1000), -3.01, 0.2);
            // Three octaves past the corner on the stop side, so a 24 dB slope should read −72 dB,
            // give or take 7.2.
            const double far = shape == Shape::kFlatLowPass ? 8000 : 125;
            EXPECT_NEAR(BandCascadeDb(set, far), -3 * slope, 0.1 * 3 * slope);
        }
    }
}

TEST(DesignShape, ShelvesUseAtMostSlopeOne) {
    IIRDesign design(kBandRate);
    for (Shape shape : {Shape::kLowShelf, Shape::kHighShelf}) {
        // Both Qs are at or above 1, where the slope is capped, so the two sets must match
        // exactly.
        const CoefficientSet wide = DesignBand(Inputs(shape, 500, 4, 1.0f), design, kRanges);
        const CoefficientSet narrow = DesignBand(Inputs(shape, 500, 4, 9.0f), design, kRanges);
        EXPECT_EQ(wide.values, narrow.values);
    }
}

TEST(DesignShape, ZeroGainToneStacksAndResonantShelvesAreFlat) {
    IIRDesign design(kBandRate);
    for (Shape shape : {Shape::kBaxandallTreble, Shape::kResonantLowShelf, Shape::kResonantHighShelf}) {
        SCOPED_TRACE(kShapeNames[static_cast<int>(shape)]);
        const CoefficientSet set = DesignBand(Inputs(shape, 3000, 0, 2), design, kRanges);
        EXPECT_EQ(set.Section(0), kIdentitySection);
    }
}

TEST(DesignShape, ResonantShelvesHaveTheGainAtTheCornerAndTwiceOnThePlateau) {
    IIRDesign design(kBandRate);
    const CoefficientSet low = DesignBand(Inputs(Shape::kResonantLowShelf, 300, 5, 2), design, kRanges);
    // The plateau has to be read far from the corner: 5 Hz is about six octaves below 300 Hz, and
    // 22 kHz lies just under the 24 kHz Nyquist limit.
    EXPECT_NEAR(BandCascadeDb(low, 300), 5.0, 0.2);
    EXPECT_NEAR(BandCascadeDb(low, 5), 10.0, 0.2);
    const CoefficientSet high = DesignBand(Inputs(Shape::kResonantHighShelf, 3000, -5, 2), design, kRanges);
    EXPECT_NEAR(BandCascadeDb(high, 3000), -5.0, 0.2);
    EXPECT_NEAR(BandCascadeDb(high, 22000), -10.0, 0.3);
}

TEST(DesignShape, BandShelfHasItsGainAtTheCentreAndHalfAtTheEdges) {
    IIRDesign design(kBandRate);
    // Band Q 1 gives 1.3885 octaves: the stated edges of the analog prototype at 523.1 and 1911.6 Hz.
    const CoefficientSet set = DesignBand(Inputs(Shape::kBandShelf, 1000, 6, 1.0f), design, kRanges);
    // The edges mirror each other around the centre on a logarithmic scale: 523.1 × 1911.6 ≈
    // 1000².
    EXPECT_NEAR(BandCascadeDb(set, 1000), 6.0, 0.05);
    EXPECT_NEAR(BandCascadeDb(set, 523.1), 3.0, 0.05);
    EXPECT_NEAR(BandCascadeDb(set, 1911.6), 3.0, 0.05);
    EXPECT_NEAR(BandCascadeDb(set, 20), 0.0, 0.05);
}

}  // namespace
}  // namespace DSP::Shared::EqualizerIIR
