/*
 * Cuts a stream of calls of any length into equal blocks and returns the processed samples a
 * constant N - 1 frames late. Push appends the caller's input to per-channel buffers, Next hands
 * out pointers into them (and into staging memory when outputs are separate), and Pull writes what
 * is due and queues the surplus. After a full Reset, waiting input plus queued output come to N -
 * 1 frames between completed calls, so Pull has enough samples to fill a call of any length. With
 * block size 0, Next passes on the caller's pointers and Pull does nothing.
 */
#include "dsp/framework/buffers/fixed_block_adapter.h"

#include <algorithm>
#include "platform/sigkit/vector.h"

namespace DSP {

FixedBlockAdapter::FixedBlockAdapter(uint32_t numInputChannels, uint32_t numOutputChannels)
    : inputBuffers(numInputChannels), outputQueues(numOutputChannels), outputStaging(numOutputChannels) {}

void FixedBlockAdapter::Reserve(uint32_t maxFrames, uint32_t newBlockSize) {
    if (maxFrames <= reservedMaxFrames && newBlockSize <= reservedBlockSize) return;
    reservedMaxFrames = maxFrames;
    reservedBlockSize = newBlockSize;
    // A block size of 0 would divide by zero below.
    if (maxFrames == 0 || newBlockSize == 0) return;
    // Input: up to N - 1 unprocessed frames from earlier calls plus this call. Output: at most N - 1 queued;
    // staging: the whole blocks one call can complete.
    const size_t waiting = size_t{maxFrames} + newBlockSize - 1;
    // Calls of 8 with N = 4: waiting is 11, which holds two whole blocks, so staged is 3 + 8 = 11.
    const size_t staged = newBlockSize - 1 + waiting / newBlockSize * newBlockSize;
    for (auto& buffer : inputBuffers)
        buffer.reserve(waiting);
    for (auto& queue : outputQueues)
        queue.reserve(newBlockSize - 1);
    for (auto& staging : outputStaging)
        staging.reserve(staged);
}

void FixedBlockAdapter::Reset() noexcept {
    if (resetDone) return;
    resetDone = true;
    // Block pointers from Next lead into the input and staging vectors, and Pull still needs
    // consumed, so inside a call these stay untouched and the queues keep their length.
    if (callActive) {
        for (auto& queue : outputQueues)
            SigKit::Zero(queue.data(), queue.size());
        return;
    }
    for (auto& buffer : inputBuffers)
        buffer.clear();
    queueReadPos = 0;
    consumed = 0;
    if (blockSize > 0) {
        for (auto& queue : outputQueues)
            queue.assign(blockSize - 1, 0.0f);
    }
}

void FixedBlockAdapter::Push(uint32_t frames, float* const* inputs, float* const* outputs) noexcept {
    resetDone = false;
    callActive = true;
    callFrames = frames;
    callInputs = inputs;
    callOutputs = outputs;
    callInputChannels = GetNumInputChannels();
    if (callInputChannels == 2 && inputs[1] == nullptr) callInputChannels = 1;
    callOutputChannels = GetNumOutputChannels();
    // In place, the input pointers are also where the output goes, so they decide whether a second
    // output channel exists.
    float* const* outputSide = outputs != nullptr ? outputs : inputs;
    if (callOutputChannels == 2 && outputSide[1] == nullptr) callOutputChannels = 1;
    if (blockSize == 0) return;
    // Because the input is copied here, Pull can overwrite the caller's buffers in place without
    // losing samples still waiting for a block.
    for (uint32_t c = 0; c < callInputChannels; ++c)
        inputBuffers[c].insert(inputBuffers[c].end(), inputs[c], inputs[c] + frames);
}

bool FixedBlockAdapter::Next(uint32_t& frames, float** blockInputs, float** blockOutputs) noexcept {
    resetDone = false;
    const auto handOutNothing = [&] {
        frames = 0;
        for (uint32_t c = 0; c < GetNumInputChannels(); ++c)
            blockInputs[c] = nullptr;
        if (blockOutputs != nullptr) {
            for (uint32_t c = 0; c < GetNumOutputChannels(); ++c)
                blockOutputs[c] = nullptr;
        }
        return false;
    };
    if (blockSize == 0) {
        if (consumed != 0 || callInputs == nullptr) return handOutNothing();
        frames = callFrames;
        for (uint32_t c = 0; c < GetNumInputChannels(); ++c)
            blockInputs[c] = c < callInputChannels ? callInputs[c] : nullptr;
        if (blockOutputs != nullptr && callOutputs != nullptr) {
            for (uint32_t c = 0; c < GetNumOutputChannels(); ++c)
                blockOutputs[c] = c < callOutputChannels ? callOutputs[c] : nullptr;
        }
        consumed = callFrames;
        return true;
    }
    // The first buffer speaks for all channels in use, as Push appends equally to them. With N = 4
    // and 5 samples waiting, the first Next passes (5 >= 4), the second fails (5 < 8) and one
    // sample stays.
    if (inputBuffers.empty() || inputBuffers[0].size() < size_t{consumed} + blockSize)
        return handOutNothing();
    frames = blockSize;
    for (uint32_t c = 0; c < GetNumInputChannels(); ++c)
        blockInputs[c] = c < callInputChannels ? inputBuffers[c].data() + consumed : nullptr;
    if (blockOutputs != nullptr && callOutputs != nullptr) {
        for (uint32_t c = 0; c < GetNumOutputChannels(); ++c) {
            blockOutputs[c] = nullptr;
            if (c >= callOutputChannels) continue;
            SampleVector& staging = outputStaging[c];
            // Pointers to earlier blocks of this call hold only while the growth stays within the
            // reserved capacity.
            staging.resize(staging.size() + blockSize);
            blockOutputs[c] = staging.data() + staging.size() - blockSize;
        }
    }
    consumed += blockSize;
    return true;
}

float* FixedBlockAdapter::OutputOf(uint32_t channel) const noexcept {
    return callOutputs != nullptr ? callOutputs[channel] : callInputs[channel];
}

void FixedBlockAdapter::Pull(bool copy) noexcept {
    if (blockSize == 0) return;
    const uint32_t frames = callFrames;
    const uint32_t processed = consumed;
    const size_t queued = outputQueues.empty() ? 0 : outputQueues[0].size() - queueReadPos;
    const uint32_t fromQueue = static_cast<uint32_t>(std::min<size_t>(frames, queued));
    if (fromQueue > 0) {
        if (copy) {
            for (uint32_t c = 0; c < callOutputChannels; ++c)
                SigKit::Copy(outputQueues[c].data() + queueReadPos, OutputOf(c), fromQueue);
        }
        // Advances even when nothing is copied, so that a call without wanted output still uses up
        // its share and the latency holds.
        queueReadPos += fromQueue;
        if (queueReadPos == outputQueues[0].size()) {
            for (auto& queue : outputQueues)
                queue.clear();
            queueReadPos = 0;
        }
    }
    // Processed samples: in the staging vectors with separate outputs, else in place in the input buffers.
    const auto processedOf = [&](uint32_t c) -> const float* {
        return callOutputs != nullptr ? outputStaging[c].data() : inputBuffers[c].data();
    };
    const uint32_t rest = frames - fromQueue;
    if (copy && rest > 0) {
        for (uint32_t c = 0; c < callOutputChannels; ++c)
            SigKit::Copy(processedOf(c), OutputOf(c) + fromQueue, rest);
    }
    // A block completes only in a call longer than the queue, so the queue was just emptied and
    // the surplus fits in N - 1. With N = 4 and calls of 2, the second call has 1 queued and 4
    // processed: it delivers 1 + 1 and queues 3.
    if (processed > rest) {
        for (uint32_t c = 0; c < callOutputChannels; ++c) {
            const float* source = processedOf(c);
            outputQueues[c].insert(outputQueues[c].end(), source + rest, source + processed);
        }
    }
    // Must follow the copies above, which read from these buffers when working in place.
    // Unprocessed input moves to the front, where the next call starts counting from 0.
    for (uint32_t c = 0; c < callInputChannels; ++c) {
        SampleVector& buffer = inputBuffers[c];
        buffer.erase(buffer.begin(), buffer.begin() + processed);
    }
    for (auto& staging : outputStaging)
        staging.clear();
}

void FixedBlockAdapter::EndCall() noexcept {
    callActive = false;
    callInputs = nullptr;
    callOutputs = nullptr;
    callFrames = 0;
    consumed = 0;
    callInputChannels = 0;
    callOutputChannels = 0;
}

uint32_t FixedBlockAdapter::GetWaitingInput() const noexcept {
    return inputBuffers.empty() ? 0 : static_cast<uint32_t>(inputBuffers[0].size());
}

}  // namespace DSP
