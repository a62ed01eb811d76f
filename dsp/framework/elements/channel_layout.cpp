#include "dsp/framework/elements/channel_layout.h"

#include <array>
#include <cstddef>

namespace DSP {

namespace {

// Codes 0 to 46; the generic run 15..36 is answered before the table is read. "7.0.2" (11) has 9 channels
// and "7.1" (12) has 8: the codes do not follow the channel counts.
constexpr std::array<uint8_t, 47> kChannelsByCode = {
    1, 2, 2, 3, 3, 4, 4, 5,  6, 7, 7, 9, 8, 8, 10,                       // 0 "Mono" .. 14 "7.1.2"
    0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0,  // 15..36 generic
    0,                                                                   // 37: no layout
    3, 5, 6, 6, 6, 7, 8, 10, 9,                                          // 38 "LCR" .. 46 "7.0.2 FILM"
};

}  // namespace

uint32_t GetNumChannelsForLayout(int channelLayout) noexcept {
    if (channelLayout >= 15 && channelLayout <= 36) return static_cast<uint32_t>(channelLayout - 12);
    if (channelLayout < 0 || channelLayout >= static_cast<int>(kChannelsByCode.size())) return 0;
    return kChannelsByCode[static_cast<size_t>(channelLayout)];
}

}  // namespace DSP
