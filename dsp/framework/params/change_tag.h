#pragma once

// Every parameter change carries a tag: the side it began on (high 32 bits: 0 audio, 1 GUI) and whether it
// came from the host (low 32 bits: 1 from the host, 0 otherwise). A change that came from the host is never
// reported back to it.

#include <cstdint>

namespace DSP {

using ChangeTag = uint64_t;

inline constexpr int kAudioSide = 0;
inline constexpr int kGuiSide = 1;

[[nodiscard]] constexpr ChangeTag MakeChangeTag(int side, bool fromHost) noexcept {
    return (static_cast<ChangeTag>(static_cast<uint32_t>(side)) << 32) | (fromHost ? 1u : 0u);
}
[[nodiscard]] constexpr uint32_t TagSide(ChangeTag tag) noexcept {
    return static_cast<uint32_t>(tag >> 32);
}
[[nodiscard]] constexpr bool TagIsFromHost(ChangeTag tag) noexcept {
    return static_cast<uint32_t>(tag) == 1u;
}

}  // namespace DSP
