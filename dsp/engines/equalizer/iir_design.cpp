/*
 * Turns analog filter shapes into digital biquads that follow the analog magnitude. Each design
 * writes its target into the shared magnitude array through Sample, then FitMagnitude derives a
 * phase, solves for five coefficients, moves them to the real sample rate and stabilises them.
 * Sample has to run first and with the same design rate, because the fit reads whatever the array
 * holds and takes the grid to belong to the rate it is given. The low-passes are rescaled at DC
 * afterwards, and the peak is blended with a textbook section.
 */
#include "dsp/engines/equalizer/iir_design.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "dsp/engines/equalizer/section_response.h"
#include "platform/sigkit/stats.h"

namespace DSP {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPiSingle = 6.2831854820251465;  // 2π rounded to single precision
constexpr double kTwoPiDouble = 6.28318530717959;    // the peak's own rounding of 2π
constexpr double kIirTwoPi = 6.283185307179586;
constexpr int kFftSize = 256;
constexpr double kPoleLimit = 0.999999;

// (p0 + p1 z⁻¹ + p2 z⁻²) at rate B/2 to the analog domain and back at rate K/2, both without pre-warping.
std::array<double, 3> Rerate(double p0, double p1, double p2, double b, double k) {
    // Substituting z⁻¹ = (b − s)/(b + s) gives e2 s² + e1 s + e0, and s = k(1 − z⁻¹)/(1 + z⁻¹)
    // leads back. The common factors (b + s)² and (1 + z⁻¹)² are dropped, so the result is only
    // meaningful as a ratio of two polynomials sent through the same b and k. With b = k the input
    // returns multiplied by 4k².
    const double e2 = p0 - p1 + p2;
    const double e1 = 2.0 * b * (p0 - p2);
    const double e0 = b * b * (p0 + p1 + p2);
    const double k2 = k * k;
    return {k2 * e2 + k * e1 + e0, -2.0 * k2 * e2 + 2.0 * e0, k2 * e2 - k * e1 + e0};
}

// Reflects poles outside the unit circle inside and limits their radius; the gain factor keeps the level.
BiquadSection StabilisePoles(BiquadSection s) {
    // Works on z² + a1 z + a2, so a0 must already be 1. With a1 = −1 and a2 = 1.21 the pair has
    // radius 1.1: it moves to 1/1.1, the gain becomes 1/1.21 ≈ 0.826, and a1 and a2 become about
    // −0.826 and 0.826.
    double gain = 1.0;
    const double disc = s.a1 * s.a1 - 4.0 * s.a2;
    if (disc < 0.0) {
        double radius = std::hypot(-s.a1 / 2.0, std::sqrt(-disc) / 2.0);
        double re = -s.a1 / 2.0;
        if (radius > 1.0) {
            radius = 1.0 / radius;  // the pole moves to 1/r̄
            gain = radius * radius;
            re *= radius * radius;
        }
        // Tested after the reflection because a radius just above 1 lands just below 1, which can
        // still exceed the limit. A radius of exactly 1 skips the reflection and is caught here.
        if (radius > kPoleLimit) {
            re *= kPoleLimit / radius;
            gain *= kPoleLimit / radius;
            // The limited radius enters a2 as well as a1: otherwise the pair keeps its old radius.
            radius = kPoleLimit;
        }
        s.a1 = -2.0 * re;
        s.a2 = radius * radius;
    } else {
        // Two real poles, or a double one when disc is 0, are treated separately since only one
        // may lie outside. For a1 = −3.5 and a2 = 3 the poles 2 and 1.5 become 1/2 and 2/3, with a
        // gain of 1/3.
        const double root = std::sqrt(disc);
        double poles[2] = {(root - s.a1) / 2.0, (-s.a1 - root) / 2.0};
        for (double& r : poles) {
            if (std::abs(r) > 1.0) {
                r = 1.0 / r;
                gain *= r;
            }
            if (r > kPoleLimit) {
                gain *= kPoleLimit / r;
                r = kPoleLimit;
            } else if (r < -kPoleLimit) {
                gain *= -kPoleLimit / r;
                r = -kPoleLimit;
            }
        }
        s.a1 = -(poles[0] + poles[1]);
        s.a2 = poles[0] * poles[1];
    }
    s.b0 *= gain;
    s.b1 *= gain;
    s.b2 *= gain;
    return s;
}

// Mirrors zeros outside the unit circle inside, rescaling the numerator so that the magnitude keeps its
// shape.
BiquadSection ReflectZeros(BiquadSection s) {
    // No design yields b0 = 0, but a numerator without it has no roots to reflect: keep it, not NaN.
    if (s.b0 == 0.0) return s;
    // Collects the product of the reflected zeros' new radii (signed for real zeros); dividing by
    // it undoes the level change. The numerator 1, −1, 4 has zeros of radius 2, gets a divisor of
    // 0.25 and ends as 4, −1, 1, which has the same magnitude at every frequency. Zeros exactly on
    // the circle stay there, as there is no radius limit like the one for poles.
    double divisor = 1.0;
    const double disc = s.b1 * s.b1 - 4.0 * s.b0 * s.b2;
    if (disc < 0.0) {
        const std::complex<double> r(-s.b1 / (2.0 * s.b0), std::sqrt(-disc) / (2.0 * s.b0));
        double radius = std::abs(r);
        double re = r.real();
        if (radius > 1.0) {
            radius = 1.0 / radius;
            divisor = radius * radius;
            re *= divisor;
        }
        s.b1 = -2.0 * s.b0 * re;
        s.b2 = s.b0 * radius * radius;
    } else {
        const double root = std::sqrt(disc);
        double r1 = (-s.b1 - root) / (2.0 * s.b0);
        double r2 = (root - s.b1) / (2.0 * s.b0);
        if (std::abs(r2) > 1.0) {
            r2 = 1.0 / r2;
            divisor = r2;
        }
        if (std::abs(r1) > 1.0) {
            r1 = 1.0 / r1;
            divisor *= r1;
        }
        s.b1 = -(r1 + r2) * s.b0;
        s.b2 = s.b0 * r1 * r2;
    }
    s.b0 /= divisor;
    s.b1 /= divisor;
    s.b2 /= divisor;
    return s;
}

// Scales the numerator so that the section passes DC at exactly 0 dB.
BiquadSection UnityAtDc(BiquadSection s) {
    // At DC z⁻¹ is 1, so the response is the sum of the b's over the sum of the a's. The
    // least-squares fit meets DC only approximately; this removes the remainder. The numerator
    // must not sum to zero.
    const double scale = (s.a0 + s.a1 + s.a2) / (s.b0 + s.b1 + s.b2);
    s.b0 *= scale;
    s.b1 *= scale;
    s.b2 *= scale;
    return s;
}

double AnalogMagnitude(const BiquadSection& s, double angular) {
    return std::abs(AnalogResponse(s, angular));
}

// The shelving prototype's shared values: A, and √A·L·ω of its s term.
struct ShelfTerms {
    double a, middle, w;
};

ShelfTerms Shelf(double f, double gainDb, double slope) {
    // A is 10^(gainDb/20) and the shelves' plateau is A², hence twice gainDb: 6 dB gives A ≈ 1.995
    // and a plateau of 12 dB.
    const double a = DbToAmplitude(gainDb);
    const double s = std::clamp(slope, 0.0, 1.0);
    // At slope 1 the first product vanishes and l is √2. Smaller slopes raise l without bound, and
    // slope 0 makes it infinite.
    const double l = std::sqrt((a + 1.0 / a) * (1.0 / s - 1.0) + 2.0);
    const double w = kTwoPiSingle * f;
    return {a, std::sqrt(a) * l * w, w};
}

}  // namespace

