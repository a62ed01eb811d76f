#include "dsp/engines/pitch/autocorr.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/sigkit/vector.h"

namespace DSP {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSmallestNormal = 1.1754943508222875e-38;

std::uint32_t FftLengthFor(std::uint32_t span) {
    if (span <= 8) return 8;
    return std::max(16u, std::bit_ceil(span));
}

}  // namespace

void Autocorr::Prepare(std::uint32_t n, std::uint32_t maxLag, std::uint32_t flagValue) {
    frameLength = n;
    flag = flagValue;
    const std::uint64_t span = std::uint64_t{n} + (maxLag == kFrameLengthLag ? n : maxLag);
    fftLength = FftLengthFor(static_cast<std::uint32_t>(std::min<std::uint64_t>(span, 1u << 30)));
    bins = fftLength / 2 + 1;
    fftFull.SetSize(fftLength, SigKit::FftDirections::kForwardOnly);
    (void)cosine.Setup(fftLength / 2 + 1);  // L/2 is a power of two of at least 4

    window.resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
        window[i] = static_cast<float>(1.0 - std::cos(kTwoPi * (i + 0.5) / n));
    work.assign(fftLength, 0.0f);
    spectrum.assign(fftLength + 2, 0.0f);
    table.assign(2 * std::size_t{n}, 1.0f);
    if (n == 0) return;

    // With a table of ones the autocorrelation of a frame of ones is the window's own.
    std::vector<float> rw(n, 1.0f);
    PowerAutocorrelation(rw.data(), rw.data());
    for (std::uint32_t i = 0; i < n; ++i) {
        const float inverse = 1.0f / std::max(rw[i], 1e-12f);
        table[n + i] = inverse;
        table[n - i] = inverse;
    }
    table[0] = 1.0f / std::max(rw[n - 1], 1e-12f);
}

void Autocorr::PowerAutocorrelation(const float* frame, float* out) noexcept {
    const std::uint32_t n = frameLength;
    SigKit::Mul(frame, window.data(), work.data(), n);
    fftFull.Forward(work.data(), spectrum.data());
    for (std::uint32_t j = 0; j < bins; ++j) {
        const float re = spectrum[2 * j];
        const float im = spectrum[2 * j + 1];
        work[j] = re * re + im * im;
    }
    CosineTransform(out);
    SigKit::MulInPlace(table.data() + n, out, n);
    SigKit::Zero(work.data() + n, fftLength - n);  // the powers and their transform ran past the frame
}

void Autocorr::MagnitudeAutocorrelation(const float* frame, float* out) noexcept {
    MagnitudeAutocorrelation(frame, out, frameLength);
}

void Autocorr::MagnitudeAutocorrelation(const float* frame, float* out, std::uint32_t lags) noexcept {
    const std::uint32_t n = frameLength;
    SigKit::Copy(frame, work.data(), n);
    fftFull.Forward(work.data(), spectrum.data());
    // The cosine transform takes the magnitudes as it folds them, and writes only the meaningful lags.
    const std::uint32_t written = std::min({lags, n, fftLength / 2 + 1});
    cosine.TransformMagnitudes(spectrum.data(), out, written);
    SigKit::Zero(out + written, n - written);
}

// The spectrum of the zero-padded frame is real and even: its inverse is the type-I cosine transform of
// bins 0 … L/2. Lags past L/2 (present only when N > L/2 + 1) carry no meaning and read 0.
void Autocorr::CosineTransform(float* out) noexcept {
    const std::uint32_t h = fftLength / 2;
    cosine.Transform(work.data(), work.data());
    const std::uint32_t meaningful = std::min(frameLength, h + 1);
    for (std::uint32_t k = 0; k < meaningful; ++k) {
        // The odd lags come out of a running sum, whose underflow is flushed rather than kept denormal.
        const bool tiny = (k & 1) != 0 && std::fabs(work[k]) <= kSmallestNormal;
        out[k] = tiny ? 0.0f : work[k];
    }
    SigKit::Zero(out + meaningful, frameLength - meaningful);
}

}  // namespace DSP
