/*
 * Builds each channel's histogram in two passes: local maxima of the spectrum are collected in
 * scratch arrays, then each is spread over the bins near its pitch class, whatever its octave.
 * Prepare has to run before Calculate, since it sets the channel stride, the peak range and the
 * scratch sizes. The channels share the scratch arrays and so run one after another.
 */
#include "dsp/engines/features/chroma_histogram.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/engines/features/spectrum_features.h"
#include "platform/sigkit/stats.h"
#include "platform/sigkit/vector.h"

namespace DSP::FeatureExtraction {

ChromaHistogram::ChromaHistogram(uint32_t binsPerSemitone, float referenceFrequency)
    : binsPerSemitone(std::max(binsPerSemitone, 1u)), referenceFrequency(referenceFrequency) {
    // GetBinCount reads the clamped member, so an argument of 0 still gives 12 bins and no
    // division by zero below.
    const uint32_t bins = GetBinCount();
    referenceTable.resize(bins);
    for (uint32_t k = 0; k < bins; ++k)
        referenceTable[k] = static_cast<float>(
            1.0 / (static_cast<double>(referenceFrequency) * std::pow(2.0, static_cast<double>(k) / bins)));
}

void ChromaHistogram::Prepare(uint32_t newChannels, float sampleRate, uint32_t frameSize, uint32_t) {
    channels = newChannels;
    spectrumBins = frameSize / 2 + 1;
    binWidthHz = sampleRate / static_cast<float>(frameSize);
    const double binsPerHz = static_cast<double>(frameSize) / sampleRate;
    // Clamped to the Nyquist bin: at 8000 Hz with 1024 samples, 5000 Hz would be bin 640 and
    // becomes 512.
    lowestPeakBin = std::min(frameSize / 2, NearestBin(binsPerHz * 100.0));
    highestPeakBin = std::min(frameSize / 2, NearestBin(binsPerHz * 5000.0));
    peakFrequencies.resize(spectrumBins / 2);
    peakHeights.resize(spectrumBins / 2);
}

void ChromaHistogram::Calculate(const float* const*, FeatureViewList inputs, FeatureView output) noexcept {
    // Without an input the output is left as it was, not zeroed.
    if (inputs.count == 0) return;
    for (uint32_t c = 0; c < channels; ++c)
        CalculateChannel(inputs.views[0].data + static_cast<std::size_t>(c) * spectrumBins,
                         output.data + static_cast<std::size_t>(c) * GetBinCount());
}

void ChromaHistogram::CalculateChannel(const float* s, float* h) noexcept {
    // Peaks: strict local maxima, refined by the parabola through the bin and its neighbours.
    std::size_t peakCount = 0;
    // The limits keep s[j − 1] and s[j + 1] inside the spectrum even when Prepare yields bin 0 or
    // the Nyquist bin.
    const uint32_t first = std::max(lowestPeakBin, 1u);
    const uint32_t last = std::min(spectrumBins >= 2 ? spectrumBins - 2 : 0, std::max(highestPeakBin, 1u));
    for (uint32_t j = first; j <= last && peakCount < peakHeights.size(); ++j) {
        if (!(s[j] > s[j - 1] && s[j] > s[j + 1])) continue;
        const float lower = s[j - 1], middle = s[j], upper = s[j + 1];
        const float curvature = lower - 2.0f * middle + upper;
        // For 0.8, 1.0, 0.6 the curvature is −0.6 and the offset −1/6 of a bin, which raises the
        // height to about 1.008.
        const float offset = curvature == 0.0f ? 0.0f : 0.5f * (lower - upper) / curvature;
        peakHeights[peakCount] = middle - 0.25f * (lower - upper) * offset;
        peakFrequencies[peakCount] = (static_cast<float>(j) + offset) * binWidthHz;
        ++peakCount;
    }

    const uint32_t bins = GetBinCount();
    std::fill(h, h + bins, 0.0f);
    const float halfWidth = 0.5f * kernelWidthSemitones;
    for (std::size_t p = 0; p < peakCount; ++p) {
        for (uint32_t k = 0; k < bins; ++k) {
            // semitones from bin k's pitch class, folded into [−6, 6]
            float d = 12.0f * SafeLn(peakFrequencies[p] * referenceTable[k]) * 1.442695f;
            if (!(std::fabs(d) < 1e6f)) continue;  // a degenerate spectrum: folding would never end
            // Folding drops the octave: 880 Hz against 440 Hz gives 12, then 0; a distance of 11.5
            // becomes −0.5.
            while (d < 0.0f)
                d += 12.0f;
            while (d > 6.0f)
                d -= 12.0f;
            const float x = d / halfWidth;
            if (x < -1.0f || x > 1.0f) continue;
            const float lobe = std::cos(x * std::numbers::pi_v<float> * 0.5f);
            h[k] += peakHeights[p] * lobe * lobe;
        }
    }

    const auto largest = SigKit::Max(h, bins);
    // A histogram without peaks stays all zero, as scaling it would divide by zero.
    if (largest && *largest != 0.0f) SigKit::MulCInPlace(1.0f / *largest, h, bins);
}

std::vector<FeatureCalculator::Dependency> ChromaHistogram::GetDependencies() const {
    return {DependencyOn<MagnitudeSpectrum>()};
}

}  // namespace DSP::FeatureExtraction