BiquadSection StabiliseSection(const BiquadSection& section) noexcept {
    return ReflectZeros(StabilisePoles(section));
}

IIRDesign::IIRDesign(float sampleRateIn) : sampleRateF(sampleRateIn), sampleRate(sampleRateIn) {
    fft.SetSize(kFftSize);
}

double IIRDesign::GridAngular(int p, float designRate) const noexcept {
    // The frequency at which grid point p ends up after Rerate's unwarped mapping, so the target
    // is read where the finished section will show it. At a design rate of 8000 and a sample rate
    // of 48000, p = 64 gives 96000·atan(1/6) ≈ 15854 rad/s, about 2523 Hz instead of 12 kHz: a low
    // design rate crowds the points towards low frequencies. The last point reaches the real
    // Nyquist frequency at any positive design rate.
    return 2.0 * sampleRate * std::atan(std::tan(kPi * p / kFftSize) * double{designRate} / sampleRate);
}

template <typename Magnitude>
void IIRDesign::Sample(float designRate, Magnitude&& magnitudeAt) noexcept {
    for (int p = 0; p < kPoints; ++p) {
        magnitude[p] = static_cast<float>(magnitudeAt(GridAngular(p, designRate)));
    }
}

void IIRDesign::MinimumPhase() noexcept {
    // The log magnitude as a real, even spectrum; its inverse is the real cepstrum. Folding the anti-causal
    // half onto the causal one gives the cepstrum of the minimum-phase response, whose spectrum's imaginary
    // part is that response's phase.
    for (int p = 0; p < kPoints; ++p) {
        cepstrum[2 * p] = logMagnitude[p];
        cepstrum[2 * p + 1] = 0.0f;
    }
    fft.Inverse(cepstrum.data(), cepstrum.data());
    // Entries 0 and 128 are their own mirror images, so they are not doubled.
    for (int n = 1; n < kFftSize / 2; ++n)
        cepstrum[n] *= 2.0f;
    std::fill(cepstrum.begin() + kFftSize / 2 + 1, cepstrum.end(), 0.0f);
    fft.Forward(cepstrum.data(), cepstrum.data());
    for (int p = 0; p < kPoints; ++p)
        phase[p] = cepstrum[2 * p + 1];
}

