// Every magnitude the designs are stated to reach, in one table: the circuit prototypes' levels, the band
// shelf's centre and edges, the Baxandall plateau, the elliptic stop band and the shelf's doubled gain.

#include <cmath>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "dsp/engines/equalizer/analog_prototypes.h"
#include "dsp/engines/equalizer/band_design.h"
#include "dsp/engines/equalizer/iir_design.h"
#include "dsp/engines/equalizer/section_response.h"

namespace DSP::Shared::EqualizerIIR {
namespace {

constexpr double kPi = std::numbers::pi;
// Half of this, 24 kHz, is the Nyquist frequency, which a digital response sees as the angle kPi.
constexpr float kRate = 48000.0f;

// Takes hertz and evaluates the analogue section at the angular frequency 2π × hz; the sample rate
// plays no part here.
double AnalogDb(const BiquadSection& s, double hz) {
    return AmplitudeToDb(std::abs(AnalogResponse(s, 2 * kPi * hz)));
}

// Adds the sections' decibels, which equals multiplying their magnitudes. The set's count is in
// values, six to a section, so 12 values are two sections. The angle is in radians per sample: 10
// kHz at 48 kHz gives about 1.309.
double CascadeDb(const CoefficientSet& set, double hz) {
    double db = 0;
    for (std::uint32_t i = 0; i < set.count / 6; ++i) {
        db += AmplitudeToDb(std::abs(DigitalResponse(set.Section(i), 2 * kPi * hz / kRate)));
    }
    return db;
}

// The shelf is made of two analogue sections in series, so their levels add. The edges tested
// below lie at half the 6 dB gain and mirror each other about the centre: 523.1 × 1911.6 is very
// nearly 1000².
double BandShelfDb(double hz) {
    const auto s = AnalogBandShelf(1000, 6, std::sqrt(0.5), 1.3885);
    return AnalogDb(s[0], hz) + AnalogDb(s[1], hz);
}

// Builds a fresh design for each call, so no case depends on what an earlier one designed. The
// design object outlives the reading of its set, because CascadeDb has returned before it is
// destroyed.
double BrickwallDb(Shape shape, double hz) {
    IIRDesign design(kRate);
    return CascadeDb(
        DesignShape(static_cast<std::uint32_t>(shape), kRate, 1000, 0, 1, design, {-30, 15}, {0.2f, 12}), hz);
}

struct MagnitudeCase {
    const char* name;
    // Evaluated in the loop rather than while the table is built, so a failure carries the name of
    // its case.
    std::function<double()> levelDb;
    double expectedDb;
    // For a figure stated to two decimals this is half a unit of the last one: 4.73 with 0.005
    // accepts 4.725 to 4.735. Rows with atMost set ignore it and give 0.0.
    double tolerance;  // how the figure is stated: to its last decimal, or as a bound (see `atMost`)
    bool atMost = false;
};

TEST(StatedMagnitudes, AreReached) {
    // The two shelf cases at the end of the table capture this by reference, so it has to live
    // until the loop has called them.
    IIRDesign design(kRate);
    const MagnitudeCase kCases[] = {
        {"vintage low shelf 100 Hz +6 dB x 0.5 at 10 Hz",
         [] { return AnalogDb(AnalogVintageLowShelf(100, 6, 0.5), 10); }, 4.73, 0.005},
        {"vintage low shelf 100 Hz +6 dB x 0.5 at 300 Hz",
         [] { return AnalogDb(AnalogVintageLowShelf(100, 6, 0.5), 300); }, 3.15, 0.005},
        {"vintage low shelf 100 Hz +6 dB x 0.5 at 1 kHz",
         [] { return AnalogDb(AnalogVintageLowShelf(100, 6, 0.5), 1000); }, -0.67, 0.005},
        {"vintage low shelf 100 Hz +6 dB x 0.5 at 10 kHz",
         [] { return AnalogDb(AnalogVintageLowShelf(100, 6, 0.5), 10000); }, -0.11, 0.005},
        {"vintage low shelf 1 kHz +3 dB x 0 at 10 Hz",
         [] { return AnalogDb(AnalogVintageLowShelf(1000, 3, 0), 10); }, 2.95, 0.005},
        {"vintage low shelf 1 kHz +3 dB x 0 at 10 kHz",
         [] { return AnalogDb(AnalogVintageLowShelf(1000, 3, 0), 10000); }, 1.65, 0.005},
        // The vintage high shelf mirrors the low one about its corner: 100² / 10 Hz = 1 kHz.
        {"vintage high shelf 100 Hz +6 dB x 0.5 at 1 kHz",
         [] { return AnalogDb(AnalogVintageHighShelf(100, 6, 0.5), 1000); }, 4.73, 0.005},
        {"band shelf 1 kHz +6 dB at its centre", [] { return BandShelfDb(1000); }, 6.000, 0.0005},
        {"band shelf lower edge 523.1 Hz", [] { return BandShelfDb(523.1); }, 3.000, 0.0005},
        {"band shelf upper edge 1911.6 Hz", [] { return BandShelfDb(1911.6); }, 3.000, 0.0005},
        {"Baxandall bass +5 dB plateau",
         [] {
             // Reads the plateau at 0.01 Hz, four decades below the 100 Hz passed in. The expected
             // level is twice the gain argument: 5 gives 10.
             return AnalogDb(AnalogBaxandallBass(100, 5, {-30, 15}), 0.01);
         },
         10.0, 1e-4},
        {"Baxandall bass -12 dB plateau",
         [] {
             return AnalogDb(AnalogBaxandallBass(100, -12, {-30, 15}), 0.01);
         },
         -24.0, 1e-4},
        {"brickwall low-pass at DC", [] { return BrickwallDb(Shape::kBrickwallLowPass, 0); }, 0.0, 1e-9},
        {"brickwall low-pass stop band 1140 Hz", [] { return BrickwallDb(Shape::kBrickwallLowPass, 1140); },
         -90.0, 0.0, true},
        {"brickwall low-pass stop band 10 kHz", [] { return BrickwallDb(Shape::kBrickwallLowPass, 10000); },
         -90.0, 0.0, true},
        {"brickwall high-pass stop band 870 Hz", [] { return BrickwallDb(Shape::kBrickwallHighPass, 870); },
         -90.0, 0.0, true},
        {"brickwall high-pass stop band 50 Hz", [] { return BrickwallDb(Shape::kBrickwallHighPass, 50); },
         -90.0, 0.0, true},
        // The shelving prototype's plateau is A²: twice the gain in decibels.
        {"low shelf +6 dB at DC",
         [&design] { return AmplitudeToDb(std::abs(DigitalResponse(design.LowShelf(1000, 6, 1), 0))); }, 12.0,
         0.05},
        {"high shelf +6 dB at Nyquist",
         [&design] { return AmplitudeToDb(std::abs(DigitalResponse(design.HighShelf(1000, 6, 1), kPi))); },
         12.0, 0.05},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A stop band is a one-sided bound: -95 dB passes against -90, while -89 fails.
        if (c.atMost) {
            EXPECT_LE(c.levelDb(), c.expectedDb);
        } else {
            // An EXPECT rather than an ASSERT, so one wrong figure does not hide the rows after
            // it.
            EXPECT_NEAR(c.levelDb(), c.expectedDb, c.tolerance);
        }
    }
}

}  // namespace
}  // namespace DSP::Shared::EqualizerIIR
