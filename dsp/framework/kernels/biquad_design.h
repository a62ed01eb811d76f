#pragma once

// Second-order section design shared by the crossover and the voice engines' equalizer and filters:
// the identity, the Audio EQ Cookbook peaking section and the bilinear transform of an analog section.
// All of it runs in double precision while coefficients are computed, outside the sample loop.

#include <cstdint>
#include <optional>

namespace DSP {

/// One second-order section. Digital sections are normalised (a0 = 1) and read as
/// H(z) = (b0 + b1 z⁻¹ + b2 z⁻²) / (a0 + a1 z⁻¹ + a2 z⁻²); analog ones, in ascending powers of s,
/// as H(s) = (b0 + b1 s + b2 s²) / (a0 + a1 s + a2 s²). The order of the fields is that of a tap array.
struct BiquadSection {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;

    bool operator==(const BiquadSection&) const = default;
};

/// The section that passes its input unchanged.
inline constexpr BiquadSection kIdentitySection{};

/// For an IIR of `order` n (taps b0 … bn, a0 … an in 2n + 2 doubles): zeroes them and sets b0 = a0 = 1.
/// An order of 0 leaves the array untouched.
void IdentitySection(double* coefficients, std::uint32_t order) noexcept;

/// The Audio EQ Cookbook peaking section: A = 10^(gain/40), ω0 = 2π f0 / fs, α = sin ω0 / (2Q), normalised
/// by a0. Gives the identity when f0 > fs/2 or the gain is 0, and, since such a section would be unstable
/// or undefined, when f0 ≤ 0, Q ≤ 0, fs ≤ 0 or any argument is not finite.
[[nodiscard]] BiquadSection PeakingBiquad(double sampleRate, double frequency, double gainDb,
                                          double q) noexcept;

/// The bilinear transform of `analog` at `sampleRate`: K = 2 fs; with a prewarp frequency fp (Hz),
/// K = ω / tan(π fp / fs) with ω = `analogAngular` when given, else 2π fp, so that the digital response at fp
/// equals the analog one at ω. A prewarp frequency outside (0, fs/2) is ignored (it would fold the axis
/// or flip the sign of K); a result that cannot be normalised (a0 = 0, not finite) is the identity.
[[nodiscard]] BiquadSection BilinearTransform(const BiquadSection& analog, double sampleRate,
                                              std::optional<double> prewarpHz = std::nullopt,
                                              std::optional<double> analogAngular = std::nullopt) noexcept;

/// Q × 10^(|gain|/40): the bandwidth of a section widened in proportion to its boost or cut.
[[nodiscard]] double ProportionalQ(double q, double gainDb) noexcept;

}  // namespace DSP