bool IIRDesign::Solve(int unknowns) noexcept {
    const auto y = rows.col(0);
    if (unknowns == 5) {
        const auto m = rows.rightCols<5>();
        // The normal equations reduce 129 rows to a 5 × 5 system. All sizes are fixed at compile
        // time, so the solver needs no heap.
        const Eigen::Matrix<double, 5, 5> normal = m.transpose() * m;
        solver5.compute(normal);
        solution = solver5.solve(m.transpose() * y);
    } else {
        // First order: a1, b0 and b1 only.
        Eigen::Matrix<double, kPoints, 3> m;
        m.col(0) = rows.col(1);
        m.col(1) = rows.col(3);
        m.col(2) = rows.col(4);
        const Eigen::Matrix<double, 3, 3> normal = m.transpose() * m;
        solver3.compute(normal);
        const Eigen::Matrix<double, 3, 1> x = solver3.solve(m.transpose() * y);
        // Stored in the five-unknown order a1, a2, b0, b1, b2 with a2 and b2 at zero, so the
        // caller reads both orders alike.
        solution << x(0), 0.0, x(1), x(2), 0.0;
    }
    return solution.allFinite();
}

BiquadSection IIRDesign::FitMagnitude(float designRate) noexcept {
    const float mean = SigKit::Mean(magnitude.data(), kPoints).value_or(0.0f);
    const float deviation = SigKit::StdDev(magnitude.data(), kPoints).value_or(0.0f);
    const BiquadSection gainOnly{mean, 0.0, 0.0, 1.0, 0.0, 0.0};
    // A flat target has zero phase, which makes the a1 and b1 columns proportional and the system
    // singular. Returning the mean avoids that and keeps pure gains exact. A NaN mean fails this
    // comparison and reaches the next test.
    if (deviation / std::abs(mean) < 1e-9f) return gainOnly;
    if (!std::isfinite(mean)) return kIdentitySection;

    // The floor keeps the logarithm finite where the target is zero, as for a high-pass at DC.
    for (int p = 0; p < kPoints; ++p)
        logMagnitude[p] = std::max(std::log(magnitude[p]), -50.0f);
    MinimumPhase();

    // Equation error: the real part of B(e^{jθ}) − H·A(e^{jθ}) = 0 with A = 1 + a1 z⁻¹ + a2 z⁻².
    for (int p = 0; p < kPoints; ++p) {
        const float theta = static_cast<float>(kTwoPiSingle) * static_cast<float>(p) / kFftSize;
        const float m = magnitude[p];
        const float phi = phase[p];
        // Multiplying out the denominator makes the error linear in the coefficients: b0 + b1 cos
        // θ + b2 cos 2θ − a1 m cos(φ − θ) − a2 m cos(φ − 2θ) = m cos φ.
        rows(p, 0) = m * std::cos(phi);
        rows(p, 1) = -m * std::cos(phi - theta);
        rows(p, 2) = -m * std::cos(phi - 2.0f * theta);
        rows(p, 3) = 1.0;
        rows(p, 4) = std::cos(theta);
        rows(p, 5) = std::cos(2.0f * theta);
    }
    // A non-finite second-order solution falls back to first order, and failing that to the plain
    // mean gain.
    if (!Solve(5) && !Solve(3)) return gainOnly;

    const double b = 2.0f * designRate;
    const double k = 2.0f * sampleRateF;
    const auto num = Rerate(solution(2), solution(3), solution(4), b, k);
    const auto den = Rerate(1.0, solution(0), solution(1), b, k);
    // Dividing by den[0] sets a0 to 1, which the pole step relies on.
    const BiquadSection mapped{num[0] / den[0], num[1] / den[0], num[2] / den[0], 1.0,
                               den[1] / den[0], den[2] / den[0]};
    return StabiliseSection(mapped);
}

