// The audio entry point of an element: commands first, then the caller's frames cut or regrouped into the
// blocks the element's routine expects, then meters and the bypass crossfade on the latency-aligned input.

#include <algorithm>
#include <memory>

#include "dsp/framework/elements/element_impl.h"

namespace DSP {

namespace {

// Scratch from the host's pool, given back in reverse order when the call ends.
class ScratchAllocation {
public:
    ScratchAllocation(ProcessingMemoryPool& pool, uint32_t bytes, size_t alignment)
        : pool(pool), bytes(bytes), raw(bytes != 0 ? pool.Allocate(bytes) : nullptr) {
        size_t space = bytes;
        aligned = raw;
        if (raw != nullptr) (void)std::align(alignment, 1, aligned, space);
    }
    ~ScratchAllocation() {
        if (raw != nullptr) pool.Free(raw, bytes);
    }
    ScratchAllocation(const ScratchAllocation&) = delete;
    ScratchAllocation& operator=(const ScratchAllocation&) = delete;

    template <class T>
    [[nodiscard]] T* As() const noexcept {
        return static_cast<T*>(aligned);
    }

private:
    ProcessingMemoryPool& pool;
    uint32_t bytes;
    void* raw;
    void* aligned = nullptr;
};

}  // namespace

void ElementImpl::ProcessStream(uint32_t stream, uint32_t frames, float** buffers) {
    if (stream >= numStreams) return;
    // The whole call, scratch memory included, runs under the lock: the UI side grows the pool only while
    // it holds the lock (SetMeteringEnabled), so the pool never changes under a running block.
    Atomic::ScopedLock lock(*host->GetProcessingLock());
    const bool metering = meteringEnabled.load(std::memory_order_relaxed) && numChannels != 0 &&
                          inputDelays[stream].size() >= numChannels;
    const uint64_t copySamples = uint64_t{numChannels} * frames;
    // Declared before the copy so that it is given back after it (reverse order of allocation).
    ScratchAllocation copy(
        *host, metering && copySamples != 0 ? static_cast<uint32_t>(copySamples * 4 + 4) : 0, alignof(float));
    ScratchAllocation list(*host, metering ? numChannels * 8 + 8 : 0, alignof(float*));
    float** alignedInput = list.As<float*>();

    if (!SkipsCommandDrain()) DrainCommands();

    const bool skipAudio = frames == 0 || buffers == nullptr;
    if (!skipAudio) {
        const bool processes = ProcessesAudio();
        if (processes) resetDone = false;

        // The adapter sees every bus: the main channels followed by the extra buses' (null when the
        // element has buses but no buffers for them this call).
        float** extraInputs = numExtraInputBuses != 0 ? GetExtraInputBuffers() : nullptr;
        std::copy_n(buffers, numChannels, busInputPointers.begin());
        for (size_t i = numChannels; i < busInputPointers.size(); ++i)
            busInputPointers[i] = extraInputs != nullptr ? extraInputs[i - numChannels] : nullptr;
        float** extraOutputs = numExtraOutputBuses != 0 ? GetExtraOutputBuffers() : nullptr;
        float** outputs = nullptr;
        if (extraOutputs != nullptr) {
            std::copy_n(buffers, numChannels, busOutputPointers.begin());
            for (size_t i = numChannels; i < busOutputPointers.size(); ++i)
                busOutputPointers[i] = extraOutputs[i - numChannels];
            outputs = busOutputPointers.data();
        }

        if (metering) {
            const uint32_t latency = GetLatency(0);
            float* copyBase = copy.As<float>();
            for (uint32_t c = 0; c < numChannels; ++c) {
                ChannelDelayLine& line = inputDelays[stream][c];
                if (line.GetDelay() != latency) (void)line.SetDelay(latency);  // refused above its capacity
                float* target = copyBase + size_t{c} * frames;
                line.Process({buffers[c], frames}, {target, frames});
                alignedInput[c] = target;
            }
        }

        FixedBlockAdapter& adapter = *adapters[stream];
        adapter.Push(frames, busInputPointers.data(), outputs);
        const uint32_t maxBlock = GetMaxBlockSize();
        host->SetBlockOffset(0);
        uint32_t done = 0;
        uint32_t blockFrames = 0;
        float** blockOutputs = outputs != nullptr ? outputPointers.data() : nullptr;
        while (adapter.Next(blockFrames, inputPointers.data(), blockOutputs)) {
            for (uint32_t remaining = blockFrames; remaining > 0;) {
                const uint32_t chunk =
                    adapter.IsPassThrough() && maxBlock != 0 ? std::min(remaining, maxBlock) : remaining;
                if (processes) ProcessStreamBlock(stream, chunk, inputPointers.data());
                if (chunk != frames) {
                    done += chunk;
                    host->SetBlockOffset(done);
                }
                for (float*& pointer : inputPointers) {
                    if (pointer != nullptr) pointer += chunk;
                }
                if (blockOutputs != nullptr) {
                    for (float*& pointer : outputPointers) {
                        if (pointer != nullptr) pointer += chunk;
                    }
                }
                remaining -= chunk;
            }
        }
        adapter.ClearResetDone();
        if (!adapter.IsPassThrough()) adapter.Pull(WritesOutput());
        adapter.EndCall();

        if (metering) {
            MeterOutput(frames, buffers);
            MeterInput(frames, alignedInput);
        }
    }

    if (metering) {
        const bool active = IsActive(0);
        if (active != lastActive) {
            lastActive = active;
            if (bypass->bypassRequested != !active) {
                bypass->bypassRequested = !active;
                bypass->UpdateState();
            }
        }
        if (!skipAudio) {
            bypass->jumpImmediately = false;
            bypass->Process(frames, alignedInput, buffers);
        }
    }
}

}  // namespace DSP
