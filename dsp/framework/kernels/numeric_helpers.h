#pragma once

// Small numeric routines of the framework's spectral and crossover code. The three buffer routines are
// safe on the audio path.

#include <cstddef>
#include <cstdint>

namespace DSP {

/// ln x, guarded: −1e35 for −1e-36 < x < 1e-36, where the logarithm would be −inf or meaningless.
[[nodiscard]] float SafeLog(float x) noexcept;

/// out[k] = √(re² + im²) of the k-th of `count` interleaved complex values (re, im); the same bits on
/// every instruction set.
void ComplexMagnitudes(std::size_t count, const float* spectrum, float* out) noexcept;

/// destination = source × gain over `frames` samples; destination may be source.
void ApplyGain(std::size_t frames, const float* source, float* destination, float gain) noexcept;

/// log2 x as ln x × 1.442695, rounded half away from zero: the partition order of a block size. A value
/// that is not positive, or not finite, gives 0.
[[nodiscard]] std::int32_t RoundedLog2(double x) noexcept;

}  // namespace DSP
