#include "dsp/framework/buffers/channel_delay_line.h"

#include <algorithm>
#include <cassert>
#include "platform/sigkit/vector.h"

namespace DSP {

ChannelDelayLine::ChannelDelayLine(uint32_t maxDelaySamples)
    : capacity(maxDelaySamples + 1), buffer(capacity, 0.0f), secondReadIndex(capacity) {
    assert(maxDelaySamples < UINT32_MAX);
}

bool ChannelDelayLine::SetDelay(uint32_t delaySamples) noexcept {
    // Past the capacity the read index would wrap onto fresh samples: a wrong delay, not a long one.
    if (delaySamples > GetMaxDelay()) return false;
    if (IsFresh()) {
        readIndex = Behind(writeIndex, delaySamples);
        delayPending = false;
        return true;
    }
    pendingDelay = delaySamples;
    delayPending = true;
    return true;
}

void ChannelDelayLine::Process(std::span<const float> input, std::span<float> output) noexcept {
    assert(input.size() == output.size());
    if (IsFresh()) secondReadIndex = readIndex;
    if (delayPending) {
        delayPending = false;
        // Fade from where the signal is now to where the new delay reads.
        secondReadIndex = Behind(writeIndex, pendingDelay);
        crossfadeWeight = 0.0f;
        fading = secondReadIndex != readIndex;
    }
    constexpr float kStep = 1.0f / static_cast<float>(kCrossfadeSamples);
    for (size_t i = 0; i < input.size(); ++i) {
        buffer[writeIndex] = input[i];
        if (fading) {
            output[i] =
                (1.0f - crossfadeWeight) * buffer[readIndex] + crossfadeWeight * buffer[secondReadIndex];
            crossfadeWeight += kStep;
            if (crossfadeWeight >= 1.0f) {
                fading = false;
                readIndex = secondReadIndex;
            }
        } else {
            output[i] = buffer[readIndex];
        }
        // A compare instead of a division per sample: indices never pass capacity.
        if (++writeIndex == capacity) writeIndex = 0;
        if (++readIndex == capacity) readIndex = 0;
        if (!fading)
            secondReadIndex = readIndex;
        else if (++secondReadIndex == capacity)
            secondReadIndex = 0;
    }
}

void ChannelDelayLine::Reset() noexcept {
    const uint32_t delay = GetDelay();
    SigKit::Zero(buffer.data(), buffer.size());
    fading = false;
    delayPending = false;
    crossfadeWeight = 0.0f;
    readIndex = Behind(writeIndex, delay);
    secondReadIndex = capacity;
}

uint32_t ChannelDelayLine::GetDelay() const noexcept {
    if (delayPending) return pendingDelay;
    return Behind(writeIndex, readIndex);
}

}  // namespace DSP
