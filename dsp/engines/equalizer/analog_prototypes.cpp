/*
 * Computes analog filter sections from a corner frequency, a gain and a shape parameter by closed
 * formulas, without keeping any state. The vintage high shelf is the low shelf with its
 * coefficients reversed, and the band shelf is split into two sections by BandTransformRoots; the
 * other shapes fill their six values directly. Several functions return early for no gain, where
 * the vintage and treble formulas would end in 0/0.
 */
#include "dsp/engines/equalizer/analog_prototypes.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

#include "dsp/engines/equalizer/section_response.h"

namespace DSP {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The roots of u² + b·u + c (b² < 4c) mapped through u = s + 1/s: the conjugate pair of s outside the unit
// circle and the pair inside, as the monic quadratics (|z|², −2 Re z, 1).
struct QuadraticPair {
    BiquadSection outer, inner;  // only b0…b2 are used
};

QuadraticPair BandTransformRoots(double b, double c) {
    // One root u is enough, since its conjugate only yields the conjugate s. The max keeps a
    // rounding error from putting a negative number under the root when 4c is close to b².
    const std::complex<double> u(-b / 2.0, std::sqrt(std::max(4.0 * c - b * b, 0.0)) / 2.0);
    const std::complex<double> root = std::sqrt(u * u - 4.0);
    std::complex<double> z1 = (u + root) / 2.0;
    std::complex<double> z2 = (u - root) / 2.0;  // z1 · z2 = 1
    // The complex root may take either sign, so the larger solution is sorted out here;
    // AnalogBandShelf relies on the order to pair zeros with poles.
    if (std::abs(z1) < std::abs(z2)) std::swap(z1, z2);
    const auto monic = [](std::complex<double> z) {
        return BiquadSection{std::norm(z), -2.0 * z.real(), 1.0, 0.0, 0.0, 0.0};
    };
    return {monic(z1), monic(z2)};
}

}  // namespace

BiquadSection AnalogVintageLowShelf(double frequency, double gainDb, double amount) noexcept {
    if (std::abs(gainDb) < 0.01) return kIdentitySection;
    const double xc = std::clamp(amount, 0.0, 1.0);
    const double level = DbToAmplitude(std::min(std::abs(gainDb), kVintageShelfMaxGainDb));
    // The circuit's own arithmetic: (L − 1)·1.31 / (1.2·(13.1 − L)) with its component scalings.
    const double m = -((level - 1.0) * 1000.0 * 10000.0 * 1.31e8) /
                     ((level * 1000.0 * 10000.0 - 1.2e8 - 1e7 - 1e6) * 12000.0 * 10000.0);
    // Blends from 0.001 at amount 0 to min(m, 0.999) at amount 1. It stays above zero for m > 0,
    // which matters because k contains it as a factor.
    const double o = xc * (std::min(m, 0.999) - 0.001) + 0.001;
    const double g = 4.4e-5 / frequency;
    const double h = g * 0.04545454545454545;
    const double k = 1e24 * m * o * g * h;
    BiquadSection s;
    // With level 2 (about 6 dB) and amount 0, m ≈ 0.098 and o = 0.001, so b0/a0 ≈ 2.87/1.44 ≈ 2 at
    // DC. The factor k cancels.
    s.b0 = k * (131.0 * m * o + 15.72 * m + 1.31);
    s.b1 = k * (1.572e6 * m * o * h + 1.31e4 * m * g + 1.31e5 * o * h);
    s.b2 = k * 1.31e9 * m * o * g * h;
    s.a0 = k * (10.0 * m * o + 1.2 * m + 11.0 * o + 1.31);
    s.a1 = k * (1.1e5 * m * o * g + 1.2e5 * m * o * h + 1.31e4 * m * g + 1.31e5 * o * h);
    // Equal s² terms bring the response back to 0 dB far above the corner.
    s.a2 = s.b2;
    // The section was built for |gainDb|; exchanging numerator and denominator turns the boost
    // into its reciprocal.
    if (gainDb < 0.0) {
        std::swap(s.b0, s.a0);
        std::swap(s.b1, s.a1);
        std::swap(s.b2, s.a2);
    }
    if (std::signbit(s.a2) != std::signbit(s.a0)) s.a2 = -s.a2;
    if (std::signbit(s.a1) != std::signbit(s.a0)) s.a1 = -s.a1;
    return s;
}

BiquadSection AnalogVintageHighShelf(double frequency, double gainDb, double amount) noexcept {
    if (std::abs(gainDb) < 0.01) return kIdentitySection;
    const BiquadSection low = AnalogVintageLowShelf(frequency, gainDb, amount);
    const double w = (kTwoPi * frequency) * (kTwoPi * frequency);
    // Putting w/s for s and multiplying by s² reverses the coefficient order, with one factor w
    // for each power of s.
    return {low.b2 * w * w, low.b1 * w, low.b0, low.a2 * w * w, low.a1 * w, low.a0};
}

