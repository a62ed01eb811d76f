#include "dsp/framework/buffers/channel_delay_line.h"

#include <algorithm>
#include <cassert>
#include "platform/sigkit/vector.h"

namespace DSP {

ChannelDelayLine::ChannelDelayLine(uint32_t maxDelaySamples, uint32_t crossfadeSamples)
    : capacity(maxDelaySamples + 1),
      crossfadeStep(1.0f / static_cast<float>(std::max(crossfadeSamples, 1u))),
      buffer(capacity, 0.0f),
      secondReadIndex(capacity) {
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
    // A request for the delay already pending or being faded in changes nothing: the stream routine asks
    // for its latency on every call, and restarting the fade each time would never let it finish when
    // the calls are shorter than the fade.
    const uint32_t target = delayPending ? pendingDelay : Behind(writeIndex, secondReadIndex);
    if (delaySamples == target) return true;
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
    size_t i = 0;
    for (; i < input.size() && fading; ++i) {
        buffer[writeIndex] = input[i];
        output[i] = (1.0f - crossfadeWeight) * buffer[readIndex] + crossfadeWeight * buffer[secondReadIndex];
        crossfadeWeight += crossfadeStep;
        if (crossfadeWeight >= 1.0f) {
            fading = false;
            readIndex = secondReadIndex;
        }
        // A compare instead of a division per sample: indices never pass capacity.
        if (++writeIndex == capacity) writeIndex = 0;
        if (++readIndex == capacity) readIndex = 0;
        if (!fading)
            secondReadIndex = readIndex;
        else if (++secondReadIndex == capacity)
            secondReadIndex = 0;
    }
    // Without a fade the rest is a plain ring copy, the second read index following the first: runs that
    // wrap neither index, written before they are read. A run stops short of the read index when it lies
    // ahead of the write index, so no value is overwritten before the sample-by-sample form would read it.
    if (i == input.size()) return;
    while (i < input.size()) {
        size_t run = std::min({input.size() - i, size_t{capacity - writeIndex}, size_t{capacity - readIndex}});
        if (readIndex > writeIndex) run = std::min(run, size_t{readIndex - writeIndex});
        std::copy_n(input.data() + i, run, buffer.data() + writeIndex);
        std::copy_n(buffer.data() + readIndex, run, output.data() + i);
        i += run;
        writeIndex += static_cast<uint32_t>(run);
        readIndex += static_cast<uint32_t>(run);
        if (writeIndex == capacity) writeIndex = 0;
        if (readIndex == capacity) readIndex = 0;
    }
    secondReadIndex = readIndex;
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
