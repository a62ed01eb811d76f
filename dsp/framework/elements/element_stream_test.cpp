/*
 * Runs whole audio calls on elements attached to a test host and checks what reaches the block
 * routine, the meters, the host's counters and the caller's buffers. Processing is in place, so a
 * buffer holds the input before a call and the output after it, and tests that need the input
 * later copy or recompute it. The ramp input makes a delay readable as a difference in sample
 * value, while a gain of zero silences the processed signal and leaves the bypass path audible
 * alone. Metering tests set the latencies, enable metering and reset, in that order, before their
 * first call.
 */
#include "dsp/framework/elements/element_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "dsp/framework/elements/channel_layout.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/elements/element_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace {

using DSP::TestElement;
using DSP::TestElementHost;

// Channel buffers of one call, every channel the ramp 1, 2, 3, ...
struct Buffers {
    // The channels get their full size here and must not be resized later, because `pointers`
    // keeps the address of each channel's first sample. A copy of the struct would still point
    // into the original's samples.
    Buffers(uint32_t channels, uint32_t frames) : samples(channels, std::vector<float>(frames)) {
        for (auto& channel : samples) {
            std::iota(channel.begin(), channel.end(), 1.0f);
            pointers.push_back(channel.data());
        }
    }
    float** Get() { return pointers.data(); }
    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
};

// Doubling makes the number of runs visible in the gain: starting from 1, one run gives 2 and a
// second would give 4. The element is held by reference, so it must outlive the command.
class DoublingCommand : public DSP::DSPCommand {
public:
    explicit DoublingCommand(TestElement& element) : element(element) {}
    bool ExecuteOnDSP() override {
        element.gain *= 2.0f;
        return false;
    }

private:
    TestElement& element;
};

// `offsets` lists every value the host is given: the 0 set before the first block, then the
// running total after each chunk. A chunk as long as the whole call adds no entry, so an uncut
// call leaves just {0}, while a cut one ends with its full length.
struct ChunkCase {
    const char* name;
    uint32_t frames;
    std::vector<uint32_t> blockFrames;
    std::vector<uint32_t> offsets;
};

