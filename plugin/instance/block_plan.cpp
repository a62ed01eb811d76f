/*
 * Works out, for each process block, which elements get a housekeeping call and which sample
 * pointers a chunk of the block uses. The schedule carries its position and remaining frame budget
 * from one call to the next, so each turn depends on the blocks before it. The bus tables carry
 * nothing over and are rebuilt from the chunk's offset.
 */
#include "plugin/instance/block_plan.h"

#include <algorithm>

namespace Instance {

HousekeepingTurn HousekeepingSchedule::Next(uint32_t frames, uint32_t elementCount) noexcept {
    if (elementCount == 0) {
        index = budget = 0;
        return {};
    }
    index = std::min(index, elementCount - 1);
    const uint64_t work = static_cast<uint64_t>(frames) * elementCount;
    uint32_t count = 0;
    if (work < kFramesPerRound) {
        if (budget > frames) {
            budget -= frames;
        } else {
            // Short blocks share one round: 512 frames over 4 elements serve one element and set a
            // budget of 20480 frames, which lasts 40 blocks.
            budget = kFramesPerRound / elementCount;
            count = 1;
        }
    } else {
        budget = 0;
        const uint64_t turns = std::max<uint64_t>(work / kFramesPerRound, 1);
        count = turns < elementCount ? static_cast<uint32_t>(turns) : elementCount;
    }
    const HousekeepingTurn turn{index, count};
    index = count == elementCount ? 0 : (index + count) % elementCount;
    return turn;
}

void MakeChunkBuses(uint32_t busCount, void* const* busPointers, const uint32_t* busChannelCounts,
                    uint32_t offset, ChunkBuses& out) noexcept {
    out = ChunkBuses{};
    out.busCount =
        busPointers == nullptr || busChannelCounts == nullptr ? 0 : std::min(busCount, ChunkBuses::kMaxBuses);
    for (uint32_t bus = 0; bus < out.busCount; ++bus) {
        // This pointer leads into out's own table, so a copy of out would still refer to the
        // original.
        out.buses[bus] = out.channels[bus].data();
        const uint32_t count = std::min(busChannelCounts[bus], ChunkBuses::kMaxBusChannels);
        out.channelCounts[bus] = count;
        auto* const* source = static_cast<float* const*>(busPointers[bus]);
        // A bus without a channel table keeps its clamped count with null pointers; so does one
        // whose first channel is missing.
        if (source == nullptr || count == 0) continue;
        const bool complete =
            std::all_of(source, source + count, [](const float* p) { return p != nullptr; });
        if (complete) {
            for (uint32_t c = 0; c < count; ++c)
                out.channels[bus][c] = source[c] + offset;
        } else if (source[0] != nullptr) {
            out.channels[bus][0] = source[0] + offset;
            out.channelCounts[bus] = 1;
        }
    }
}

}  // namespace Instance
