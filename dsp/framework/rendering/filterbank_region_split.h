#pragma once

// Keeps the source outside a region of any shape, in the short-time Fourier domain. The element processes
// the whole source; two filterbanks analyse the source (lined up by the element's latency) and the
// element's output in the same frames, and each frame's spectra are blended per bin with the region's
// time/frequency mask before one of them synthesises the result:
//
//   spectrum = source + mask · (processed − source)
//
// The mask of a bin is the share of its band that the region covers, taken at quarter-hop times and
// smoothed over time per bin by a Hann-weighted moving average that reaches `edgeQuarterHops` quarter
// hops to each side, so it blends into the source that far beyond the region's edges. The smoothing is
// centred: the mask is evaluated that far ahead of the frame it applies to.
//
// Bookkeeping: input arrives in calls of any size and is collected into hops of R = N/8 frames; a hop is
// analysed as soon as it is complete, and the output is delivered R − 1 frames late so that every call
// gets all its frames. With the filterbanks' own N − R, the output lags the source by N − 1 frames plus
// the element's latency. Frame k of the filterbanks covers the split's input frames (k + 1)·R − N up to
// (k + 1)·R − 1; the mask for it is taken at the source time of that span's centre.

#include <cstdint>
#include <span>
#include <vector>

#include "dsp/framework/buffers/channel_delay_line.h"
#include "dsp/framework/buffers/multichannel_sample_buffer.h"
#include "dsp/framework/kernels/oversampled_filterbank.h"
#include "dsp/framework/kernels/region_edge_sweep.h"
#include "dsp/framework/rendering/region_split.h"
#include "dsp/framework/rendering/running_hann.h"

namespace DSP {

class FilterbankRegionSplit final : public RegionSplit {
public:
    struct Settings {
        std::uint32_t channels = 1;
        float sampleRate = 48000.0f;
        std::uint32_t maxBlockSize = 1;
        std::uint32_t elementLatency = 0;
        std::uint32_t fftSize = 64;  // N, a power of two of at least 8
        std::int64_t edgeQuarterHops = 2;
        double firstSample = 0.0;  // the source sample of the first frame given to Split
    };

    /// Configures both filterbanks (hop N/8, Hann windows), builds the sweep of the region's edges and
    /// primes the smoothers. Allocates.
    FilterbankRegionSplit(const RegionData& region, const Settings& settings);

    // render thread

    void Split(std::uint32_t frames, float* const* block) noexcept override;
    void Rejoin(std::uint32_t frames, float* const* block) noexcept override;

    [[nodiscard]] std::uint32_t GetLatency() const noexcept override { return fftSize - 1; }

    /// The mask the last complete hop was blended with, one value per bin (N/2 + 1).
    [[nodiscard]] std::span<const float> GetMask() const noexcept { return mask; }

private:
    /// Feeds the coverage at quarter step `step` to every bin's smoother; the last outputs become the mask.
    void FeedMask(std::int64_t step) noexcept;
    /// Analyses the complete hop, blends and synthesises it into `ready`.
    void ProcessHop() noexcept;

    std::uint32_t channels;
    std::uint32_t fftSize;
    std::uint32_t hop;
    std::int64_t halfWidth;   // quarter hops
    double firstFrameCentre;  // source time of frame 0's centre
    OversampledFilterbank sourceBank;
    OversampledFilterbank processedBank;
    RegionEdgeSweep sweep;
    std::vector<RunningHann> smoothers;  // per bin
    std::vector<float> coverage;         // per bin, at one quarter step
    std::vector<float> mask;             // per bin
    std::vector<ChannelDelayLine> sourceDelays;
    MultichannelSampleBuffer delayedSource;  // this call's source, lined up with the element's output
    MultichannelSampleBuffer sourceHop;
    MultichannelSampleBuffer processedHop;
    MultichannelSampleBuffer ready;  // the last synthesised hop
    MultichannelSampleBuffer sourceSpectra;
    MultichannelSampleBuffer processedSpectra;
    std::uint32_t hopFill = 0;
    std::int64_t frameIndex = 0;  // the next frame to analyse
};

}  // namespace DSP
