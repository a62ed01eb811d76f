#pragma once

// Channel counts of the host's channel-layout codes. Pure functions, callable from any thread.

#include <cstdint>

namespace DSP {

/// Channels of a layout code: 1 for "Mono", 2 for "Stereo", code - 12 for the generic codes 15 to 36, and 0
/// for 37, negative codes and codes of 47 and above.
[[nodiscard]] uint32_t GetNumChannelsForLayout(int channelLayout) noexcept;

}  // namespace DSP
