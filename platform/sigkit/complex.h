#pragma once

// Arithmetic on interleaved single-precision complex vectors: value k is (re, im) at floats 2k and 2k + 1,
// the layout of the packed real FFT's N/2 + 1 bins. Counts are complex values. Each part of a result is
// computed in single precision in the order written below, products rounded before sums. Safe on the
// audio path.

#include <cstddef>

namespace SigKit {

/// destination = a * b, value by value: (ar br - ai bi, ar bi + ai br); destination may be a or b.
void ComplexMul(const float* a, const float* b, float* destination, std::size_t count) noexcept;

/// sourceDestination *= source, value by value.
void ComplexMulInPlace(const float* source, float* sourceDestination, std::size_t count) noexcept;

/// destination += a * b, value by value: re += (ar br - ai bi), im += (ar bi + ai br).
void ComplexAddProduct(const float* a, const float* b, float* destination, std::size_t count) noexcept;

/// Interleaves `count` real values with zero imaginary parts into 2 * count floats.
void RealToComplex(const float* real, float* destination, std::size_t count) noexcept;

/// destination[k] = re² + im² of value k; destination may be source (it fills its first `count` floats).
void PowerSpectrum(const float* source, float* destination, std::size_t count) noexcept;

/// destination[k] = sqrt(re² + im²) of value k; destination may be source.
void Magnitude(const float* source, float* destination, std::size_t count) noexcept;

/// destination[k] = im of value k; destination may be source.
void ImaginaryParts(const float* source, float* destination, std::size_t count) noexcept;

}  // namespace SigKit
