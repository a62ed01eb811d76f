#pragma once

// Regroups a stream of calls of any size into blocks. Block size 0 is pass-through: the caller's buffers are
// handed on unchanged as one block per call. Block size N collects input until N frames are there, hands out
// whole blocks, and delivers the processed signal N - 1 frames late, with zeros before the first processed
// sample, whatever the call sizes.
//
// Per call: Push, then Next until it answers false (processing each block), then, in fixed mode, Pull, then
// EndCall. Reserve allocates and belongs to the preparing side; calls within the reserved sizes do not
// allocate.

#include <cstdint>
#include <vector>

#include "dsp/framework/buffers/sample_vector.h"

namespace DSP {

class FixedBlockAdapter {
public:
    FixedBlockAdapter(uint32_t numInputChannels, uint32_t numOutputChannels);

    /// Capacity for calls of up to maxFrames with blocks of blockSize. Allocates.
    void Reserve(uint32_t maxFrames, uint32_t blockSize);
    /// Block size N; 0 is pass-through. Whoever switches to fixed mode then calls Reserve, ClearResetDone
    /// and Reset, so that the output queues hold the N - 1 zeros of latency.
    void SetBlockSize(uint32_t blockSize) noexcept { this->blockSize = blockSize; }

    // audio thread

    /// Restores the start state (N - 1 zeros queued); nothing when already reset. Inside a call it only
    /// zeroes the queued output.
    void Reset() noexcept;
    void ClearResetDone() noexcept { resetDone = false; }
    /// Starts a call of `frames` frames. outputs null means in place. A two-channel adapter whose second
    /// pointer is null works on one channel.
    void Push(uint32_t frames, float* const* inputs, float* const* outputs) noexcept;
    /// The next block: its frame count and channel pointers (blockOutputs only with separate outputs, may
    /// be null otherwise). False, with 0 frames, when the call has no further block.
    [[nodiscard]] bool Next(uint32_t& frames, float** blockInputs, float** blockOutputs) noexcept;
    /// Fixed mode, after the last block: writes the call's delayed output when `copy` is set.
    void Pull(bool copy) noexcept;
    /// Ends the call.
    void EndCall() noexcept;

    [[nodiscard]] uint32_t GetBlockSize() const noexcept { return blockSize; }
    [[nodiscard]] bool IsPassThrough() const noexcept { return blockSize == 0; }
    [[nodiscard]] uint32_t GetNumInputChannels() const noexcept {
        return static_cast<uint32_t>(inputBuffers.size());
    }
    [[nodiscard]] uint32_t GetNumOutputChannels() const noexcept {
        return static_cast<uint32_t>(outputQueues.size());
    }
    [[nodiscard]] uint32_t GetReservedMaxFrames() const noexcept { return reservedMaxFrames; }
    [[nodiscard]] uint32_t GetReservedBlockSize() const noexcept { return reservedBlockSize; }
    [[nodiscard]] bool IsResetDone() const noexcept { return resetDone; }
    /// Samples waiting in the first input buffer (fixed mode).
    [[nodiscard]] uint32_t GetWaitingInput() const noexcept;

private:
    [[nodiscard]] float* OutputOf(uint32_t channel) const noexcept;

    uint32_t blockSize = 0;
    uint32_t reservedMaxFrames = 0;
    uint32_t reservedBlockSize = 0;
    bool resetDone = true;
    std::vector<SampleVector> inputBuffers;
    std::vector<SampleVector> outputQueues;
    std::vector<SampleVector> outputStaging;
    uint32_t queueReadPos = 0;
    bool callActive = false;
    float* const* callInputs = nullptr;
    float* const* callOutputs = nullptr;
    uint32_t callInputChannels = 0;
    uint32_t callOutputChannels = 0;
    uint32_t callFrames = 0;
    uint32_t consumed = 0;
};

}  // namespace DSP
