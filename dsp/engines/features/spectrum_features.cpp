/*
 * Turns audio frames into power and magnitude spectra, channel after channel. Prepare fixes the
 * sizes, builds the scaled window and allocates the work buffer; Calculate then windows,
 * transforms and squares each channel in turn, reusing that one buffer. The magnitude step reads
 * no audio: it names the power spectrum as its dependency and takes the root of that result.
 */
#include "dsp/engines/features/spectrum_features.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/sigkit/stats.h"
#include "platform/sigkit/vector.h"

namespace DSP::FeatureExtraction {

void PowerSpectrum::Prepare(uint32_t newChannels, float, uint32_t newFrameSize, uint32_t) {
    channels = newChannels;
    frameSize = newFrameSize;
    binCount = newFrameSize / 2 + 1;
    fft.SetSize(frameSize, SigKit::FftDirections::kForwardOnly);
    transformSize = fft.GetState() != nullptr ? 1u << fft.GetOrder() : 0;
    // A real transform of n samples yields n/2 + 1 complex pairs, so n + 2 floats: 258 for 256.
    // The maximum keeps room for the windowed frame even when the FFT has no state and
    // transformSize is 0.
    complex.assign(std::max(transformSize, frameSize) + 2, 0.0f);
    window.resize(frameSize);
    for (uint32_t i = 0; i < frameSize; ++i) {
        const double phase = 2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) / frameSize;
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(phase));
    }
    const float norm = SigKit::NormL2(window.data(), window.size()).value_or(0.0f);
    // For N = 256 the raw norm is √96 ≈ 9.80, the scale about 0.0090 and the final norm about
    // 0.088.
    const float scale = std::sqrt(2.0f) / (std::sqrt(static_cast<float>(window.size())) * norm);
    SigKit::MulCInPlace(scale, window.data(), window.size());
}

void PowerSpectrum::Calculate(const float* const* channelSamples, FeatureViewList,
                              FeatureView output) noexcept {
    for (uint32_t c = 0; c < channels; ++c) {
        SigKit::Mul(channelSamples[c], window.data(), complex.data(), frameSize);
        // a frame that is not a power of two is zero-padded to the transform's size
        if (transformSize > frameSize) SigKit::Zero(complex.data() + frameSize, transformSize - frameSize);
        fft.Forward(complex.data(), complex.data());
        float* power = output.data + static_cast<std::size_t>(c) * binCount;
        for (uint32_t k = 0; k < binCount; ++k) {
            const float re = complex[2 * k], im = complex[2 * k + 1];
            power[k] = re * re + im * im;
        }
    }
}

void MagnitudeSpectrum::Prepare(uint32_t newChannels, float, uint32_t newFrameSize, uint32_t) {
    channels = newChannels;
    frameSize = newFrameSize;
}

void MagnitudeSpectrum::Calculate(const float* const*, FeatureViewList inputs, FeatureView output) noexcept {
    if (inputs.count == 0) return;
    // The length comes from the input view, so the output must hold at least that many values.
    SigKit::Sqrt(inputs.views[0].data, output.data, inputs.views[0].count);
}

std::vector<FeatureCalculator::Dependency> MagnitudeSpectrum::GetDependencies() const {
    return {DependencyOn<PowerSpectrum>()};
}

}  // namespace DSP::FeatureExtraction