BiquadSection IIRDesign::Lowpass2(double f, double q) noexcept {
    const double w = kTwoPiSingle * f;
    Sample(static_cast<float>(8.0 * f), [&](double omega) {
        const double x = omega / (w * q);
        const double y = 1.0 - omega * omega / (w * w);
        return 1.0 / std::sqrt(x * x + y * y);
    });
    return UnityAtDc(FitMagnitude(static_cast<float>(8.0 * f)));
}

BiquadSection IIRDesign::Highpass2(double f, double q) noexcept {
    if (f <= 0.0) return kIdentitySection;
    const double w = kTwoPiSingle * f;
    // The low design rate puts most points into the stop band: for f = 200 Hz at 48 kHz, about 119
    // of the 128 grid steps lie below f.
    Sample(static_cast<float>(f / 3.0), [&](double omega) {
        return std::abs(-omega * omega / std::complex<double>(w * w - omega * omega, omega * w / q));
    });
    return FitMagnitude(static_cast<float>(f / 3.0));
}

BiquadSection IIRDesign::LowShelf(double f, double gainDb, double slope) noexcept {
    const ShelfTerms t = Shelf(f, gainDb, slope);
    // In ascending powers of s, b0/a0 is the DC gain A² and b2/a2 the high-frequency gain 1. The
    // high shelf swaps the two.
    const BiquadSection analog{t.a * t.a * t.w * t.w, t.a * t.middle, t.a, t.w * t.w, t.middle, t.a};
    const float rate = static_cast<float>(2.0 * f);
    Sample(rate, [&](double omega) { return AnalogMagnitude(analog, omega); });
    return FitMagnitude(rate);
}

