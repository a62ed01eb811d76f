/*
 * Checks the chunk cutting, the housekeeping schedule and the extra-bus tables with plain numbers
 * and pointers, without elements or a host. The schedule tests feed several blocks to one object,
 * because a turn depends on the position and budget the earlier calls left. The bus test compares
 * pointers only and never reads the samples.
 */
#include "plugin/instance/block_plan.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

using Instance::ChunkBuses;
using Instance::HousekeepingSchedule;

TEST(ForEachChunk, CutsABlockAtTheLargestBlockSize) {
    struct Case {
        const char* name;
        uint32_t frames;
        std::vector<std::pair<uint32_t, uint32_t>> chunks;  // offset, frames
    };
    const Case cases[] = {
        {"20000 frames", 20000, {{0, 8192}, {8192, 8192}, {16384, 3616}}},
        {"exactly one chunk", 8192, {{0, 8192}}},
        {"one frame", 1, {{0, 1}}},
        {"nothing", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<uint32_t, uint32_t>> seen;
        // The step only records its arguments, so the comparison covers order, offsets and sizes
        // together. 20000 frames leave 20000 - 16384 = 3616 for the last chunk, and zero frames
        // must give no call.
        Instance::ForEachChunk(c.frames, 8192,
                               [&](uint32_t offset, uint32_t frames) { seen.emplace_back(offset, frames); });
        EXPECT_EQ(seen, c.chunks);
    }
}

TEST(HousekeepingSchedule, OneElementAt512FramesIsServedEvery160Blocks) {
    HousekeepingSchedule schedule;
    std::vector<int> served;
    // The first call serves at once and sets the budget to 81920. The next 159 take off 512 each,
    // leaving 512, which no longer exceeds the block, so block 160 serves again. 481 blocks just
    // reach the fourth turn.
    for (int block = 0; block < 481; ++block) {
        if (schedule.Next(512, 1).count == 1) served.push_back(block);
    }
    EXPECT_EQ(served, (std::vector<int>{0, 160, 320, 480}));
}

TEST(HousekeepingSchedule, LargeBlocksServeSeveralElementsInTurn) {
    HousekeepingSchedule schedule;
    // 8192 frames over 24 elements: 196608 frame-elements, two turns of 81920.
    const auto first = schedule.Next(8192, 24);
    EXPECT_EQ(first.start, 0u);
    EXPECT_EQ(first.count, 2u);
    const auto second = schedule.Next(8192, 24);
    EXPECT_EQ(second.start, 2u);
    EXPECT_EQ(second.count, 2u);
    // Enough work for every element: all of them, and the turn starts over.
    const auto all = schedule.Next(81920, 4);
    EXPECT_EQ(all.count, 4u);
    // The position stood at 4, past the end of four elements, so the previous turn began at 3.
    // Serving all of them resets the position to 0 instead of leaving it at 3.
    EXPECT_EQ(schedule.Next(81920, 4).start, 0u);
    EXPECT_EQ(schedule.Next(100, 0).count, 0u);
}

struct HousekeepingCase {
    const char* name;
    uint32_t elements, frames, blocks;
    uint32_t expectedServed;
};

constexpr HousekeepingCase kHousekeepingCases[] = {
    {"4 elements x 512 frames: one per 40 blocks", 4, 512, 120, 3},
    {"4 x 32768: one per block", 4, 32768, 5, 5},
    {"2 x 81920: both per block", 2, 81920, 3, 6},
};

TEST(HousekeepingSchedule, SpreadsTheBudget) {
    for (const auto& c : kHousekeepingCases) {
        SCOPED_TRACE(c.name);
        HousekeepingSchedule schedule;
        uint32_t served = 0;
        for (uint32_t b = 0; b < c.blocks; ++b)
            served += schedule.Next(c.frames, c.elements).count;
        EXPECT_EQ(served, c.expectedServed);
    }
    // Nine turns over ten elements leave the schedule at element 9; with four elements it starts at the last.
    HousekeepingSchedule schedule;
    ASSERT_EQ(schedule.Next(73728, 10).count, 9u);
    const auto turn = schedule.Next(61440, 4);
    EXPECT_EQ(turn.start, 3u) << "a stored position past the end starts at the last";
    EXPECT_EQ(turn.count, 3u);
    // The turn of three from element 3 covered 3, 0 and 1, so the next starts at 2.
    EXPECT_EQ(schedule.Next(81920 / 4, 4).start, 2u);
}

TEST(MakeChunkBuses, ClampsTheHostsCountsAndReducesIncompleteBuses) {
    std::array<float, 64> samples{};
    std::array<float*, 32> complete{};
    // All 32 entries are set, more than the 24 a bus can hold, so bus 0 still counts as complete
    // after its count of 1000 is clamped.
    complete.fill(samples.data());
    std::array<float*, 2> missingSecond{samples.data(), nullptr};
    std::array<float*, 2> missingFirst{nullptr, samples.data()};
    std::array<void*, 20> buses{};
    buses.fill(complete.data());
    buses[1] = missingSecond.data();
    buses[2] = missingFirst.data();
    buses[3] = nullptr;
    std::array<uint32_t, 20> counts{};
    counts.fill(2);
    counts[0] = 1000;  // more than a bus can hold
    ChunkBuses out;
    Instance::MakeChunkBuses(20, buses.data(), counts.data(), 8, out);
    EXPECT_EQ(out.busCount, 16u);
    EXPECT_EQ(out.channelCounts[0], 24u);
    EXPECT_EQ(out.channels[0][23], samples.data() + 8);
    EXPECT_EQ(out.channelCounts[1], 1u);
    EXPECT_EQ(out.channels[1][0], samples.data() + 8);
    EXPECT_EQ(out.channelCounts[2], 2u);  // passed with null pointers
    EXPECT_EQ(out.channels[2][0], nullptr);
    EXPECT_EQ(out.channels[3][0], nullptr);
    // Reusing the filled tables shows that a missing pointer table also clears the earlier bus
    // count.
    Instance::MakeChunkBuses(3, nullptr, counts.data(), 0, out);
    EXPECT_EQ(out.busCount, 0u);
}

}  // namespace
