#pragma once

// Direct evaluation of designed sections for the tests: the magnitude of a cascade on the unit circle and
// the pole radii of one section.

#include <cmath>
#include <complex>
#include <cstddef>

#include "dsp/framework/kernels/biquad_design.h"

namespace DSP::Testing {

inline std::complex<double> SectionResponse(const BiquadSection& s, double frequency, double sampleRate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.141592653589793 * frequency / sampleRate);
    return (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (s.a0 + s.a1 * z1 + s.a2 * z1 * z1);
}

/// The cascade's gain in dB at `frequency`, evaluated as the DFT of the difference equation.
inline double CascadeGainDb(const BiquadSection* sections, std::size_t count, double frequency,
                            double sampleRate) {
    std::complex<double> h = 1.0;
    for (std::size_t i = 0; i < count; ++i)
        h *= SectionResponse(sections[i], frequency, sampleRate);
    return 20.0 * std::log10(std::abs(h));
}

/// The larger pole radius of z² + a1 z + a2.
inline double LargestPoleRadius(const BiquadSection& s) {
    const std::complex<double> disc = std::sqrt(std::complex<double>(s.a1 * s.a1 - 4.0 * s.a2));
    return std::max(std::abs((-s.a1 + disc) / 2.0), std::abs((-s.a1 - disc) / 2.0));
}

}  // namespace DSP::Testing