BiquadSection IIRDesign::HighShelf(double f, double gainDb, double slope) noexcept {
    const ShelfTerms t = Shelf(f, gainDb, slope);
    const BiquadSection analog{t.a * t.w * t.w, t.a * t.middle, t.a * t.a, t.a * t.w * t.w, t.middle, 1.0};
    const float rate = static_cast<float>(2.0 * f);
    Sample(rate, [&](double omega) { return AnalogMagnitude(analog, omega); });
    return FitMagnitude(rate);
}

BiquadSection IIRDesign::Peak(double f, double gainDb, double q) noexcept {
    const double w = kTwoPiDouble * f;
    const double a = std::pow(10.0, gainDb / 40.0);
    const BiquadSection analog{w * w, a * w / q, 1.0, w * w, w / (a * q), 1.0};
    const float rate = static_cast<float>(4.0 * f);
    Sample(rate, [&](double omega) { return AnalogMagnitude(analog, omega); });
    const BiquadSection matched = FitMagnitude(rate);
    const BiquadSection textbook = PeakingBiquad(sampleRateF, f, gainDb, q);

    // How far the prototype at the Nyquist frequency still is from its high-frequency limit.
    const double nyquist = AnalogMagnitude(analog, kPi * sampleRateF);
    const double delta =
        AmplitudeToDb(nyquist + 1e-100) - AmplitudeToDb(std::abs(analog.b2 / analog.a2) + 1e-100);
    const double narrow = 0.07f * std::max(0.0f, static_cast<float>(q) - 10.0f);
    // A distance of only 0.001 dB already gives atan(10)·2/π ≈ 0.94, so the matched section
    // dominates unless the prototype is practically at its limit. Above Q = 10 each unit of Q
    // takes off 0.07, so Q = 20 leaves at most 0.3. At share 0 the blend returns the textbook
    // coefficients exactly.
    const double share = std::clamp(std::atan(std::abs(delta) * 10000.0) * (2.0 / kPi) - narrow, 0.0, 1.0);
    const auto blend = [share](double t, double m) { return t + (m - t) * share; };
    return {blend(textbook.b0, matched.b0), blend(textbook.b1, matched.b1), blend(textbook.b2, matched.b2),
            blend(textbook.a0, matched.a0), blend(textbook.a1, matched.a1), blend(textbook.a2, matched.a2)};
}

void IIRDesign::ButterworthLowpass(std::uint32_t order, std::span<BiquadSection> sections,
                                   double f) noexcept {
    if (order == 0) return;
    const double w = kIirTwoPi * f;
    // Order 7 needs four sections: three pole pairs and the real pole last. Pairs come in order of
    // falling resonance, so a span that is too short keeps the most resonant ones.
    const std::uint32_t count = std::min<std::size_t>((order + 1) / 2, sections.size());
    const float rate = static_cast<float>(8.0 * f);
    for (std::uint32_t i = 1; i <= count; ++i) {
        BiquadSection analog{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
        if (order % 2 == 1 && i == (order + 1) / 2) {
            analog.a1 = 1.0 / w;  // the real pole of an odd order
        } else {
            analog.a1 = -2.0 * std::cos((2.0 * i + order - 1.0) * kPi / (2.0 * order)) / w;
            analog.a2 = 1.0 / (w * w);
        }
        Sample(rate, [&](double omega) { return AnalogMagnitude(analog, omega); });
        sections[i - 1] = UnityAtDc(FitMagnitude(rate));
    }
}

BiquadSection IIRDesign::MatchAnalog(const BiquadSection& analog, float designRate) noexcept {
    // Six zeros would sample as 0/0, so they are caught before the grid is filled.
    if (analog == BiquadSection{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}) return kIdentitySection;
    Sample(designRate, [&](double omega) { return AnalogMagnitude(analog, omega); });
    return FitMagnitude(designRate);
}

}  // namespace DSP
