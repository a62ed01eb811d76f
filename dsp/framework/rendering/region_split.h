#pragma once

// What an offline render of a region does to keep the source outside the region: each step's input is
// split before the element processes it, and the element's output is rejoined with the unprocessed rest.
// A rectangle short of the full band splits by frequency (crossovers), any other shape by time and
// frequency (filterbanks). Construction allocates; Split and Rejoin do not. Render thread only.

#include <cstdint>
#include <vector>

#include "dsp/framework/buffers/channel_delay_line.h"

namespace DSP {

class RegionSplit {
public:
    RegionSplit() = default;
    RegionSplit(const RegionSplit&) = delete;
    RegionSplit& operator=(const RegionSplit&) = delete;
    virtual ~RegionSplit() = default;

    /// `block` holds `frames` frames of the source per channel (at most the block size the split was made
    /// for); afterwards it holds what the element is to process.
    virtual void Split(std::uint32_t frames, float* const* block) noexcept = 0;
    /// `block` holds the element's output for the frames of the last Split; afterwards it holds the
    /// render's output, which lags the source by GetLatency() plus the element's latency.
    virtual void Rejoin(std::uint32_t frames, float* const* block) noexcept = 0;

    /// The split's own latency in frames.
    [[nodiscard]] virtual std::uint32_t GetLatency() const noexcept = 0;

protected:
    /// One line per channel, each delaying by `delay` frames from the start. Allocates.
    [[nodiscard]] static std::vector<ChannelDelayLine> MakeDelays(std::uint32_t channels,
                                                                  std::uint32_t delay);
};

}  // namespace DSP
