/*
 * Drives the adapter through whole calls and compares what comes out with the input shifted by N -
 * 1 frames. MakeFixed brings an adapter to its start state, and RunCall plays the host: it pushes,
 * negates each block, pulls and ends the call. The sign change shows that a sample went through a
 * block and was not just left in the caller's buffer. Tests that need to see the block pointers
 * themselves call Push and Next directly.
 */
#include "dsp/framework/buffers/fixed_block_adapter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace {

// A fixed adapter made ready as its users make it: block size, reserve, clear the reset flag, reset.
DSP::FixedBlockAdapter MakeFixed(uint32_t channels, uint32_t blockSize, uint32_t maxFrames) {
    DSP::FixedBlockAdapter adapter(channels, channels);
    adapter.SetBlockSize(blockSize);
    adapter.Reserve(maxFrames, blockSize);
    // A new adapter counts as already reset, so without this line Reset would return at once and
    // leave the queues empty instead of filled with N - 1 zeros.
    adapter.ClearResetDone();
    adapter.Reset();
    return adapter;
}

// Runs one call; the "processing" negates every block so that processed samples differ from input.
// `separate` gives the adapter output buffers of its own. Answers the blocks handed out.
int RunCall(DSP::FixedBlockAdapter& adapter, std::vector<std::vector<float>>& io,
            std::vector<std::vector<float>>* separate) {
    std::vector<float*> inputs, outputs;
    for (auto& channel : io)
        inputs.push_back(channel.data());
    if (separate != nullptr) {
        for (auto& channel : *separate)
            outputs.push_back(channel.data());
    }
    const uint32_t frames = static_cast<uint32_t>(io[0].size());
    adapter.Push(frames, inputs.data(), separate != nullptr ? outputs.data() : nullptr);
    std::vector<float*> blockIn(io.size()), blockOut(io.size());
    uint32_t blockFrames = 0;
    int blocks = 0;
    while (adapter.Next(blockFrames, blockIn.data(), separate != nullptr ? blockOut.data() : nullptr)) {
        ++blocks;
        for (size_t c = 0; c < io.size(); ++c) {
            // Next answers null for a channel that the call does not use.
            if (blockIn[c] == nullptr) continue;
            float* target = separate != nullptr ? blockOut[c] : blockIn[c];
            for (uint32_t i = 0; i < blockFrames; ++i)
                target[i] = -blockIn[c][i];
        }
    }
    // Pull has to come before EndCall, which forgets the caller's pointers and the count of
    // processed frames.
    adapter.Pull(true);
    adapter.EndCall();
    return blocks;
}

// Call 1 takes two of the three queued zeros. Call 2 completes the block 1 to 4, delivers the last
// zero and -1, and queues -2, -3, -4. Call 3 takes -2 and -3; call 4 delivers -4 and, from the
// second block, -5.
TEST(FixedBlockAdapter, BlockOfFourInCallsOfTwoDeliversThreeZerosThenTheSignal) {
    auto adapter = MakeFixed(1, 4, 2);
    std::vector<float> delivered;
    for (int call = 0; call < 4; ++call) {
        std::vector<std::vector<float>> io = {{float(2 * call + 1), float(2 * call + 2)}};
        (void)RunCall(adapter, io, nullptr);
        delivered.insert(delivered.end(), io[0].begin(), io[0].end());
    }
    EXPECT_EQ(delivered, (std::vector<float>{0, 0, 0, -1, -2, -3, -4, -5}));
}

