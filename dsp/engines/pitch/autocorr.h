#pragma once

// Autocorrelation of one analysis frame without an inverse complex FFT: the spectrum of the zero-padded
// frame is real and even, so its inverse is a cosine transform, evaluated with a real FFT of half the
// length and a pre- and post-pass. Prepare runs when the estimator is configured (it allocates); the
// per-frame calls run on the audio thread and allocate nothing.

#include <cstdint>
#include <vector>

#include "dsp/framework/kernels/dct.h"
#include "dsp/framework/kernels/fft_holder.h"

namespace DSP {

class Autocorr {
public:
    /// maxLag of all bits set means "the frame length".
    static constexpr std::uint32_t kFrameLengthLag = 0xFFFFFFFFu;

    /// Frames of `frameLength` (N) samples, lags of interest up to `maxLag`: the FFT length L is 8 when
    /// N + maxLag ≤ 8, else the smallest power of two of at least 16 and at least N + maxLag. `flag` is
    /// carried for the caller and not used. Allocates.
    void Prepare(std::uint32_t frameLength, std::uint32_t maxLag, std::uint32_t flag);

    // audio thread; frame and out hold N floats and may be the same buffer

    /// The autocorrelation of the Hann-windowed (peak 2) frame from its power spectrum, divided by the
    /// window's own autocorrelation: a constant frame gives 1 at every lag k with N + k ≤ L.
    void PowerAutocorrelation(const float* frame, float* out) noexcept;
    /// The cosine transform of the magnitude spectrum of the frame as it is (no window, no table).
    void MagnitudeAutocorrelation(const float* frame, float* out) noexcept;
    /// The same values at lags 0 … lags − 1 (lags ≤ N), zeros at the lags past them: the running sum of the
    /// odd lags stops where the caller stops reading.
    void MagnitudeAutocorrelation(const float* frame, float* out, std::uint32_t lags) noexcept;

    [[nodiscard]] std::uint32_t GetFrameLength() const noexcept { return frameLength; }
    [[nodiscard]] std::uint32_t GetFftLength() const noexcept { return fftLength; }

private:
    void CosineTransform(float* out) noexcept;

    std::uint32_t frameLength = 0;
    std::uint32_t fftLength = 0;
    std::uint32_t bins = 0;
    std::uint32_t flag = 0;
    IPP::FFTHolder fftFull;
    DCT cosine;  // L/2 + 1 points through an FFT of L/2
    std::vector<float> window;
    std::vector<float> work;      // L floats, those past N zero between calls: the frame's padding
    std::vector<float> table;     // 2N: 1 / window autocorrelation, mirrored around N
    std::vector<float> spectrum;  // L + 2 floats of the full FFT
};

}  // namespace DSP
