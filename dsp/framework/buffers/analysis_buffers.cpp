/*
 * Sizes both buffers alike, once, from the block size and the optional setting, and starts the
 * fill position behind the extra lead frames unless filling begins at the front.
 */
#include "dsp/framework/buffers/analysis_buffers.h"

namespace DSP {

namespace {

uint32_t CapacityOf(uint32_t blockSize, const std::optional<AnalysisSetting>& setting) {
    if (!setting) return blockSize;
    const uint32_t frameSize = setting->frameSize != 0 ? setting->frameSize : blockSize;
    return frameSize + setting->extraBefore + setting->extraAfter;
}

}  // namespace

// The initializers read the parameters, not the members of the same names, so member order does
// not matter here.
AnalysisBuffers::AnalysisBuffers(uint32_t numChannels, uint32_t blockSize,
                                 std::optional<uint32_t> channelOverride,
                                 std::optional<AnalysisSetting> setting)
    : fillPosition(setting && !setting->fillFromStart ? setting->extraBefore : 0),
      blockSize(blockSize),
      setting(setting),
      first(numChannels, CapacityOf(blockSize, setting)),
      second(channelOverride.value_or(numChannels), CapacityOf(blockSize, setting)) {}

}  // namespace DSP
