#include "dsp/framework/kernels/numeric_helpers.h"

#include <cmath>

#include <immintrin.h>  // only in the AVX2 build

#include "dsp/framework/kernels/instruction_set.h"
#include "platform/sigkit/complex.h"
#include "platform/sigkit/vector.h"

namespace DSP {
namespace {

// Eight magnitudes at a time, each as the baseline makes it: both squares rounded before their sum, then
// the correctly rounded square root. Answers how many it made (a multiple of 8).
[[gnu::target("avx2")]] std::size_t ComplexMagnitudesAvx2(std::size_t count, const float* spectrum,
                                                          float* out) noexcept {
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256 first = _mm256_loadu_ps(spectrum + 2 * k);
        const __m256 second = _mm256_loadu_ps(spectrum + 2 * k + 8);
        // Within each 128-bit half: values 0 1 4 5 | 2 3 6 7; the permute puts them in order.
        const __m256 re = _mm256_shuffle_ps(first, second, 0x88);
        const __m256 im = _mm256_shuffle_ps(first, second, 0xDD);
        const __m256 magnitude = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(re, re), _mm256_mul_ps(im, im)));
        _mm256_storeu_ps(out + k, _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(magnitude), 0xD8)));
    }
    _mm256_zeroupper();
    return k;
}

}  // namespace

float SafeLog(float x) noexcept {
    if (x > -1e-36f && x < 1e-36f) return -1e35f;
    return std::log(x);
}

void ComplexMagnitudes(std::size_t count, const float* spectrum, float* out) noexcept {
    const std::size_t done =
        FastestInstructionSet() == InstructionSet::kAvx2 ? ComplexMagnitudesAvx2(count, spectrum, out) : 0;
    SigKit::Magnitude(spectrum + 2 * done, out + done, count - done);
}

void ApplyGain(std::size_t frames, const float* source, float* destination, float gain) noexcept {
    SigKit::MulC(source, gain, destination, frames);
}

std::int32_t RoundedLog2(double x) noexcept {
    if (!std::isfinite(x) || x <= 0.0) return 0;
    const double log2 = std::log(x) * 1.442695;
    // |log2| < 1100 for every finite double, so the truncation always fits.
    return static_cast<std::int32_t>(log2 < 0.0 ? log2 - 0.5 : log2 + 0.5);
}

}  // namespace DSP
