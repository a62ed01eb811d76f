#pragma once

// Single-channel delay line with a click-free delay change: a new delay is reached by a 128-sample linear
// crossfade from the old read position, except while the line is fresh (built or reset, nothing processed
// yet), where it applies at once. Construction allocates; everything else is audio-thread safe.

#include <cstdint>
#include <span>

#include "dsp/framework/buffers/sample_vector.h"

namespace DSP {

class ChannelDelayLine {
public:
    static constexpr uint32_t kCrossfadeSamples = 128;

    /// A line for delays of 0 to maxDelaySamples; holds maxDelaySamples + 1 samples, all zero.
    explicit ChannelDelayLine(uint32_t maxDelaySamples);

    // audio thread (or the owner while processing is excluded)

    /// Sets the delay. False, and nothing changes, when it is above GetMaxDelay.
    [[nodiscard]] bool SetDelay(uint32_t delaySamples) noexcept;
    /// Writes input into the line and the delayed signal into output; both spans have the same length and
    /// must not overlap.
    void Process(std::span<const float> input, std::span<float> output) noexcept;
    /// Clears the samples and any crossfade, keeps the delay, and makes the line fresh.
    void Reset() noexcept;

    /// The pending delay while one waits to be faded in, else the delay in effect.
    [[nodiscard]] uint32_t GetDelay() const noexcept;
    [[nodiscard]] uint32_t GetMaxDelay() const noexcept { return capacity - 1; }
    [[nodiscard]] uint32_t GetCapacity() const noexcept { return capacity; }

private:
    [[nodiscard]] uint32_t Behind(uint32_t index, uint32_t distance) const noexcept {
        return (index + capacity - distance) % capacity;
    }
    [[nodiscard]] bool IsFresh() const noexcept { return secondReadIndex == capacity; }

    uint32_t capacity;
    SampleVector buffer;
    uint32_t writeIndex = 0;
    uint32_t readIndex = 0;
    // Equals capacity while the line is fresh; otherwise the read position being faded in (or readIndex).
    uint32_t secondReadIndex;
    float crossfadeWeight = 0.0f;
    bool fading = false;
    bool delayPending = false;
    uint32_t pendingDelay = 0;
};

}  // namespace DSP
