#pragma once

// Decibel conversions and the frequency response of one second-order section, shared by the equalizer's
// designs and their tests. Pure functions, safe on any thread.

#include <cmath>
#include <complex>

#include "dsp/framework/kernels/biquad_design.h"

namespace DSP {

/// 10^(dB/20) as exp(dB × ln 10 / 20); 0 below −400 dB, where the exponential would only underflow.
[[nodiscard]] inline double DbToAmplitude(double db) noexcept {
    return db < -400.0 ? 0.0 : std::exp(db * 0.11512925464970228);
}

/// 20·log10(x) as ln x × 20 / ln 10; −400 for x < 1e-20 (silence, and zero or negative input).
[[nodiscard]] inline double AmplitudeToDb(double x) noexcept {
    return x < 1e-20 ? -400.0 : std::log(x) * 8.685889638065037;
}

/// H(jΩ) of an analog section in ascending powers of s, Ω in rad/s.
[[nodiscard]] inline std::complex<double> AnalogResponse(const BiquadSection& s, double angular) noexcept {
    const std::complex<double> num(s.b0 - s.b2 * angular * angular, s.b1 * angular);
    const std::complex<double> den(s.a0 - s.a2 * angular * angular, s.a1 * angular);
    return num / den;
}

/// H(e^{jθ}) of a digital section, θ in radians per sample.
[[nodiscard]] inline std::complex<double> DigitalResponse(const BiquadSection& s, double theta) noexcept {
    const std::complex<double> z1 = std::polar(1.0, -theta);
    const std::complex<double> z2 = z1 * z1;
    return (s.b0 + s.b1 * z1 + s.b2 * z2) / (s.a0 + s.a1 * z1 + s.a2 * z2);
}

}  // namespace DSP
