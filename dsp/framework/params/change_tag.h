#pragma once

// The two sides of every element parameter, and the tag every parameter change carries: the side it began
// on (high 32 bits: 0 audio, 1 GUI) and whether it came from the host (low 32 bits: 1 from the host, 0
// otherwise). A change that came from the host is never reported back to it.

#include <cstdint>

namespace DSP {

/// The processing (audio-thread) half and the UI (GUI-thread) half of a parameter, a latency, a tail or an
/// activity query. Typed so that a side and an index cannot trade places in a call.
enum class Side : uint32_t { kAudio = 0, kGui = 1 };

inline constexpr Side kAudioSide = Side::kAudio;
inline constexpr Side kGuiSide = Side::kGui;

using ChangeTag = uint64_t;

[[nodiscard]] constexpr ChangeTag MakeChangeTag(Side side, bool fromHost) noexcept {
    return (static_cast<ChangeTag>(side) << 32) | (fromHost ? 1u : 0u);
}
// Saved and logged tags spell the sides as 0 and 1.
static_assert(MakeChangeTag(Side::kGui, true) == ((ChangeTag{1} << 32) | 1u));

/// The side a change began on; a tag whose side field holds another value counts as the GUI side.
[[nodiscard]] constexpr Side TagSide(ChangeTag tag) noexcept {
    return static_cast<uint32_t>(tag >> 32) == 0 ? Side::kAudio : Side::kGui;
}
[[nodiscard]] constexpr bool TagIsFromHost(ChangeTag tag) noexcept {
    return static_cast<uint32_t>(tag) == 1u;
}

}  // namespace DSP
