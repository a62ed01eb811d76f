/*
 * Loops over interleaved (re, im) floats, one complex value per turn, from the lowest index up.
 * That direction lets the functions that turn pairs into single floats work in place: slot k is
 * never beyond the pair at 2k and 2k + 1 being read.
 */
#include "platform/sigkit/complex.h"

#include <cmath>

namespace SigKit {

void ComplexMul(const float* a, const float* b, float* destination, std::size_t count) noexcept {
    for (std::size_t k = 0; k < count; ++k) {
        // Both inputs are read before either part is written, so destination may be a or b.
        const float ar = a[2 * k], ai = a[2 * k + 1];
        const float br = b[2 * k], bi = b[2 * k + 1];
        destination[2 * k] = ar * br - ai * bi;
        destination[2 * k + 1] = ar * bi + ai * br;
    }
}

void ComplexMulInPlace(const float* source, float* sourceDestination, std::size_t count) noexcept {
    ComplexMul(source, sourceDestination, sourceDestination, count);
}

void ComplexAddProduct(const float* a, const float* b, float* destination, std::size_t count) noexcept {
    for (std::size_t k = 0; k < count; ++k) {
        const float ar = a[2 * k], ai = a[2 * k + 1];
        const float br = b[2 * k], bi = b[2 * k + 1];
        const float re = ar * br - ai * bi;
        const float im = ar * bi + ai * br;
        destination[2 * k] += re;
        destination[2 * k + 1] += im;
    }
}

void RealToComplex(const float* real, float* destination, std::size_t count) noexcept {
    for (std::size_t k = 0; k < count; ++k) {
        // Writes run ahead of reads, so the buffers must not start at the same place: k = 0 would
        // zero real[1] before its turn.
        destination[2 * k] = real[k];
        destination[2 * k + 1] = 0.0f;
    }
}

void PowerSpectrum(const float* source, float* destination, std::size_t count) noexcept {
    for (std::size_t k = 0; k < count; ++k) {
        const float re = source[2 * k], im = source[2 * k + 1];
        destination[k] = re * re + im * im;
    }
}

void Magnitude(const float* source, float* destination, std::size_t count) noexcept {
    for (std::size_t k = 0; k < count; ++k) {
        const float re = source[2 * k], im = source[2 * k + 1];
        // For (3, 4) this gives 5. A part beyond about 1.8e19 overflows when squared and gives
        // infinity, even where the magnitude itself would fit.
        destination[k] = std::sqrt(re * re + im * im);
    }
}

void ImaginaryParts(const float* source, float* destination, std::size_t count) noexcept {
    for (std::size_t k = 0; k < count; ++k)
        destination[k] = source[2 * k + 1];
}

}  // namespace SigKit
