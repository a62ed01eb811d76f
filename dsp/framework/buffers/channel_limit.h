#pragma once

// The most channels anything in the processing path carries: the widest channel layout (24 channels) and the
// size of every fixed channel-pointer table.

#include <cstdint>

namespace DSP {

inline constexpr uint32_t kMaxChannels = 24;

}  // namespace DSP
