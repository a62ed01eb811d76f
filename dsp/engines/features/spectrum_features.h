#pragma once

// The two spectra the other features read: the power spectrum of a Hann-windowed frame and its magnitude.
// Prepare runs while the owner is set up; Calculate on the audio thread, allocation-free.

#include <cstdint>
#include <vector>

#include "dsp/engines/features/feature_calculator.h"
#include "dsp/framework/kernels/fft_holder.h"
#include "platform/sigkit/memory.h"

namespace DSP::FeatureExtraction {

/// |FFT(w · x)|² per channel, N/2 + 1 bins, with a Hann window sampled at half-sample offsets and scaled to
/// an L2 norm of √(2/N).
class PowerSpectrum final : public FeatureCalculator {
public:
    [[nodiscard]] uint32_t GetResultSize() const override { return channels * binCount; }
    void Prepare(uint32_t channels, float sampleRate, uint32_t frameSize, uint32_t hopSize) override;
    void Calculate(const float* const* channels, FeatureViewList inputs,
                   FeatureView output) noexcept override;

    [[nodiscard]] const std::vector<float, SigKit::AlignedAllocator<float>>& GetWindow() const noexcept {
        return window;
    }

private:
    using AlignedFloats = std::vector<float, SigKit::AlignedAllocator<float>>;

    uint32_t channels = 0;
    uint32_t frameSize = 0;      // N
    uint32_t binCount = 0;       // N/2 + 1
    uint32_t transformSize = 0;  // N rounded up to a power of two
    IPP::FFTHolder fft;
    AlignedFloats window;   // N values
    AlignedFloats complex;  // the windowed frame, then its packed spectrum: transformSize + 2 floats
};

/// The square root of every value of its power spectrum.
class MagnitudeSpectrum final : public FeatureCalculator {
public:
    [[nodiscard]] uint32_t GetResultSize() const override { return channels * (frameSize / 2 + 1); }
    void Prepare(uint32_t channels, float sampleRate, uint32_t frameSize, uint32_t hopSize) override;
    void Calculate(const float* const* channels, FeatureViewList inputs,
                   FeatureView output) noexcept override;
    [[nodiscard]] std::vector<Dependency> GetDependencies() const override;

private:
    uint32_t channels = 0;
    uint32_t frameSize = 0;
};

}  // namespace DSP::FeatureExtraction