BiquadSection AnalogBaxandallBass(double frequency, double gainDb, GainRange range) noexcept {
    if (gainDb <= -400.0) return kIdentitySection;
    const double d = std::clamp(gainDb, range.low, range.high);
    // The limit on the gain's own side sets the control's span. A gain of 0 takes the low limit,
    // so that must lie below 0: otherwise f is 0 and the divisions fail.
    const double c = d > 0.0 ? 2.0 * range.high : -2.0 * range.low;
    const double w = kTwoPi * frequency;
    const double e = DbToAmplitude(c);
    const double f = (e - 1.0) * 1e5;
    const double sum = f + 1e5;
    const double l = std::sqrt(sum) / (std::sqrt(1e5) * f * w);
    const double o = DbToAmplitude(2.0 * d);
    // Chosen so that b0/a0 comes out as exactly o. No gain gives r = 0.5, and a gain at the upper
    // limit gives o = e and r = 1.
    const double r = (sum * o - 1e5) / ((o + 1.0) * f);  // the control's position
    const double u = 1.0 - r;
    BiquadSection s;
    s.b0 = r * f + 1e5;
    s.a0 = u * f + 1e5;
    // The product r·u vanishes at either end of the control, which drops the section to first
    // order there.
    s.b2 = r * 1e5 * u * f * f * l * l;
    s.a2 = s.b2;
    s.b1 = (u * s.b0 + r * 1e5) * l * f;
    s.a1 = l * f * (s.a0 * r + u * 1e5);
    return s;
}

std::array<BiquadSection, 2> AnalogBandShelf(double frequency, double gainDb, double q,
                                             double bandwidth) noexcept {
    // At the centre u is 0 and the response is A·B² / (B²/A) = A², hence the 40: for 6 dB A ≈
    // 1.413 and A² ≈ 1.995.
    const double a = std::pow(10.0, gainDb / 40.0);
    // Keeps 4c − b² = A·B²·(4 − 1/Q²) above zero for the zeros, and likewise for the poles, as
    // BandTransformRoots requires.
    const double qq = std::max(q, 0.5001);
    const double w0 = kTwoPi * frequency;
    const double sqrtA = std::sqrt(a);
    // With ω0 = 1: numerator u² + (√A/Q)·B·u + A·B², denominator u² + B/(√A·Q)·u + B²/A, u = s + 1/s.
    const QuadraticPair zeros = BandTransformRoots(sqrtA / qq * bandwidth, a * bandwidth * bandwidth);
    const QuadraticPair poles = BandTransformRoots(bandwidth / (sqrtA * qq), bandwidth * bandwidth / a);
    const auto section = [w0](const BiquadSection& num, const BiquadSection& den) {
        return BiquadSection{num.b0, num.b1 / w0, num.b2 / (w0 * w0),
                             den.b0, den.b1 / w0, den.b2 / (w0 * w0)};
    };
    // Outer goes with outer so that without gain each section cancels by itself, not just their
    // product.
    return {section(zeros.outer, poles.outer), section(zeros.inner, poles.inner)};
}

BiquadSection AnalogBaxandallTreble(double frequency, double gainDb) noexcept {
    if (gainDb == 0.0) return {1.0, 1.0, 0.0, 1.0, 1.0, 0.0};
    const double a = DbToAmplitude(gainDb);
    constexpr double r1 = 100000.0, r2 = 500000.0, r3 = 570000.0, r4 = 1040000.0;
    const double d = (a - 1.0) * r2 * r3 - (a + 1.0) * r1 * r4;
    const double s = std::sqrt(4.0 * (a - 1.0) * a * r2 * r1 * r3 * r4 + d * d);
    // Root of P·x² − d·x − a·r1·r4 with P = (a − 1)·r2·r3. That polynomial is −a·r1·r4 at x = 0
    // and r1·r4 at x = 1, so one root lies between, and this is it for boost and cut alike.
    const double x = (s + d) / (2.0 * (a - 1.0) * r2 * r3);
    const double y = x - 1.0;
    const double k = 74807.69230769231 / (kTwoPi * frequency);
    // Equal constant terms give 0 dB at DC, and b1/a1 equals a, the gain at high frequencies. As y
    // is negative, all nonzero coefficients share one sign.
    return {-389000000000.0,
            (14250000.0 * y * x - 5200000.0 * x) * k,
            0.0,
            -389000000000.0,
            (2350000.0 * y + 2850000.0 * y + 14250000.0 * y * x) * k,
            0.0};
}

BiquadSection AnalogResonantShelf(bool high, double frequency, double gainDb, double resonance) noexcept {
    if (gainDb == 0.0) return kIdentitySection;
    const double w = kTwoPi * frequency;
    const double r = resonance;
    if (!high) {
        const double sqrtA = std::sqrt(DbToAmplitude(gainDb));
        // For an amplitude of 2, a² = 2w² and b² = w²/2, so the plateau a²/b² is 4, twice the gain
        // in dB.
        const double a = w * sqrtA, b = w / sqrtA;
        return {a * a, a / r, 1.0, b * b, b / r, 1.0};
    }
    const double a2 = DbToAmplitude(2.0 * gainDb);
    const double sqrtA = std::sqrt(std::sqrt(a2));
    const double a = w * sqrtA, b = w / sqrtA;
    return {b * b * a2, a2 * b / r, a2, a * a, a / r, 1.0};
}

}  // namespace DSP
