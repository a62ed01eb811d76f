#pragma once

// Analog (s-domain) prototypes of the equalizer's circuit-modelled shapes: the two vintage shelves and the
// Baxandall controls, whose component values are built into the formulas, the resonant shelves, and a
// fourth-order shelf over a band.
// Each writes sections in ascending powers of s (b0 + b1 s + b2 s²) / (a0 + a1 s + a2 s²), s in rad/s; only
// the ratio matters, so a factor common to a section's six values is free. Pure functions, any thread.

#include <array>

#include "dsp/framework/kernels/biquad_design.h"

namespace DSP {

/// Gains reached by a vintage low shelf: its circuit model has a pole at 20·log10(13.1) ≈ 22.35 dB, so
/// larger boosts and cuts are held at this value.
inline constexpr double kVintageShelfMaxGainDb = 22.0;

/// A low shelf at `frequency` Hz boosting (or, for negative `gainDb`, cutting) by about `gainDb`; `amount`
/// in [0, 1] (clamped) moves the shelf's knee. The identity for |gainDb| < 0.01; |gainDb| is limited to
/// kVintageShelfMaxGainDb. A cut is the exact inverse of the boost.
[[nodiscard]] BiquadSection AnalogVintageLowShelf(double frequency, double gainDb, double amount) noexcept;

/// The vintage low shelf mirrored about 2π·frequency by s → (2π·frequency)² / s.
[[nodiscard]] BiquadSection AnalogVintageHighShelf(double frequency, double gainDb, double amount) noexcept;

/// Gain range of a tone control in dB.
struct GainRange {
    double low = 0.0;
    double high = 0.0;
};

/// A Baxandall bass control at corner `frequency` Hz, its band gain clamped to `range`: the plateau below the
/// corner is twice the clamped gain in dB. At a gain equal to the range's limit the section is of first
/// order. The identity for gainDb ≤ −400.
[[nodiscard]] BiquadSection AnalogBaxandallBass(double frequency, double gainDb, GainRange range) noexcept;

/// A fourth-order band shelf as two sections: `gainDb` at `frequency`, 0 dB far from it, half the gain where
/// ω/ω0 − ω0/ω = ±bandwidth. `q` is the shelving prototype's Q, raised to 0.5001 at least.
[[nodiscard]] std::array<BiquadSection, 2> AnalogBandShelf(double frequency, double gainDb, double q,
                                                           double bandwidth) noexcept;

/// The treble control of a passive tone stack at `frequency` Hz (first order); (1, 1, 0, 1, 1, 0), flat, for
/// a gain of exactly 0.
[[nodiscard]] BiquadSection AnalogBaxandallTreble(double frequency, double gainDb) noexcept;

/// A low (or high) shelf with `gainDb` at its corner `frequency` Hz and twice that in dB on its plateau;
/// `resonance` (0.2 … 2.5 from the band's Q) sets the peak at the corner. The identity for a gain of 0.
[[nodiscard]] BiquadSection AnalogResonantShelf(bool high, double frequency, double gainDb,
                                                double resonance) noexcept;

}  // namespace DSP
