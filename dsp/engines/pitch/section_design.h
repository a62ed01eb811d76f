#pragma once

// Classic filter designs turned into cascades of digital second-order sections through the bilinear
// transform: the pitch engine's fourth-order Butterworth input highpass and the equalizer's twelfth-order
// elliptic lowpass and highpass (0.025 dB ripple, 90 dB stop band), with the Jacobi elliptic routines the
// latter needs. Plain functions without state; they allocate nothing and run outside the sample loop.

#include <complex>
#include <span>

#include "dsp/framework/kernels/biquad_design.h"

namespace DSP {

using Complex = std::complex<double>;

/// k1 = εp/εs for 0.025 dB ripple and 90 dB attenuation (≈ 2.40272e-6), set while the module loads.
extern const double kEllipticDiscrimination;
/// The twelfth-order selectivity for k1 (≈ 0.879692): the stop edge lies 1/k above the pass edge.
extern const double kEllipticSelectivity;

/// Writes two sections of a fourth-order Butterworth highpass at `cutoff` Hz, prewarped at the cutoff.
void DesignButterworthHighpass(double sampleRate, double cutoff, BiquadSection (&sections)[2]) noexcept;

/// A twelfth-order elliptic lowpass (or highpass when `highpass` is 1) into `sections`, which must hold
/// 36 doubles (six sections: b0 b1 b2 a0 a1 a2 each); any other length is left untouched. `rippleDb` and
/// `attenuationDb` are negative decibels. Each lowpass section has unity gain at DC (highpass: at the
/// highest frequencies); the cascade is not scaled for the ripple.
void DesignElliptic(int highpass, std::span<double> sections, double sampleRate, double passEdge,
                    double rippleDb, double stopEdge, double attenuationDb) noexcept;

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
