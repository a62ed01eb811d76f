#pragma once

// Keeps the frequencies outside a region's band unprocessed, for a rectangle that does not cover the full
// band. The element receives the band of the source between the region's two frequencies (the middle band
// of a three-band crossover). Its change to that band (output minus the band, lined up by the element's
// latency) is split again by a second crossover, and the change's middle band is added to the source:
//
//   output = source + band(element(band(source)) − band(source))
//
// so the bands outside the region keep the source exactly, and an element that changes nothing gives
// back the source. Each crossover lags by H/2 − 1 frames (H the filter length), so the output lags the
// source by H − 2 frames plus the element's latency.

#include <cstdint>
#include <vector>

#include "dsp/framework/buffers/channel_delay_line.h"
#include "dsp/framework/buffers/multichannel_sample_buffer.h"
#include "dsp/framework/kernels/crossover.h"
#include "dsp/framework/rendering/region_split.h"

namespace DSP {

class CrossoverRegionSplit final : public RegionSplit {
public:
    /// Crossovers are designed for filter lengths up to 2^19 taps; a longer one is shortened to that.
    static constexpr std::uint32_t kMaxFilterLength = 1u << 19;

    struct Settings {
        std::uint32_t channels = 1;
        float sampleRate = 48000.0f;
        std::uint32_t maxBlockSize = 1;
        std::uint32_t elementLatency = 0;
        std::uint32_t filterLength = 8;  // a power of two
        float lowHz = 0.0f;
        float highHz = 0.0f;
    };

    /// Designs both crossovers for the band from lowHz to highHz (K = 1, β = 15) and sizes the delays.
    /// Allocates.
    explicit CrossoverRegionSplit(const Settings& settings);

    // render thread

    void Split(std::uint32_t frames, float* const* block) noexcept override;
    void Rejoin(std::uint32_t frames, float* const* block) noexcept override;

    [[nodiscard]] std::uint32_t GetLatency() const noexcept override { return latency; }

private:
    struct Bands {
        Bands(std::uint32_t channels, std::uint32_t frames);
        [[nodiscard]] std::array<float* const*, 3> Pointers() noexcept;
        std::array<MultichannelSampleBuffer, 3> buffers;
    };

    std::uint32_t channels;
    std::uint32_t latency = 0;
    Crossover sourceCrossover;  // splits the source
    Crossover changeCrossover;  // splits the element's change to the middle band
    Bands sourceBands;
    Bands changeBands;
    std::vector<ChannelDelayLine> bandDelays;    // the middle band, by the element's latency
    std::vector<ChannelDelayLine> sourceDelays;  // the source, by the whole latency
    MultichannelSampleBuffer delayedBand;
    MultichannelSampleBuffer delayedSource;
};

}  // namespace DSP
