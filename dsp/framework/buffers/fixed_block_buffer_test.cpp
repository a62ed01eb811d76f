/*
 * Checks that the blocks handed to the callback depend only on the stream of frames and not on how
 * it was split into pushes. Collect feeds ramps whose values give the frame number, so the first
 * sample of a block tells where that block starts, and the offset of 10000 tells the channels
 * apart. The other tests cover leftovers, reset, missing channels, the limits of the options and
 * allocation during Push.
 */
#include "dsp/framework/buffers/fixed_block_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dsp/framework/test_support/allocation_counter.h"

namespace {

using Blocks = std::vector<std::vector<float>>;  // each block's channels, one after the other

std::vector<float> Ramp(uint32_t frames, float start) {
    std::vector<float> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = start + static_cast<float>(i);
    return samples;
}

// Pushes two channels (a ramp from 0 and one from 10000) in calls of the given sizes.
Blocks Collect(DSP::FixedBlockBuffer& buffer, const std::vector<uint32_t>& callSizes) {
    uint32_t total = 0;
    for (uint32_t size : callSizes)
        total += size;
    std::vector<float> left = Ramp(total, 0.0f), right = Ramp(total, 10000.0f);
    Blocks blocks;
    uint32_t position = 0;
    for (uint32_t size : callSizes) {
        float* pointers[] = {left.data() + position, right.data() + position};
        const DSP::MultichannelBufferView<float> call(2, size, pointers);
        buffer.Push(call, [&](const DSP::MultichannelBufferView<const float>& block) {
            // The samples must be copied here: the view points into the buffer's own block, which
            // is shifted for the next one as soon as the callback returns.
            std::vector<float> samples;
            for (uint32_t c = 0; c < block.GetNumChannels(); ++c)
                samples.insert(samples.end(), block.GetSpan(c).data,
                               block.GetSpan(c).data + block.GetNumFrames());
            blocks.push_back(samples);
        });
        position += size;
    }
    return blocks;
}

TEST(FixedBlockBuffer, HandsOutTheSameBlocksForAnySplitOfTheInput) {
    std::mt19937 random(12);
    std::uniform_int_distribution<uint32_t> sizes(0, 700);
    std::vector<uint32_t> randomSizes;
    for (int i = 0; i < 40; ++i)
        randomSizes.push_back(sizes(random));
    uint32_t total = 0;
    for (uint32_t size : randomSizes)
        total += size;

    // Blocks that do not overlap, blocks that share 156 frames, and a new block for every frame.
    for (uint32_t hop : {256u, 100u, 1u}) {
        SCOPED_TRACE(hop);
        DSP::FixedBlockBuffer whole(2, 256, {hop});
        DSP::FixedBlockBuffer split(2, 256, {hop});
        const Blocks expected = Collect(whole, {total});
        EXPECT_EQ(Collect(split, randomSizes), expected);
        // For example, 1000 frames at hop 100 give 744 / 100 + 1 = 8 blocks; the last covers
        // frames 700 to 955, and one more would need frame 1055.
        ASSERT_EQ(expected.size(), total < 256 ? 0u : (total - 256) / hop + 1);
        // Block k starts at frame k·hop of each channel.
        const std::vector<float>& last = expected.back();
        const float start = static_cast<float>((expected.size() - 1) * hop);
        EXPECT_EQ(last.front(), start);
        // Collect stores the channels one after the other, so index 256 is the first sample of the
        // second channel.
        EXPECT_EQ(last[256], 10000.0f + start);
        EXPECT_EQ(last.back(), 10000.0f + start + 255.0f);
    }
}

TEST(FixedBlockBuffer, KeepsTheRemainderForTheNextPushAndForgetsItOnReset) {
    // The buffer has one channel, so the second ramp that Collect pushes is ignored.
    DSP::FixedBlockBuffer buffer(1, 4);
    EXPECT_TRUE(Collect(buffer, {3}).empty());
    EXPECT_EQ(buffer.GetFilled(), 3u);
    buffer.Reset();
    EXPECT_EQ(buffer.GetFilled(), 0u);
    // The block after a reset holds only frames pushed after it.
    const Blocks blocks = Collect(buffer, {4});
    // Each Collect starts its ramp at 0 again. Had the three old frames stayed, the block would
    // read 0, 1, 2, 0.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], (std::vector<float>{0, 1, 2, 3}));
}

TEST(FixedBlockBuffer, ReadsMissingChannelsAsSilence) {
    DSP::FixedBlockBuffer buffer(2, 2);
    std::vector<float> mono = {1.0f, 2.0f};
    float* pointers[] = {mono.data()};
    std::vector<float> seen;
    // Looks at channel 1, for which the pushed view has no samples.
    buffer.Push(DSP::MultichannelBufferView<float>(1, 2, pointers),
                [&](const auto& block) { seen.assign(block.GetSpan(1).data, block.GetSpan(1).data + 2); });
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.0f}));
}

TEST(FixedBlockBuffer, TakesOutOfRangeHopsAsTheBlockLength) {
    EXPECT_EQ(DSP::FixedBlockBuffer(1, 64, {0}).GetHop(), 64u);
    EXPECT_EQ(DSP::FixedBlockBuffer(1, 64, {65}).GetHop(), 64u);
    EXPECT_EQ(DSP::FixedBlockBuffer(1, 0).GetBlockLength(), 1u);
}

TEST(FixedBlockBuffer, PushNeverAllocates) {
    DSP::FixedBlockBuffer buffer(2, 256, {128});
    std::vector<float> left(1000, 0.5f), right(1000, -0.5f);
    float* pointers[] = {left.data(), right.data()};
    const DSP::MultichannelBufferView<float> call(2, 1000, pointers);
    float sum = 0.0f;
    // Counting starts after the vectors and the buffer exist, and the callback only adds numbers,
    // so an allocation counted here would come from Push or Reset.
    DSP::Testing::StartCountingAllocations();
    buffer.Push(call, [&](const DSP::MultichannelBufferView<const float>& block) {
        sum += block.GetSpan(0).data[0];
    });
    buffer.Reset();
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    EXPECT_EQ(sum, 0.5f * 6);  // blocks at 0, 128, ..., 640
}

}  // namespace
