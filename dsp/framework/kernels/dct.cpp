#include "dsp/framework/kernels/dct.h"

#include <emmintrin.h>

#include <bit>
#include <cmath>

namespace {

[[gnu::always_inline]] inline __m128 Reversed(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

}  // namespace

bool DCT::Setup(std::uint32_t newPointCount) {
    if (newPointCount < 3) return false;
    const std::uint32_t newN = newPointCount - 1;
    if (!std::has_single_bit(newN)) return false;

    fft.SetSize(newN, SigKit::FftDirections::kForwardOnly);
    spectrum.assign(newN + 2, 0.0f);
    sineTable.resize(newN / 2);
    cosineTable.resize(newN / 2);
    constexpr double kPi = 3.141592653589793;
    for (std::uint32_t j = 0; j < newN / 2; ++j) {
        const double angle = static_cast<double>(j) * kPi / static_cast<double>(newN);
        sineTable[j] = static_cast<float>(std::sin(angle));
        cosineTable[j] = static_cast<float>(std::cos(angle));
    }
    pointCount = newPointCount;
    n = newN;
    return true;
}

void DCT::Transform(const float* source, float* destination) noexcept {
    if (wide) {
        TransformAvx2(source, destination);
    } else {
        TransformBaseline(source, destination);
    }
}

void DCT::TransformBaseline(const float* source, float* destination) noexcept {
    TransformBody(source, destination);
}

// The same source compiled for AVX2: the same operations in the same order, none fused.
void DCT::TransformAvx2(const float* source, float* destination) noexcept {
    TransformBody(source, destination);
}

[[gnu::always_inline]] inline void DCT::TransformBody(const float* source, float* destination) noexcept {
    if (n == 0) return;
    const float* f = source;
    float* y = destination;
    const std::uint32_t half = n / 2;

    // Fold the n + 1 points into n samples whose FFT carries the cosine sums in its real parts and, through
    // the running sum S, the odd outputs in its imaginary parts. S stays in double precision throughout.
    const float a = f[0], b = f[n];
    y[0] = (a + b) * 0.5f;
    y[half] = f[half];
    double sum = (a - b) * 0.5f;
    std::uint32_t j = 1;
    // Four pairs at a time: the same float operations per pair, the products added to S one by one in
    // order. A block reads its points before writing them, and j + 4 ≤ n/2 keeps the mirrored block apart.
    for (; j + 4 <= half; j += 4) {
        const __m128 p = _mm_loadu_ps(f + j);
        const __m128 q = Reversed(_mm_loadu_ps(f + n - j - 3));
        const __m128 mean = _mm_mul_ps(_mm_add_ps(p, q), _mm_set1_ps(0.5f));
        const __m128 difference = _mm_sub_ps(p, q);
        const __m128 odd = _mm_mul_ps(difference, _mm_loadu_ps(sineTable.data() + j));
        alignas(16) float products[4];
        _mm_store_ps(products, _mm_mul_ps(difference, _mm_loadu_ps(cosineTable.data() + j)));
        _mm_storeu_ps(y + j, _mm_sub_ps(mean, odd));
        _mm_storeu_ps(y + n - j - 3, Reversed(_mm_add_ps(mean, odd)));
        for (const float product : products)
            sum += product;
    }
    for (; j < half; ++j) {
        const float p = f[j], q = f[n - j];  // both read before either output is written (in place)
        const float mean = (p + q) * 0.5f;
        const float difference = p - q;
        const float odd = difference * sineTable[j];
        y[j] = mean - odd;
        y[n - j] = mean + odd;
        const float product = difference * cosineTable[j];
        sum += product;
    }

    fft.Forward(y, spectrum.data());

    const float* t = spectrum.data();
    for (std::uint32_t k = 0; k < half; ++k) {
        y[2 * k] = t[2 * k];
        sum -= t[2 * k + 1];
        y[2 * k + 1] = static_cast<float>(sum);
    }
    y[n] = t[n];
}
