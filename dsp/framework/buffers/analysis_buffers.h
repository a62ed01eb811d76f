#pragma once

// The input record of the module metering processor: two multichannel buffers that collect analysis
// frames, built once in the processor's constructor (on the UI side). The metering code fills them on the
// audio thread within their capacity.

#include <cstdint>
#include <optional>

#include "dsp/framework/buffers/multichannel_sample_buffer.h"

namespace DSP {

/// How an analysis frames its input: frame size F (0 takes the block size), extra lengths before (E1) and
/// after (E2) it, and whether filling starts at the front instead of after E1.
struct AnalysisSetting {
    uint32_t frameSize = 0;
    uint32_t extraBefore = 0;
    uint32_t extraAfter = 0;
    bool fillFromStart = false;
};

class AnalysisBuffers {
public:
    /// The first buffer has numChannels channels, the second the override's count when given; both hold
    /// F + E1 + E2 zero frames (F = the block size without a setting, E1 = E2 = 0). Allocates.
    AnalysisBuffers(uint32_t numChannels, uint32_t blockSize, std::optional<uint32_t> channelOverride = {},
                    std::optional<AnalysisSetting> setting = {});

    [[nodiscard]] MultichannelSampleBuffer& GetFirst() noexcept { return first; }
    [[nodiscard]] MultichannelSampleBuffer& GetSecond() noexcept { return second; }
    [[nodiscard]] uint32_t GetBlockSize() const noexcept { return blockSize; }
    [[nodiscard]] const std::optional<AnalysisSetting>& GetSetting() const noexcept { return setting; }
    [[nodiscard]] uint32_t GetCapacity() const noexcept { return first.GetNumFrames(); }

    /// Frames filled so far (audio thread).
    uint32_t fillPosition;

private:
    uint32_t blockSize;
    std::optional<AnalysisSetting> setting;
    MultichannelSampleBuffer first;
    MultichannelSampleBuffer second;
};

}  // namespace DSP
