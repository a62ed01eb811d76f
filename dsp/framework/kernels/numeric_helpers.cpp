#include "dsp/framework/kernels/numeric_helpers.h"

#include <cmath>

#include "platform/sigkit/complex.h"
#include "platform/sigkit/vector.h"

namespace DSP {

float SafeLog(float x) noexcept {
    if (x > -1e-36f && x < 1e-36f) return -1e35f;
    return std::log(x);
}

void ComplexMagnitudes(std::size_t count, const float* spectrum, float* out) noexcept {
    SigKit::Magnitude(spectrum, out, count);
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
