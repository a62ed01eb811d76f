/*
 * Computes filter coefficients: a peaking section from frequency, gain and Q, and a digital
 * section from an analog one by the bilinear transform. Both divide by the leading denominator
 * term, so a0 is 1, and both return kIdentitySection for the inputs they refuse, which leaves the
 * signal unchanged. The functions keep no state and can be called in any order.
 */
#include "dsp/framework/kernels/biquad_design.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSP {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;  // 6.283185307179586
constexpr double kLn10 = 2.302585092994046;

bool Finite(const BiquadSection& s) {
    return std::isfinite(s.b0) && std::isfinite(s.b1) && std::isfinite(s.b2) && std::isfinite(s.a0) &&
           std::isfinite(s.a1) && std::isfinite(s.a2);
}

}  // namespace

void IdentitySection(double* coefficients, std::uint32_t order) noexcept {
    if (order == 0) return;
    // The order + 1 numerator taps come first, so a0 sits at index order + 1. Order 2 gives six
    // doubles: 1 0 0 1 0 0.
    std::fill_n(coefficients, 2 * std::size_t{order} + 2, 0.0);
    coefficients[0] = 1.0;
    coefficients[order + 1] = 1.0;
}

BiquadSection PeakingBiquad(double sampleRate, double frequency, double gainDb, double q) noexcept {
    if (!std::isfinite(sampleRate) || !std::isfinite(frequency) || !std::isfinite(gainDb) ||
        !std::isfinite(q) || sampleRate <= 0.0 || frequency <= 0.0 || q <= 0.0 ||
        frequency > sampleRate / 2.0 || gainDb == 0.0) {
        return kIdentitySection;
    }
    // The divisor is 40, not 20, because a scales the numerator and 1/a the denominator, so the
    // gain at the centre is a squared. For 12 dB, a is about 1.995 and its square about 3.98.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = kTwoPi * frequency / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double norm = 1.0 + alpha / a;
    BiquadSection s;
    s.b0 = (1.0 + alpha * a) / norm;
    s.b1 = -2.0 * std::cos(w) / norm;
    s.b2 = (1.0 - alpha * a) / norm;
    s.a0 = 1.0;
    // Numerator and denominator share the middle term, so b1 is reused.
    s.a1 = s.b1;
    s.a2 = (1.0 - alpha / a) / norm;
    return s;
}

BiquadSection BilinearTransform(const BiquadSection& analog, double sampleRate,
                                std::optional<double> prewarpHz,
                                std::optional<double> analogAngular) noexcept {
    double k = 2.0 * sampleRate;
    if (prewarpHz && *prewarpHz > 0.0 && *prewarpHz < sampleRate / 2.0) {
        const double digitalAngular = kTwoPi * *prewarpHz;
        // This K replaces 2 fs so that the chosen frequency lands exactly: for 2000 Hz at 48000 it
        // is about 95451 instead of 96000.
        k = analogAngular.value_or(digitalAngular) / std::tan(digitalAngular / (2.0 * sampleRate));
    }
    const double k2 = k * k;
    BiquadSection s;
    // These sums come from putting s = K(1 - z⁻¹)/(1 + z⁻¹) into the section and multiplying
    // through by (1 + z⁻¹)². The first-order terms cancel in the middle taps, which is why b1 and
    // a1 have no part with K alone.
    s.b0 = analog.b0 + analog.b1 * k + analog.b2 * k2;
    s.b1 = 2.0 * analog.b0 - 2.0 * analog.b2 * k2;
    s.b2 = analog.b0 - analog.b1 * k + analog.b2 * k2;
    s.a0 = analog.a0 + analog.a1 * k + analog.a2 * k2;
    s.a1 = 2.0 * analog.a0 - 2.0 * analog.a2 * k2;
    s.a2 = analog.a0 - analog.a1 * k + analog.a2 * k2;
    if (s.a0 == 0.0) return kIdentitySection;
    const double a0 = s.a0;
    s = {s.b0 / a0, s.b1 / a0, s.b2 / a0, 1.0, s.a1 / a0, s.a2 / a0};
    return Finite(s) ? s : kIdentitySection;
}

double ProportionalQ(double q, double gainDb) noexcept {
    // exp(x ln 10) is 10^x: a gain of 20 or -20 dB multiplies q by 10^0.5, about 3.162.
    return std::exp(std::fabs(gainDb) / 40.0 * kLn10) * q;
}

}  // namespace DSP
