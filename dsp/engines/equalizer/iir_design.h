#pragma once

// Magnitude-matched design of second-order sections. A shape's analog prototype is sampled at 129
// frequencies, given a minimum phase through the real cepstrum, fitted by a biquad at a virtual design rate
// in linear least squares, mapped to the real sample rate through the analog domain and stabilised. Unlike
// the plain bilinear transform the result follows the prototype up to the Nyquist frequency.
//
// Construction allocates (FFT plan and work buffers); a design allocates nothing. One object serves one
// design at a time and keeps nothing between designs: use one object per thread.

#include <array>
#include <cstdint>
#include <span>

#include <Eigen/Dense>

#include "dsp/framework/kernels/biquad_design.h"
#include "dsp/framework/kernels/fft_holder.h"

namespace DSP {

class IIRDesign {
public:
    static constexpr int kPoints = 129;  // DC … Nyquist of a 256-point spectrum

    /// Plans the 256-point FFT. Throws std::bad_alloc when the kit cannot.
    explicit IIRDesign(float sampleRate);

    // A copy would share the FFT holder's buffers.
    IIRDesign(const IIRDesign&) = delete;
    IIRDesign& operator=(const IIRDesign&) = delete;

    /// Second-order low-pass at f Hz with quality q, exactly 0 dB at DC.
    [[nodiscard]] BiquadSection Lowpass2(double f, double q) noexcept;
    /// Second-order high-pass; the identity for f ≤ 0.
    [[nodiscard]] BiquadSection Highpass2(double f, double q) noexcept;
    /// Shelves whose plateau is A² = 2·gainDb in dB (the far side stays at 0 dB); slope in [0, 1] (clamped).
    [[nodiscard]] BiquadSection LowShelf(double f, double gainDb, double slope) noexcept;
    [[nodiscard]] BiquadSection HighShelf(double f, double gainDb, double slope) noexcept;
    /// Peaking section of gainDb at f, blended towards the textbook section where the prototype has already
    /// reached its asymptote at the Nyquist frequency and for narrow peaks (fully textbook from Q ≈ 24.3).
    [[nodiscard]] BiquadSection Peak(double f, double gainDb, double q) noexcept;
    /// Butterworth low-pass of `order` (≥ 1) into ⌈order/2⌉ sections, each 0 dB at DC. Sections beyond
    /// the span's size are not written.
    void ButterworthLowpass(std::uint32_t order, std::span<BiquadSection> sections, double f) noexcept;
    /// The match of any analog section at `designRate` Hz (default: the sample rate); six zeros give the
    /// identity.
    [[nodiscard]] BiquadSection MatchAnalog(const BiquadSection& analog, float designRate) noexcept;
    [[nodiscard]] BiquadSection MatchAnalog(const BiquadSection& analog) noexcept {
        return MatchAnalog(analog, sampleRateF);
    }

    /// The fit of the magnitudes last sampled (see Magnitudes()) at `designRate`.
    [[nodiscard]] BiquadSection FitMagnitude(float designRate) noexcept;

    /// The target magnitudes of the current design, DC first.
    [[nodiscard]] const std::array<float, kPoints>& Magnitudes() const noexcept { return magnitude; }
    /// The angular frequency (rad/s) of grid point p for `designRate`.
    [[nodiscard]] double GridAngular(int p, float designRate) const noexcept;

    [[nodiscard]] float GetSampleRate() const noexcept { return sampleRateF; }

private:
    template <typename Magnitude>
    void Sample(float designRate, Magnitude&& magnitudeAt) noexcept;
    void MinimumPhase() noexcept;
    bool Solve(int unknowns) noexcept;

    float sampleRateF;
    double sampleRate;
    std::array<float, kPoints> magnitude{};
    std::array<float, kPoints> logMagnitude{};
    std::array<float, 2 * kPoints> cepstrum{};  // packed spectrum of 256 points, or 256 real values
    std::array<float, kPoints> phase{};
    IPP::FFTHolder fft;
    // Column 0 the right-hand side, columns 1…5 the unknowns (a1, a2, b0, b1, b2).
    Eigen::Matrix<double, kPoints, 6> rows;
    Eigen::Matrix<double, 5, 1> solution;
    Eigen::LDLT<Eigen::Matrix<double, 5, 5>> solver5;
    Eigen::LDLT<Eigen::Matrix<double, 3, 3>> solver3;
};

/// The stabilised digital section: poles outside the unit circle reflected inside (with their gain kept) and
/// pulled to radius 0.999999 at most, then zeros outside the unit circle reflected inside with the numerator
/// rescaled so that the magnitude response keeps its shape.
[[nodiscard]] BiquadSection StabiliseSection(const BiquadSection& section) noexcept;

}  // namespace DSP
