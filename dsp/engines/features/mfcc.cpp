/*
 * Turns the power spectrum of each channel into a few numbers that describe its envelope. Prepare
 * comes first: it spaces band edges evenly in mel and fills one row of weights per band. Calculate
 * multiplies those rows with a channel's slice, writes the logs to bands, transforms them in place
 * and copies part of the result out. The channels share bands, so each overwrites the one before.
 * The incoming spectrum must use the same frame size, because binCount is the stride between
 * channels.
 */
#include "dsp/engines/features/mfcc.h"

#include <algorithm>
#include <cmath>

#include "dsp/engines/features/spectrum_features.h"
#include "platform/sigkit/stats.h"

namespace DSP::FeatureExtraction {

namespace {

// Prepare converts to mel, divides the range and converts back, so this and MelToHz must keep the
// same two constants to stay inverses.
float HzToMel(float hz) noexcept {
    return 1125.0f * SafeLn(1.0f + hz / 700.0f);
}

float MelToHz(float mel) noexcept {
    return 700.0f * (std::exp(mel / 1125.0f) - 1.0f);
}

}  // namespace

void MFCC::Prepare(uint32_t newChannels, float newSampleRate, uint32_t newFrameSize, uint32_t) {
    channels = newChannels;
    sampleRate = newSampleRate;
    frameSize = newFrameSize;
    binCount = newFrameSize / 2 + 1;
    const uint32_t bandCount = config.bandCount;
    bands.assign(bandCount, 0.0f);
    // A band count without a power-of-two transform leaves the log energies untransformed.
    (void)dct.Setup(bandCount);
    filterBank.resize(bandCount);
    for (auto& row : filterBank)
        row.resize(binCount, 0.0f);

    const float high = std::min(0.5f * sampleRate, config.highestFrequency);
    // With a positive rate and highest frequency, the 0.9 and 0.4 factors keep low beneath high,
    // so the mel range cannot collapse or turn round.
    const float low = std::min({config.lowestFrequency, 0.9f * config.highestFrequency, 0.4f * sampleRate});
    const float melLow = HzToMel(low), melHigh = HzToMel(high);
    const float binsPerHz = static_cast<float>(frameSize) / sampleRate;
    const float hzPerBin = sampleRate / static_cast<float>(frameSize);
    const uint32_t lastBin = frameSize / 2;

    for (uint32_t b = 0; b < bandCount; ++b) {
        float edges[3];
        for (uint32_t j = 0; j < 3; ++j) {
            // Neighbours overlap: the unshifted centre of band b is the left edge of band b + 1.
            // 33 bands make 34 equal mel steps.
            const float position = static_cast<float>(b + j) / static_cast<float>(bandCount + 1);
            edges[j] = MelToHz(melLow + position * (melHigh - melLow));
        }
        // Snap the centre onto a bin and move both edges with it, so each triangle peaks at 1.
        const uint32_t centreBin = NearestBin(static_cast<double>(binsPerHz * edges[1]));
        const float centre = static_cast<float>(centreBin) * hzPerBin;
        const float shift = centre - edges[1];
        const float left = edges[0] + shift, right = edges[2] + shift;
        std::vector<float>& weights = filterBank[b];

        // The clamp comes before the cast because converting a negative float to unsigned is
        // undefined.
        const float lowBin = std::max(std::ceil(binsPerHz * left), 0.0f);
        for (uint32_t k = static_cast<uint32_t>(lowBin); k <= centreBin && k < binCount; ++k)
            weights[k] = left == centre ? 0.0f : (static_cast<float>(k) * hzPerBin - left) / (centre - left);
        const float highBin = std::min(std::floor(binsPerHz * right), static_cast<float>(lastBin));
        for (uint32_t k = centreBin + 1; static_cast<float>(k) <= highBin; ++k)
            weights[k] = right == centre
                             ? 1.0f
                             : 1.0f - (static_cast<float>(k) * hzPerBin - centre) / (right - centre);
    }
}

void MFCC::Calculate(const float* const*, FeatureViewList inputs, FeatureView output) noexcept {
    if (inputs.count == 0) return;
    const float* power = inputs.views[0].data;
    for (uint32_t c = 0; c < channels; ++c) {
        const float* slice = power + static_cast<std::size_t>(c) * binCount;
        for (std::size_t b = 0; b < bands.size(); ++b) {
            const float energy = SigKit::Dot(filterBank[b].data(), slice, binCount).value_or(0.0f);
            // The small offset keeps the log of a silent band finite, at about -27.6.
            bands[b] = SafeLn(energy + 1e-12f);
        }
        dct.Transform(bands.data(), bands.data());
        // coefficients beyond the transform's (a count above bands − 1) read 0
        const std::size_t count =
            std::min<std::size_t>(config.coefficientCount, bands.empty() ? 0 : bands.size() - 1);
        float* coefficients = output.data + static_cast<std::size_t>(c) * config.coefficientCount;
        // Skips element 0: with 33 bands and 12 coefficients, elements 1 to 12 are copied.
        std::copy_n(bands.begin() + (bands.empty() ? 0 : 1), count, coefficients);
        std::fill(coefficients + count, coefficients + config.coefficientCount, 0.0f);
    }
}

std::vector<FeatureCalculator::Dependency> MFCC::GetDependencies() const {
    return {DependencyOn<PowerSpectrum>()};
}

std::span<const float> MFCC::GetBandWeights(uint32_t band) const noexcept {
    if (band >= filterBank.size()) return {};
    return filterBank[band];
}

}  // namespace DSP::FeatureExtraction