// With a maximum of 8192, a call of 10000 frames gives min(10000, 8192) = 8192 and then the
// remaining 1808.
TEST(ElementStream, CutsPassThroughCallsIntoChunksOfTheMaximumBlock) {
    const ChunkCase cases[] = {
        {"longer than the maximum", 10000, {8192, 1808}, {0, 8192, 10000}},
        {"exactly the maximum", 8192, {8192}, {0}},
        {"shorter", 100, {100}, {0}},
        {"three chunks", 16385, {8192, 8192, 1}, {0, 8192, 16384, 16385}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestElementHost host;
        TestElement element(&host, "E");
        Buffers buffers(2, c.frames);
        element.Process(c.frames, buffers.Get());
        ASSERT_EQ(element.blockCallCount, c.blockFrames.size());
        uint32_t start = 0;
        for (size_t i = 0; i < c.blockFrames.size(); ++i) {
            EXPECT_EQ(element.GetBlockCall(i).frames, c.blockFrames[i]);
            // A pass-through chunk is the caller's own memory advanced by the frames already done,
            // not a copy.
            EXPECT_EQ(element.GetBlockCall(i).firstChannel, buffers.samples[0].data() + start);
            EXPECT_EQ(element.GetBlockCall(i).sampleOffset, start);  // the element's own offset
            start += c.blockFrames[i];
        }
        EXPECT_EQ(host.GetBlockOffsets(), c.offsets);
        EXPECT_EQ(element.GetSampleOffset(), 0u);  // outside processing
    }
}

// The drain comes before the check for zero frames or null buffers, so commands take effect even
// when there is no audio to process.
TEST(ElementStream, AnEmptyCallStillRunsTheQueuedCommands) {
    TestElementHost host;
    host.live = true;
    TestElement element(&host, "E");
    element.PostCommand(new DoublingCommand(element));
    element.Process(0, nullptr);
    EXPECT_EQ(element.gain, 2.0f);
    EXPECT_EQ(element.blockCallCount, 0u);
    EXPECT_EQ(element.drainsEmptied, 1);
    element.Idle();
    EXPECT_EQ(host.commandsFinished, 1u);
}

// The stream index is checked before the lock and the drain, so a bad index must leave the command
// queue untouched too.
TEST(ElementStream, IgnoresAStreamItDoesNotHave) {
    TestElementHost host;
    TestElement element(&host, "E");
    Buffers buffers(2, 32);
    element.ProcessStream(1, 32, buffers.Get());
    EXPECT_EQ(element.blockCallCount, 0u);
    EXPECT_EQ(element.drainsEmptied, 0);
}

TEST(ElementStream, ProcessesNothingWhenTheElementDoesNotProcessAudio) {
    TestElementHost host;
    TestElement element(&host, "E");
    element.processesAudio = false;
    // If the routine ran, the last ramp sample would drop from 32 to 16.
    element.gain = 0.5f;
    Buffers buffers(2, 32);
    element.Process(32, buffers.Get());
    EXPECT_EQ(element.blockCallCount, 0u);
    EXPECT_EQ(buffers.samples[0][31], 32.0f);
}

// The first sample of a 64-frame block must wait for the 63 that follow it, and since every call
// has to return as many frames as it brings, that wait becomes a constant delay of 63 whatever the
// call sizes.
TEST(ElementStream, AFixedBlockElementOutputsItsInputDelayedByBlockMinusOne) {
    TestElementHost host;
    TestElement element(&host, "E", 48000.0f, 0);
    auto& adapter = element.GetAdapter(0);
    adapter.SetBlockSize(64);
    adapter.Reserve(element.GetMaxBlockSize(), 64);
    adapter.ClearResetDone();
    adapter.Reset();
    std::vector<float> in, out;
    float next = 1.0f;
    // The sizes cover calls that leave a block unfilled, complete one with a single frame and span
    // several. The last call is exactly one block long but starts at sample 474, which is 26
    // frames into a block.
    for (uint32_t frames : {10u, 100u, 63u, 1u, 300u, 64u}) {
        std::vector<float> samples(frames);
        for (float& s : samples)
            s = next++;
        in.insert(in.end(), samples.begin(), samples.end());
        float* buffers[] = {samples.data()};
        element.Process(frames, buffers);
        out.insert(out.end(), samples.begin(), samples.end());
    }
    // The first 63 outputs are silence; output 63 is input 0, the value 1.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i < 63 ? 0.0f : in[i - 63]) << i;
}

TEST(ElementStream, MetersSeeTheInputAlignedWithTheLatency) {
    TestElementHost host;
    TestElement element(&host, "E", 48000.0f, 0);
    element.latency = 10;
    element.maxLatency = 32;
    element.SetMeteringEnabled(true);
    element.Reset();
    Buffers buffers(1, 100);
    element.Process(100, buffers.Get());
    EXPECT_EQ(element.meterOutputCalls, 1);
    EXPECT_EQ(element.meterInputCalls, 1);
    EXPECT_EQ(element.lastAlignedInput, 90.0f);  // sample 100 delayed by 10

    element.latency = 40;  // above what the delay lines hold: they keep the delay they have
    Buffers more(1, 100);
    element.Process(100, more.Get());
    // Had the delay of 40 been accepted, the last aligned sample would be 60.
    EXPECT_EQ(element.lastAlignedInput, 90.0f);
}

TEST(ElementStream, AnInactiveElementOutputsTheAlignedInputAndFadesWhenItChanges) {
    TestElementHost host;
    TestElement element(&host, "E", 48000.0f, 0);
    element.gain = 0.0f;  // processed output is silence, so the output shows the dry weight
    element.active = false;
    element.SetMeteringEnabled(true);
    element.Reset();  // the first state after a reset applies at once
    std::vector<float> ones(480, 1.0f);
    float* buffers[] = {ones.data()};
    element.Process(480, buffers);
    EXPECT_EQ(ones, std::vector<float>(480, 1.0f));

    element.active = true;  // from now on a change fades over 480 samples
    std::vector<float> out;
    for (int call = 0; call < 4; ++call) {
        // The output replaced the ones, so they are refilled for each call. Going from 480 to 256
        // elements stays within the vector's capacity, so the address in `buffers` remains valid.
        ones.assign(256, 1.0f);
        element.Process(256, buffers);
        out.insert(out.end(), ones.begin(), ones.end());
    }
    const auto& ramp = element.GetBypassCrossfade().GetRamp();
    // The change is noticed before the crossfade runs in the same call, so the fade starts at
    // sample 0. It spans two calls, 256 frames in the first and 224 in the second.
    for (size_t i = 0; i < 480; ++i)
        ASSERT_FLOAT_EQ(out[i], 1.0f - ramp[i]) << i;
    for (size_t i = 480; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
}

TEST(ElementStream, ABypassedElementSettlesOnANewLatencyWhateverTheCallSizes) {
    // The aligned input once restarted its 128-sample fade on every call shorter than the fade, so a
    // bypassed element's output was still wrong thousands of samples after its latency changed.
    for (const uint32_t callFrames : {1u, 17u, 64u, 127u, 128u, 1000u}) {
        SCOPED_TRACE(callFrames);
        TestElementHost host;
        TestElement element(&host, "E", 48000.0f, 0);
        element.gain = 0.0f;  // the processed signal is silence: the output is the aligned input alone
        element.active = false;
        element.latency = 10;
        element.maxLatency = 64;
        element.SetMeteringEnabled(true);
        element.Reset();
        // Fills the delay line with history, so that the longer delay has real samples to read:
        // the first sample below is 501, and 40 earlier is 461.
        std::vector<float> warmUp(500);
        std::iota(warmUp.begin(), warmUp.end(), 1.0f);
        float* warmUpBuffers[] = {warmUp.data()};
        element.Process(500, warmUpBuffers);

        element.latency = 40;
        std::vector<float> signal(3000);
        std::iota(signal.begin(), signal.end(), 501.0f);  // sample t (from 0) is t + 1
        for (uint32_t start = 0; start < signal.size(); start += callFrames) {
            const uint32_t frames =
                std::min<uint32_t>(callFrames, static_cast<uint32_t>(signal.size()) - start);
            float* buffers[] = {signal.data() + start};
            element.Process(frames, buffers);
        }
        for (size_t i = 0; i < signal.size(); ++i) {
            const float t = 501.0f + static_cast<float>(i);
            // The weight moves from the old delay to the new one over 128 samples, counted across
            // calls. At i = 64, t is 565 and w is 0.5, giving the mean of 555 and 525, which is
            // 540; from i = 128 on, the output is t - 40.
            const float w = std::min(static_cast<float>(i) / 128.0f, 1.0f);
            ASSERT_NEAR(signal[i], (1.0f - w) * (t - 10.0f) + w * (t - 40.0f), 1e-3f) << i;
        }
        EXPECT_EQ(host.GetHeapFallbackCount(), 0u);
    }
}

// Records the pointer list its block routine gets; extra buses come from `extraInputs` when set.
class BusElement : public TestElement {
public:
    BusElement(TestElementHost* host) : TestElement(host, "Bus", 48000.0f, 1, {.numExtraInputBuses = 1}) {}
    float** extraInputs = nullptr;
    std::vector<float*> seen;

protected:
    float** GetExtraInputBuffers() override { return extraInputs; }
    void ProcessStreamBlock(uint32_t, uint32_t, float** buffers) noexcept override {
        // Four pointers are two main channels plus two of the extra bus; another layout or bus
        // count would need a different length here.
        seen.assign(buffers, buffers + 4);
    }
};

TEST(ElementStream, ExtraInputBusesFollowTheMainChannelsAndAreNullWithoutBuffers) {
    TestElementHost host;
    BusElement element(&host);
    Buffers main(2, 16), side(2, 16);
    // No bus buffers this call: the bus channels must be null, not read past the caller's two pointers.
    element.Process(16, main.Get());
    EXPECT_EQ(element.seen, (std::vector<float*>{main.pointers[0], main.pointers[1], nullptr, nullptr}));
    element.extraInputs = side.Get();
    element.Process(16, main.Get());
    EXPECT_EQ(element.seen,
              (std::vector<float*>{main.pointers[0], main.pointers[1], side.pointers[0], side.pointers[1]}));
}

// Each metered call takes two pieces of scratch: channels * frames * 4 + 4 bytes for the aligned
// input and channels * 8 + 8 for its pointer list. For 24 channels and one frame that is 100 and
// 200 bytes, so the list can be the larger one.
TEST(ElementStream, MeteringScratchComesFromTheReserveForAnyLayoutAndBlock) {
    // The reserve and the stream routine once sized the scratch by two formulas; had they drifted, the
    // pool would have served the audio path from the heap without a sign.
    struct Case {
        const char* name;
        int layout;
        uint32_t maxBlock;
    };
    const Case cases[] = {
        {"mono", 0, 512}, {"stereo", 1, 8192}, {"six channels", 18, 333}, {"24 channels", 36, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestElementHost host;
        host.maxBlockSize = c.maxBlock;
        TestElement element(&host, "E", 48000.0f, c.layout);
        element.latency = 3;
        element.maxLatency = 16;
        element.SetMeteringEnabled(true);
        element.Reset();
        // One frame more than the host's block, so the same buffers also serve the overlong call
        // at the end.
        Buffers buffers(DSP::GetNumChannelsForLayout(c.layout), c.maxBlock + 1);
        for (const uint32_t frames : {c.maxBlock, 1u, c.maxBlock})
            element.Process(frames, buffers.Get());
        EXPECT_EQ(host.GetHeapFallbackCount(), 0u);
        EXPECT_EQ(host.GetUsedBytes(), 0u);
        // A call longer than the host's block does not fit the reserve: the fallback is counted.
        element.Process(c.maxBlock + 1, buffers.Get());
        EXPECT_EQ(host.GetHeapFallbackCount(), 1u);
    }
}

TEST(ElementStream, TheAudioPathDoesNotAllocate) {
    TestElementHost host;
    host.live = true;
    TestElement parent(&host, "Parent"), child(&host, "Child");
    parent.AddChildElement(&child);
    parent.latency = 5;
    parent.maxLatency = 64;
    parent.gain = 0.5f;
    parent.SetMeteringEnabled(true);
    parent.Reset();
    // Commands are allocated before counting starts, so the counted calls cover running them but
    // not creating them.
    for (int i = 0; i < 32; ++i) {
        parent.PostCommand(new DoublingCommand(parent));
        child.PostCommand(new DoublingCommand(child));
    }
    Buffers buffers(2, 8192);
    for (uint32_t frames : {8192u, 1u, 777u}) {
        DSP::Testing::StartCountingAllocations();
        parent.Process(frames, buffers.Get());
        // The flip follows each call, so the second and third calls both meet a changed state, the
        // third while the fade begun by the one-frame call is still under way.
        parent.active = !parent.active;  // a bypass fade on the next call
        EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u) << frames;
    }
    EXPECT_EQ(host.GetUsedBytes(), 0u);  // every scratch allocation was given back
    EXPECT_EQ(host.GetHeapFallbackCount(), 0u);
    parent.Idle();
}

}  // namespace
