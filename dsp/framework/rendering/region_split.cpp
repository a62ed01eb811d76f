#include "dsp/framework/rendering/region_split.h"

namespace DSP {

std::vector<ChannelDelayLine> RegionSplit::MakeDelays(std::uint32_t channels, std::uint32_t delay) {
    std::vector<ChannelDelayLine> lines;
    lines.reserve(channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        lines.emplace_back(delay);
        (void)lines.back().SetDelay(delay);  // a fresh line takes it at once
    }
    return lines;
}

}  // namespace DSP
