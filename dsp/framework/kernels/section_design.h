#pragma once

// Classic filter designs turned into cascades of digital second-order sections through the bilinear
// transform: the pitch engine's fourth-order Butterworth input highpass and the equalizer's twelfth-order
// elliptic lowpass and highpass (0.025 dB ripple, 90 dB stop band), with the Jacobi elliptic routines the
// latter needs. Plain functions without state; they allocate nothing and run outside the sample loop.

#include <array>
#include <complex>

#include "dsp/framework/kernels/biquad_design.h"

namespace DSP {

using Complex = std::complex<double>;

/// k1 = εp/εs for 0.025 dB ripple and 90 dB attenuation (≈ 2.40272e-6), set while the module loads.
extern const double kEllipticDiscrimination;
/// The twelfth-order selectivity for k1 (≈ 0.879692): the stop edge lies 1/k above the pass edge.
extern const double kEllipticSelectivity;

/// The two sections of a fourth-order Butterworth highpass at `cutoff` Hz, prewarped at the cutoff.
[[nodiscard]] std::array<BiquadSection, 2> DesignButterworthHighpass(double sampleRate,
                                                                     double cutoff) noexcept;

enum class EllipticResponse { kLowpass, kHighpass };

/// The six sections of a twelfth-order elliptic filter, section 0 first.
using EllipticSections = std::array<BiquadSection, 6>;

/// A twelfth-order elliptic lowpass or highpass. `rippleDb` and `attenuationDb` are negative decibels.
/// Each lowpass section has unity gain at DC (highpass: at the highest frequencies); the cascade is not
/// scaled for the ripple.
[[nodiscard]] EllipticSections DesignElliptic(EllipticResponse response, double sampleRate, double passEdge,
                                              double rippleDb, double stopEdge,
                                              double attenuationDb) noexcept;

/// The complete elliptic integral of the first kind, modulus k in [0, 1).
[[nodiscard]] double EllipticK(double k) noexcept;
/// Jacobi sn and cd at u·K(k), u in quarter periods.
[[nodiscard]] Complex EllipticSn(Complex u, double k) noexcept;
[[nodiscard]] Complex EllipticCd(Complex u, double k) noexcept;
/// The inverse of EllipticSn: u with Re u in [0, 2] and Im u in [−R, R], R = K(k′)/K(k).
[[nodiscard]] Complex EllipticArcSn(Complex w, double k) noexcept;
/// The selectivity k of a twelfth-order elliptic filter from its discrimination k1 (degree equation).
[[nodiscard]] double EllipticSelectivity(double k1) noexcept;

}  // namespace DSP
