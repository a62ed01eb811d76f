#pragma once

// Mel-frequency cepstral coefficients of a power spectrum: triangular mel bands (unnormalised, height 1 at
// their centre bin), the log energy of each, their type-I cosine transform, and coefficients 1 … count
// (coefficient 0, the overall level, is left out). Prepare runs while the owner is set up; Calculate on the
// audio thread, allocation-free.

#include <cstdint>
#include <span>
#include <vector>

#include "dsp/engines/features/feature_calculator.h"
#include "dsp/framework/kernels/dct.h"

namespace DSP::FeatureExtraction {

class MFCC final : public FeatureCalculator {
public:
    struct Config {
        uint32_t coefficientCount = 12;
        uint32_t bandCount = 33;  // the cosine transform wants 2^k + 1 bands
        float lowestFrequency = 300.0f;
        float highestFrequency = 8000.0f;
    };

    MFCC() : MFCC(Config{}) {}
    explicit MFCC(const Config& config) : config(config) {}

    [[nodiscard]] uint32_t GetResultSize() const override { return channels * config.coefficientCount; }
    /// Builds the filter bank. The mel range is min(lowest, 0.9 × highest, 0.4 × rate) … min(highest,
    /// rate / 2). A repeated Prepare keeps weights outside the recomputed triangles.
    void Prepare(uint32_t channels, float sampleRate, uint32_t frameSize, uint32_t hopSize) override;
    void Calculate(const float* const* channels, FeatureViewList inputs,
                   FeatureView output) noexcept override;
    [[nodiscard]] std::vector<Dependency> GetDependencies() const override;

    /// The N/2 + 1 weights of one band (empty for a band beyond the count).
    [[nodiscard]] std::span<const float> GetBandWeights(uint32_t band) const noexcept;
    /// The band log energies of the last channel of the last Calculate.
    [[nodiscard]] std::span<const float> GetBandBuffer() const noexcept { return bands; }

private:
    Config config;
    uint32_t channels = 0;
    uint32_t frameSize = 0;
    uint32_t binCount = 0;
    float sampleRate = 0.0f;
    std::vector<std::vector<float>> filterBank;  // bandCount rows of binCount weights
    std::vector<float> bands;                    // bandCount values; the transform runs in place
    DCT dct;
};

}  // namespace DSP::FeatureExtraction
