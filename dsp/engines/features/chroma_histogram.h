#pragma once

// A pitch-class histogram of a magnitude (or power) spectrum: its spectral peaks between 100 and 5000 Hz,
// refined by parabolic interpolation, are folded into 12 × r bins per octave with a raised-cosine kernel
// 4/3 semitone wide, and the histogram is scaled so that its largest bin is 1. Bin 0 lies at the reference
// frequency's pitch class (A for 440 Hz). Prepare runs while the owner is set up; Calculate on the audio
// thread, allocation-free.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/engines/features/feature_calculator.h"

namespace DSP::FeatureExtraction {

class ChromaHistogram final : public FeatureCalculator {
public:
    /// Three bins per semitone at a 440 Hz reference: the dependency factory's choice.
    ChromaHistogram() : ChromaHistogram(3, 440.0f) {}
    /// `binsPerSemitone` of at least 1 (0 counts as 1); the reference in Hz.
    ChromaHistogram(uint32_t binsPerSemitone, float referenceFrequency);
    [[nodiscard]] static std::unique_ptr<ChromaHistogram> Create(uint32_t binsPerSemitone,
                                                                 float referenceFrequency) {
        return std::make_unique<ChromaHistogram>(binsPerSemitone, referenceFrequency);
    }

    [[nodiscard]] uint32_t GetResultSize() const override { return channels * GetBinCount(); }
    void Prepare(uint32_t channels, float sampleRate, uint32_t frameSize, uint32_t hopSize) override;
    /// Reads input 0: channels × (N/2 + 1) spectrum values.
    void Calculate(const float* const* channels, FeatureViewList inputs,
                   FeatureView output) noexcept override;
    [[nodiscard]] std::vector<Dependency> GetDependencies() const override;

    /// Chroma bins per channel: 12 × bins per semitone.
    [[nodiscard]] uint32_t GetBinCount() const noexcept { return 12 * binsPerSemitone; }
    [[nodiscard]] uint32_t GetLowestPeakBin() const noexcept { return lowestPeakBin; }
    [[nodiscard]] uint32_t GetHighestPeakBin() const noexcept { return highestPeakBin; }

private:
    void CalculateChannel(const float* spectrum, float* histogram) noexcept;

    uint32_t binsPerSemitone;
    float referenceFrequency;
    uint32_t channels = 0;
    uint32_t spectrumBins = 0;  // N/2 + 1
    float binWidthHz = 0.0f;
    uint32_t lowestPeakBin = 0;         // 100 Hz
    uint32_t highestPeakBin = 0;        // 5000 Hz
    std::vector<float> referenceTable;  // 1 / (reference × 2^(k / bins)), one per chroma bin
    float kernelWidthSemitones = 4.0f / 3.0f;
    std::vector<float> peakFrequencies;  // (N/2 + 1) / 2: at most every other bin is a strict peak
    std::vector<float> peakHeights;
};

}  // namespace DSP::FeatureExtraction
