#pragma once

// The steps of a process call that need no element: the housekeeping schedule that spreads zero-frame
// element calls over about one per element per 81920 frames, the cut of a block into chunks of at most
// the largest block size, and the chunk's view of the extra buses with the host's counts clamped to the
// fixed tables.
//
// Threads: processing thread. Nothing here allocates, locks or throws.

#include <array>
#include <cstdint>

#include "dsp/framework/buffers/channel_limit.h"

namespace Instance {

/// Which elements get a housekeeping call in this block: `count` of them from `start`, wrapping.
struct HousekeepingTurn {
    uint32_t start = 0;
    uint32_t count = 0;
};

class HousekeepingSchedule {
public:
    static constexpr uint32_t kFramesPerRound = 81920;

    /// The turn for a block of `frames` over `elementCount` elements; advances the schedule.
    [[nodiscard]] HousekeepingTurn Next(uint32_t frames, uint32_t elementCount) noexcept;
    void Reset() noexcept { index = budget = 0; }

private:
    uint32_t index = 0;
    uint32_t budget = 0;
};

/// Calls step(offset, frames) for each chunk of at most maxChunk frames.
template <class Step>
void ForEachChunk(uint32_t frames, uint32_t maxChunk, Step&& step) {
    if (maxChunk == 0) return;
    for (uint32_t offset = 0; offset < frames;) {
        const uint32_t chunk = frames - offset < maxChunk ? frames - offset : maxChunk;
        step(offset, chunk);
        offset += chunk;
    }
}

/// The extra buses of one chunk, in fixed tables.
struct ChunkBuses {
    static constexpr uint32_t kMaxBuses = 16;
    static constexpr uint32_t kMaxBusChannels = DSP::kMaxChannels;

    std::array<std::array<float*, kMaxBusChannels>, kMaxBuses> channels{};
    std::array<float* const*, kMaxBuses> buses{};
    std::array<uint32_t, kMaxBuses> channelCounts{};
    uint32_t busCount = 0;
};

/// Fills `out` for the chunk at `offset`. busCount and each channel count are clamped to the tables; a bus
/// with a missing channel is reduced to its first channel.
void MakeChunkBuses(uint32_t busCount, void* const* busPointers, const uint32_t* busChannelCounts,
                    uint32_t offset, ChunkBuses& out) noexcept;

}  // namespace Instance
