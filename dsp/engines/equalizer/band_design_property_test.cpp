// Every shape over a grid of gains, frequencies and Qs at the common sample rates: each designed section is
// stable, and the cascade's magnitude follows the shape's analog prototype below the Nyquist region.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

#include <gtest/gtest.h>

#include "dsp/engines/equalizer/analog_prototypes.h"
#include "dsp/engines/equalizer/band_design.h"
#include "dsp/engines/equalizer/section_response.h"
#include "dsp/framework/kernels/biquad_design.h"

namespace DSP::Shared::EqualizerIIR {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;
const Range kQRange{0.2f, 12.0f};
const Range kGainRange{-30.0f, 15.0f};

// The analog magnitude each shape is designed to follow, from the textbook formula of the shape (the circuit
// prototypes come from their own tested routines).
double PrototypeMagnitude(Shape shape, double f, double g, double q, double omega) {
    const double w = kTwoPi * f;
    const auto section = [omega](const BiquadSection& s) { return std::abs(AnalogResponse(s, omega)); };
    const auto peak = [&](double peakQ) {
        const double a = std::pow(10.0, g / 40.0);
        return section({w * w, a * w / peakQ, 1, w * w, w / (a * peakQ), 1});
    };
    const auto shelf = [&](bool high) {
        const double a = DbToAmplitude(g), s = std::clamp(q, 0.1, 1.0);
        const double m = std::sqrt(a) * std::sqrt((a + 1 / a) * (1 / s - 1) + 2) * w;
        return high ? section({a * w * w, a * m, a * a, a * w * w, m, 1})
                    : section({a * a * w * w, a * m, a, w * w, m, a});
    };
    const auto lowpass = [&](double lq) { return section({w * w, 0, 0, w * w, w / lq, 1}); };
    const auto highpass = [&](double hq) { return section({0, 0, 1, w * w, w / hq, 1}); };
    const auto butterworth = [&](bool high) {
        const double n = SlopeToOrder(SlopeFromQ(static_cast<float>(q), kQRange));
        const double x = high ? w / omega : omega / w;
        return 1.0 / std::sqrt(1.0 + std::pow(x, 2 * n));
    };
    const double position = (q - kQRange.min) / (kQRange.max - kQRange.min);
    switch (shape) {
        case Shape::kBell:
            return peak(q);
        case Shape::kBellProportionalQ:
            return peak(q * std::pow(10.0, std::abs(g) / 40.0));
        case Shape::kVintageBell:
            return peak(static_cast<float>(g < 0 ? q * std::max(1.0, std::sqrt(-g)) : q));
        case Shape::kLowShelf:
            return shelf(false);
        case Shape::kHighShelf:
            return shelf(true);
        case Shape::kLowPass:
            return lowpass(q);
        case Shape::kHighPass:
            return highpass(q);
        case Shape::kLowPass24:
            return std::pow(lowpass(std::sqrt(q)), 2);
        case Shape::kHighPass24:
            return std::pow(highpass(std::sqrt(q)), 2);
        case Shape::kFlatLowPass:
            return butterworth(false);
        case Shape::kFlatHighPass:
            return butterworth(true);
        case Shape::kBrickwallLowPass:
            return omega < w ? 1.0 : 0.0;
        case Shape::kBrickwallHighPass:
            return omega > w ? 1.0 : 0.0;
        case Shape::kVintageLowShelf:
            return section(AnalogVintageLowShelf(f, g, position));
        case Shape::kVintageHighShelf:
            return section(AnalogVintageHighShelf(f, g, position));
        case Shape::kBaxandallBass:
            return section(AnalogBaxandallBass(f, g, {-30, 15}));
        case Shape::kBaxandallTreble:
            return section(AnalogBaxandallTreble(f, g));
        case Shape::kResonantLowShelf:
            return section(AnalogResonantShelf(false, f, g, position * 2.3 + 0.2));
        case Shape::kResonantHighShelf:
            return section(AnalogResonantShelf(true, f, g, position * 2.3 + 0.2));
        case Shape::kBandShelf: {
            const double x = 1 / (2 * q);
            const auto s = AnalogBandShelf(f, g, std::sqrt(0.5), 2 / std::log(2.0) * std::asinh(x));
            return section(s[0]) * section(s[1]);
        }
    }
    return 1.0;
}

// Peak Q of the bell shapes: from Q 10 on the design blends in the textbook (bilinear) section on purpose.
double BellQ(Shape shape, double g, double q) {
    switch (shape) {
        case Shape::kBellProportionalQ:
            return q * std::pow(10.0, std::abs(g) / 40.0);
        case Shape::kVintageBell:
            return g < 0 ? q * std::max(1.0, std::sqrt(-g)) : q;
        default:
            return q;
    }
}

// Where the magnitude comparison applies. The brickwall cuts are bilinear designs without an analog
// counterpart to follow (their pass and stop bands are checked on their own); the circuit shelves fit at a
// multiple of their corner (24 f, 48 f), so their corners stay in the range the circuits are built for.
bool Compared(Shape shape, double f, double g, double q) {
    switch (shape) {
        case Shape::kBrickwallLowPass:
        case Shape::kBrickwallHighPass:
            return false;
        case Shape::kBell:
        case Shape::kBellProportionalQ:
        case Shape::kVintageBell:
            return BellQ(shape, g, q) <= 10.0;
        case Shape::kVintageLowShelf:
        case Shape::kBaxandallBass:
            return f <= 1000.0;
        default:
            return true;
    }
}

// Largest difference from the prototype in dB, at band frequencies up to 0.3 fs, measured from 20 Hz to
// 0.4 fs wherever the prototype is above −30 dB. Equation-error fits on 129 points are least squares, not
// minimax: a few tenths of a dB is their normal error near the corner.
double ToleranceDb(Shape shape) {
    switch (shape) {
        case Shape::kFlatHighPass:
            return 1.6;  // the first-order section deep in its skirt (−30 dB)
        case Shape::kBandShelf:
            return 1.5;  // narrow deep cuts near 0.3 fs
        case Shape::kBaxandallBass:
            return 2.5;  // the plateau, fitted at 48 f with few points below the corner
        default:
            return 1.2;
    }
}

struct Worst {
    double errorDb = 0.0;
    double rate = 0, f = 0, g = 0, q = 0, at = 0;
};

TEST(BandDesignProperty, SectionsAreStableAndFollowTheirPrototype) {
    const double kRates[] = {44100, 48000, 96000};
    const double kGains[] = {-24, -12, -3, 3, 12};
    const double kFrequencies[] = {30, 200, 1000, 5000, 12000, 18000};
    const double kQs[] = {0.3, 0.707, 2, 6, 11};
    for (std::uint32_t shapeValue = 0; shapeValue < kShapeCount; ++shapeValue) {
        const Shape shape = static_cast<Shape>(shapeValue);
        SCOPED_TRACE(kShapeNames[shapeValue]);
        Worst worst;
        for (double rate : kRates) {
            IIRDesign design(static_cast<float>(rate));
            for (double f : kFrequencies) {
                if (f > 0.3 * rate) continue;
                for (double g : kGains) {
                    for (double q : kQs) {
                        const CoefficientSet set =
                            DesignShape(shapeValue, rate, f, g, q, design, kGainRange, kQRange);
                        for (std::uint32_t i = 0; i < set.count / 6; ++i) {
                            const BiquadSection s = set.Section(i);
                            const auto root = std::sqrt(std::complex<double>(s.a1 * s.a1 - 4 * s.a2));
                            for (const auto pole : {(-s.a1 + root) / 2.0, (-s.a1 - root) / 2.0}) {
                                ASSERT_LT(std::abs(pole), 1.0)
                                    << rate << " Hz, f " << f << " g " << g << " q " << q;
                            }
                        }
                        if (!Compared(shape, f, g, q)) continue;
                        for (double at = 20; at < 0.4 * rate; at *= 1.1) {
                            double digital = 1.0;
                            for (std::uint32_t i = 0; i < set.count / 6; ++i) {
                                digital *= std::abs(DigitalResponse(set.Section(i), kTwoPi * at / rate));
                            }
                            const double analog = PrototypeMagnitude(shape, f, g, q, kTwoPi * at);
                            if (AmplitudeToDb(analog) < -30) continue;
                            const double error = std::abs(AmplitudeToDb(digital) - AmplitudeToDb(analog));
                            if (error > worst.errorDb) worst = {error, rate, f, g, q, at};
                        }
                    }
                }
            }
        }
        EXPECT_LE(worst.errorDb, ToleranceDb(shape))
            << "at " << worst.at << " Hz, rate " << worst.rate << ", f " << worst.f << ", g " << worst.g
            << ", q " << worst.q;
        std::printf("%-22s worst %.3f dB at %g Hz (rate %g, f %g, g %g, q %g)\n", kShapeNames[shapeValue],
                    worst.errorDb, worst.at, worst.rate, worst.f, worst.g, worst.q);
    }
}

}  // namespace
}  // namespace DSP::Shared::EqualizerIIR