TEST(FixedBlockAdapter, OutputIsTheProcessedInputDelayedByBlockMinusOneForAnyCallSizes) {
    std::mt19937 random(20261215);
    for (uint32_t blockSize : {1u, 3u, 64u, 256u}) {
        for (bool separate : {false, true}) {
            SCOPED_TRACE(testing::Message() << "N " << blockSize << (separate ? " separate" : " in place"));
            auto adapter = MakeFixed(2, blockSize, 700);
            std::uniform_int_distribution<uint32_t> callSize(1, 700);
            std::vector<float> in, out;
            float next = 1.0f;
            // At most 4999 samples precede the last call of up to 700, so values stay below 5700.
            // Floats hold these and their halves exactly, which allows the tests for equality.
            while (in.size() < 5000) {
                const uint32_t frames = callSize(random);
                std::vector<std::vector<float>> io(2, std::vector<float>(frames));
                for (uint32_t i = 0; i < frames; ++i) {
                    io[0][i] = next;
                    io[1][i] = 0.5f * next;
                    next += 1.0f;
                }
                in.insert(in.end(), io[0].begin(), io[0].end());
                std::vector<std::vector<float>> own(2, std::vector<float>(frames));
                (void)RunCall(adapter, io, separate ? &own : nullptr);
                const auto& result = separate ? own : io;
                // Ties the second channel to the first, so the delay below needs checking on the
                // first channel only.
                for (uint32_t i = 0; i < frames; ++i)
                    ASSERT_EQ(result[1][i], 0.5f * result[0][i]);
                out.insert(out.end(), result[0].begin(), result[0].end());
            }
            // N = 1 gives no delay at all; with N = 64 the first 63 outputs are zero and output 63
            // is the negated first input.
            const size_t delay = blockSize - 1;
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], i < delay ? 0.0f : -in[i - delay]) << i;
        }
    }
}

// Of the 255 queued zeros 100 are delivered and 155 remain, which with the 100 waiting samples
// again makes 255.
TEST(FixedBlockAdapter, ACallShorterThanTheBlockDeliversZerosAndKeepsItsInput) {
    auto adapter = MakeFixed(1, 256, 8192);
    std::vector<std::vector<float>> io = {std::vector<float>(100, 1.0f)};
    EXPECT_EQ(RunCall(adapter, io, nullptr), 0);
    EXPECT_EQ(io[0], std::vector<float>(100, 0.0f));
    EXPECT_EQ(adapter.GetWaitingInput(), 100u);
}

TEST(FixedBlockAdapter, ANullSecondChannelOfAStereoAdapterMeansMono) {
    auto adapter = MakeFixed(2, 2, 4);
    std::vector<float> left = {1, 2, 3, 4};
    float* inputs[] = {left.data(), nullptr};
    adapter.Push(4, inputs, nullptr);
    float* blockIn[2] = {};
    uint32_t frames = 0;
    ASSERT_TRUE(adapter.Next(frames, blockIn, nullptr));
    EXPECT_NE(blockIn[0], nullptr);
    EXPECT_EQ(blockIn[1], nullptr);  // nothing processes (or writes through) the missing channel
    // The second block has to be fetched too: one zero is queued, so Pull needs 3 processed
    // samples and a single block holds only 2.
    while (adapter.Next(frames, blockIn, nullptr)) {
    }
    adapter.Pull(true);
    adapter.EndCall();
    EXPECT_EQ(left, (std::vector<float>{0, 1, 2, 3}));
}

TEST(FixedBlockAdapter, PassThroughHandsOnTheCallersBuffersOnce) {
    // Block size starts at 0, so pass-through needs neither Reserve nor Reset.
    DSP::FixedBlockAdapter adapter(1, 1);
    std::vector<float> samples(10);
    float* inputs[] = {samples.data()};
    adapter.Push(10, inputs, nullptr);
    float* blockIn[1] = {};
    uint32_t frames = 0;
    ASSERT_TRUE(adapter.Next(frames, blockIn, nullptr));
    EXPECT_EQ(frames, 10u);
    EXPECT_EQ(blockIn[0], samples.data());
    EXPECT_FALSE(adapter.Next(frames, blockIn, nullptr));
    EXPECT_EQ(frames, 0u);
}

// The first call leaves -6, -7, -8 queued, and they would open the second call if Reset did not
// put three zeros in their place. No ClearResetDone is needed here, as Push and Next already
// cleared the flag.
TEST(FixedBlockAdapter, ResetRestoresTheLatencyAfterProcessing) {
    auto adapter = MakeFixed(1, 4, 8);
    std::vector<std::vector<float>> io = {{1, 2, 3, 4, 5, 6, 7, 8}};
    (void)RunCall(adapter, io, nullptr);
    adapter.Reset();
    io = {{1, 2, 3, 4, 5}};
    (void)RunCall(adapter, io, nullptr);
    EXPECT_EQ(io[0], (std::vector<float>{0, 0, 0, -1, -2}));
}

}  // namespace
