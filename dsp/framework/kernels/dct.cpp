#include "dsp/framework/kernels/dct.h"

#include <bit>
#include <cmath>

bool DCT::Setup(std::uint32_t newPointCount) {
    if (newPointCount < 3) return false;
    const std::uint32_t newN = newPointCount - 1;
    if (!std::has_single_bit(newN)) return false;

    fft.SetSize(newN);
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
    for (std::uint32_t j = 1; j < half; ++j) {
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
