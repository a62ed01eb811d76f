#pragma once

// Window functions of the DSP framework, built on the zeroth-order modified Bessel function: the Kaiser
// window that the linear-phase designer and the filterbank apply, and the Kaiser-Bessel-derived window of
// the filterbank's non-negative window types. They run while filters are designed, never per sample.

#include <cstddef>
#include <cstdint>
#include <span>

namespace DSP {

/// I0(x), the zeroth-order modified Bessel function of the first kind: exactly 1 at 0, even in x, +inf once
/// it overflows (|x| above about 713), NaN for NaN.
[[nodiscard]] double BesselI0(double x) noexcept;

/// Multiplies values[i] by the symmetric Kaiser window I0(β √max(0, 1 − ((i − c)/c)²)) / I0(β),
/// c = (N − 1)/2, so an odd-length window is exactly 1 at its centre (a single value is its own centre).
/// With `normaliseMean` the buffer is then scaled by N / Σ w(i): a buffer of ones becomes a window of mean 1.
/// Keeps the first half's weights in a scratch vector (set-up code only; without room it computes each).
void KaiserWindow(std::span<float> values, double beta, bool normaliseMean) noexcept;

/// KaiserWindow on `count` values that mirror about their centre (v(i) = v(count − 1 − i)), of which
/// `firstHalf` holds the first (count + 1)/2: the same bits in half the storage.
void KaiserWindowSymmetric(std::span<float> firstHalf, std::size_t count, double beta,
                           bool normaliseMean) noexcept;

/// Fills `window` (N values, N even) with the Kaiser-Bessel-derived window of parameter α:
/// v(j) = I0(πα √(1 − (4j/N − 1)²)) for j = 0 … N/2, and w(i) = w(N − 1 − i) = √(Σ_{j≤i} v(j) / Σ_{j≤N/2}
/// v(j)) for i < N/2, so that w(i)² + w(i + N/2)² = 1. An odd or empty buffer is left untouched.
void KaiserBesselDerivedWindow(std::span<double> window, double alpha) noexcept;

}  // namespace DSP
