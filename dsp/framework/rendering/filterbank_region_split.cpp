#include "dsp/framework/rendering/filterbank_region_split.h"

#include <algorithm>

namespace DSP {

FilterbankRegionSplit::FilterbankRegionSplit(const RegionData& region, const Settings& settings)
    : channels(settings.channels),
      fftSize(std::max<std::uint32_t>(settings.fftSize, 8)),
      hop(fftSize / 8),
      halfWidth(std::max<std::int64_t>(settings.edgeQuarterHops, 2)),
      firstFrameCentre(settings.firstSample - settings.elementLatency + hop - fftSize / 2.0 - 0.5),
      sweep(region),
      smoothers(fftSize / 2 + 1),
      coverage(fftSize / 2 + 1, 0.0f),
      mask(fftSize / 2 + 1, 0.0f),
      sourceDelays(MakeDelays(settings.channels, settings.elementLatency)),
      delayedSource(settings.channels, settings.maxBlockSize),
      sourceHop(settings.channels, hop),
      processedHop(settings.channels, hop),
      ready(settings.channels, hop),
      sourceSpectra(settings.channels, fftSize + 2),
      processedSpectra(settings.channels, fftSize + 2) {
    for (OversampledFilterbank* bank : {&sourceBank, &processedBank}) {
        bank->SetSettings(
            {static_cast<int>(settings.maxBlockSize), static_cast<int>(channels), settings.sampleRate});
        (void)bank->Configure(fftSize, hop, OversampledFilterbank::kHann);
        bank->Reset();
    }
    for (RunningHann& smoother : smoothers)
        smoother.Init(static_cast<std::uint32_t>(halfWidth), 0.0f);
    // Frame 0 takes the smoothed value centred on its own quarter step 0: the window of L = 2h + 1 steps
    // then runs from −h to h, and frame 0 itself feeds the last four of them.
    for (std::int64_t step = -halfWidth; step <= halfWidth - 4; ++step)
        FeedMask(step);
}

void FilterbankRegionSplit::FeedMask(std::int64_t step) noexcept {
    const double time = firstFrameCentre + static_cast<double>(step) * hop / 4.0;
    const std::span<const float> lower = sourceBank.GetLowerBinEdges();
    const std::span<const float> upper = sourceBank.GetUpperBinEdges();
    std::ranges::fill(coverage, 0.0f);
    for (const FrequencyInterval& interval : sweep.IntervalsAt(time)) {
        // The first bin reaching above the interval's low end, then every bin starting below its high end.
        auto k = static_cast<std::size_t>(std::ranges::upper_bound(upper, interval.low) - upper.begin());
        for (; k < coverage.size() && lower[k] < interval.high; ++k) {
            const double overlap =
                std::min<double>(interval.high, upper[k]) - std::max<double>(interval.low, lower[k]);
            if (overlap > 0.0) coverage[k] += static_cast<float>(overlap / (upper[k] - lower[k]));
        }
    }
    for (std::size_t k = 0; k < coverage.size(); ++k)
        mask[k] = smoothers[k].Process(std::min(coverage[k], 1.0f));
}

void FilterbankRegionSplit::ProcessHop() noexcept {
    (void)sourceBank.Analyze(sourceHop.GetPointers(), hop, sourceSpectra.GetPointers());
    (void)processedBank.Analyze(processedHop.GetPointers(), hop, processedSpectra.GetPointers());
    // Four quarter steps per frame, h ahead of the frame's own step 4k: the smoothed value is centred on it.
    for (std::int64_t q = 3; q >= 0; --q)
        FeedMask(4 * frameIndex + halfWidth - q);
    ++frameIndex;
    for (std::uint32_t c = 0; c < channels; ++c) {
        float* source = sourceSpectra.GetChannel(c);
        const float* processed = processedSpectra.GetChannel(c);
        for (std::size_t k = 0; k < mask.size(); ++k) {
            source[2 * k] += mask[k] * (processed[2 * k] - source[2 * k]);
            source[2 * k + 1] += mask[k] * (processed[2 * k + 1] - source[2 * k + 1]);
        }
    }
    (void)sourceBank.Synthesize(ready.GetPointers(), hop, sourceSpectra.GetPointers());
}

void FilterbankRegionSplit::Split(std::uint32_t frames, float* const* block) noexcept {
    // The element processes the whole source; its unprocessed copy waits for the element's latency.
    for (std::uint32_t c = 0; c < channels; ++c)
        sourceDelays[c].Process({block[c], frames}, {delayedSource.GetChannel(c), frames});
}

void FilterbankRegionSplit::Rejoin(std::uint32_t frames, float* const* block) noexcept {
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t length = std::min(hop - hopFill, frames - done);
        for (std::uint32_t c = 0; c < channels; ++c) {
            std::copy_n(block[c] + done, length, processedHop.GetChannel(c) + hopFill);
            std::copy_n(delayedSource.GetChannel(c) + done, length, sourceHop.GetChannel(c) + hopFill);
        }
        // Input frame o of a hop leaves as synthesised frame o + 1 of the hop before (R − 1 frames late);
        // the hop's last frame completes it and leaves as the new hop's first synthesised frame.
        const bool completes = hopFill + length == hop;
        const std::uint32_t fromPrevious = completes ? length - 1 : length;
        for (std::uint32_t c = 0; c < channels; ++c)
            std::copy_n(ready.GetChannel(c) + hopFill + 1, fromPrevious, block[c] + done);
        if (completes) {
            ProcessHop();
            for (std::uint32_t c = 0; c < channels; ++c)
                block[c][done + length - 1] = ready.GetChannel(c)[0];
            hopFill = 0;
        } else {
            hopFill += length;
        }
        done += length;
    }
}

}  // namespace DSP
