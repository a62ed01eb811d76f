/*
 * Replaces the virtual hooks of ElementImpl so that a test can steer and observe the base class.
 * Hooks that ask for something return public fields set by the test, and hooks that report
 * something raise public counters the test reads afterwards. ProcessStreamBlock is where samples
 * can change: it logs the block first and applies the gain after that. Writing a field notifies
 * nobody, so it has to be set before the call that consults it.
 */
#pragma once

// A trivial element for tests and benchmarks: processing passes audio through (or, with `gain` set,
// scales it), and every hook call is counted or recorded in fixed-size logs that never allocate.

#include <array>
#include <cstdint>

#include "dsp/framework/elements/element_impl.h"

namespace DSP {

class TestElement : public ElementImpl {
public:
    // The arguments of one ProcessStreamBlock call. firstChannel keeps the pointer, not the
    // samples, so it tells which buffer was passed and not what it held.
    struct BlockCall {
        uint32_t stream;
        uint32_t frames;
        float* firstChannel;
        uint32_t sampleOffset;  // GetSampleOffset during the block
    };

    TestElement(ElementHost* host, const String& name, float sampleRate = 48000.0f, int channelLayout = 1,
                const Config& config = {})
        : ElementImpl(host, name, sampleRate, channelLayout, config) {}

    void DispatchParamChanges() override {}
    // The rate and layout are ignored: the field alone decides, and a test must set it to true
    // before SetFormat can take effect.
    [[nodiscard]] bool AcceptsFormat(float, int) const override { return acceptsFormat; }
    [[nodiscard]] bool IsActive(Side) const override { return active; }
    [[nodiscard]] bool ProcessesAudio() const override { return processesAudio; }
    [[nodiscard]] uint32_t GetOwnProcessingMemoryNeeded() const override { return ownMemoryNeed; }
    void MeterOutput(uint32_t, float**) override { ++meterOutputCalls; }
    void MeterInput(uint32_t frames, float** alignedInput) override {
        ++meterInputCalls;
        // Keeps the last frame of channel 0, which shows how far the input was delayed. Without
        // the check for zero frames, frames - 1 would wrap around to 4294967295 and index far
        // outside the buffer.
        lastAlignedInput = alignedInput != nullptr && frames > 0 ? alignedInput[0][frames - 1] : 0.0f;
    }

    // The index is not checked and must be below 16. Entries that no block has filled yet read as
    // zeros and a null pointer.
    [[nodiscard]] const BlockCall& GetBlockCall(size_t index) const { return blockCalls[index]; }

    // Set by tests.
    bool acceptsFormat = false;
    bool active = true;
    bool processesAudio = true;
    float gain = 1.0f;
    uint32_t latency = 0;
    uint32_t maxLatency = 0;
    uint32_t tail = 0;
    uint32_t ownMemoryNeed = 0;

    // Recorded.
    int resetStateCalls = 0;
    int formatChanges = 0;
    int drainsEmptied = 0;
    int updateBegins = 0;
    int updateEnds = 0;
    int idles = 0;
    int meterOutputCalls = 0;
    int meterInputCalls = 0;
    float lastAlignedInput = 0.0f;
    // Counts blocks beyond the 16 logged ones too, so it can be larger than the number of entries
    // GetBlockCall can give.
    size_t blockCallCount = 0;

protected:
    // The side is ignored here and in the tail hook, so the audio side and the other side see the
    // same value.
    [[nodiscard]] uint32_t ComputeLatency(Side) const override { return latency; }
    [[nodiscard]] uint32_t ComputeMaxLatency() const override { return maxLatency; }
    [[nodiscard]] uint32_t ComputeTailLength(Side) const override { return tail; }
    void ResetState() noexcept override { ++resetStateCalls; }
    void ProcessStreamBlock(uint32_t stream, uint32_t frames, float** buffers) noexcept override {
        // After 16 blocks the log keeps its first entries and just the count goes on; a growing
        // container would allocate on the processing path.
        if (blockCallCount < blockCalls.size())
            blockCalls[blockCallCount] = {stream, frames, buffers[0], GetSampleOffset()};
        ++blockCallCount;
        // At unity gain the buffers are not touched, so the output can be compared exactly with
        // the input.
        if (gain == 1.0f) return;
        for (uint32_t c = 0; c < GetNumChannels(); ++c) {
            for (uint32_t i = 0; i < frames; ++i)
                buffers[c][i] *= gain;
        }
    }
    void OnFormatChanged() override { ++formatChanges; }
    void OnCommandsDrained() override { ++drainsEmptied; }
    void OnParamUpdateBegin() override { ++updateBegins; }
    void OnParamUpdateEnd() override { ++updateEnds; }
    void OnIdle() override { ++idles; }

private:
    std::array<BlockCall, 16> blockCalls{};
};

}  // namespace DSP
