#include "dsp/framework/kernels/dct.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

[[gnu::always_inline]] inline __m128 Reversed(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

// The points as given.
struct PlainPoints {
    const float* f;

    [[gnu::always_inline]] float At(std::uint32_t j) const { return f[j]; }
    [[gnu::always_inline]] __m128 Four(std::uint32_t j) const { return _mm_loadu_ps(f + j); }
};

// The magnitudes of interleaved complex values, each computed as SigKit::Magnitude computes it.
struct MagnitudePoints {
    const float* c;

    [[gnu::always_inline]] float At(std::uint32_t j) const {
        const float re = c[2 * j], im = c[2 * j + 1];
        return std::sqrt(re * re + im * im);
    }
    [[gnu::always_inline]] __m128 Four(std::uint32_t j) const {
        const __m128 low = _mm_loadu_ps(c + 2 * j), high = _mm_loadu_ps(c + 2 * j + 4);
        const __m128 re = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        return _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
    }
};

}  // namespace

bool DCT::Setup(std::uint32_t newPointCount) {
    if (newPointCount < 3) return false;
    const std::uint32_t newN = newPointCount - 1;
    if (!std::has_single_bit(newN)) return false;

    fft.SetSize(newN, SigKit::FftDirections::kForwardOnly);
    folded.assign(newN, 0.0f);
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

template <class Points>
[[gnu::always_inline]] inline void DCT::TransformBody(Points f, float* destination,
                                                      std::uint32_t count) noexcept {
    if (n == 0) return;
    // In locals: the vector stores may alias anything, members included, and would force reloads.
    const std::uint32_t size = n;
    const std::uint32_t half = size / 2;
    const float* sine = sineTable.data();
    const float* cosine = cosineTable.data();
    float* y = folded.data();

    // Fold the n + 1 points into n samples whose FFT carries the cosine sums in its real parts and, through
    // the running sum S, the odd outputs in its imaginary parts. S stays in double precision throughout.
    // Every point is read here, before any output is written, so the destination may overlap the source.
    const float a = f.At(0), b = f.At(size);
    y[0] = (a + b) * 0.5f;
    y[half] = f.At(half);
    double sum = (a - b) * 0.5f;
    std::uint32_t j = 1;
    // Four pairs at a time: the same float operations per pair, the products added to S one by one in
    // order. The additions to S are the loop's critical path; the rest (magnitudes included) runs beside
    // them. j + 4 ≤ n/2 keeps the mirrored block apart.
    for (; j + 4 <= half; j += 4) {
        const __m128 p = f.Four(j);
        const __m128 q = Reversed(f.Four(size - j - 3));
        const __m128 mean = _mm_mul_ps(_mm_add_ps(p, q), _mm_set1_ps(0.5f));
        const __m128 difference = _mm_sub_ps(p, q);
        const __m128 odd = _mm_mul_ps(difference, _mm_loadu_ps(sine + j));
        alignas(16) float products[4];
        _mm_store_ps(products, _mm_mul_ps(difference, _mm_loadu_ps(cosine + j)));
        _mm_storeu_ps(y + j, _mm_sub_ps(mean, odd));
        _mm_storeu_ps(y + size - j - 3, Reversed(_mm_add_ps(mean, odd)));
        for (const float product : products)
            sum += product;
    }
    for (; j < half; ++j) {
        const float p = f.At(j), q = f.At(size - j);
        const float mean = (p + q) * 0.5f;
        const float difference = p - q;
        const float odd = difference * sine[j];
        y[j] = mean - odd;
        y[size - j] = mean + odd;
        const float product = difference * cosine[j];
        sum += product;
    }

    fft.Forward(y, spectrum.data());

    // Outputs past `count` are not written, and the running sum stops at the last odd one wanted.
    const float* t = spectrum.data();
    const std::uint32_t pairs = std::min(half, count / 2);
    for (std::uint32_t k = 0; k < pairs; ++k) {
        destination[2 * k] = t[2 * k];
        sum -= t[2 * k + 1];
        destination[2 * k + 1] = static_cast<float>(sum);
    }
    if (2 * pairs < std::min(count, size)) destination[2 * pairs] = t[2 * pairs];
    if (count > size) destination[size] = t[size];
}

void DCT::Transform(const float* source, float* destination) noexcept {
    if (wide) {
        TransformAvx2(source, destination);
    } else {
        TransformBaseline(source, destination);
    }
}

void DCT::TransformMagnitudes(const float* complexPoints, float* destination, std::uint32_t count) noexcept {
    if (wide) {
        TransformMagnitudesAvx2(complexPoints, destination, count);
    } else {
        TransformMagnitudesBaseline(complexPoints, destination, count);
    }
}

void DCT::TransformBaseline(const float* source, float* destination) noexcept {
    TransformBody(PlainPoints{source}, destination, pointCount);
}

void DCT::TransformMagnitudesBaseline(const float* complexPoints, float* destination,
                                      std::uint32_t count) noexcept {
    TransformBody(MagnitudePoints{complexPoints}, destination, count);
}

// The same source compiled for AVX2: the same operations in the same order, none fused.
void DCT::TransformAvx2(const float* source, float* destination) noexcept {
    TransformBody(PlainPoints{source}, destination, pointCount);
}

void DCT::TransformMagnitudesAvx2(const float* complexPoints, float* destination,
                                  std::uint32_t count) noexcept {
    TransformBody(MagnitudePoints{complexPoints}, destination, count);
}
