/*
 * Keeps recent samples at the front of each channel's buffer between processing calls. Init sizes
 * the buffers, then each round is Append, processing by the owner, and Discard. All channels share
 * one fill, the index where the next Append writes.
 */
#include "dsp/framework/elements/data_tail.h"

#include <algorithm>
#include "platform/sigkit/vector.h"

namespace DSP {

void DataTail::Init(int numChannels, int value, int capacity, int tailLength) {
    this->numChannels = std::max(numChannels, 0);
    this->value = value;
    this->capacity = capacity;
    this->tailLength = tailLength;
    const size_t length = static_cast<size_t>(std::max(tailLength + capacity, 0));
    buffers.assign(static_cast<size_t>(this->numChannels), SampleVector(length, 0.0f));
    channels.assign(buffers.size(), nullptr);
    for (size_t c = 0; c < buffers.size(); ++c)
        channels[c] = length == 0 ? nullptr : buffers[c].data();
    fill = tailLength;
}

void DataTail::SetCapacity(int newCapacity) {
    if (newCapacity + tailLength < 1) newCapacity = 1;
    if (tailLength <= 0) {
        Init(numChannels, value, newCapacity, tailLength);
        return;
    }
    // Init zeroes every buffer, so the tail has to be set aside first. Samples appended beyond the
    // tail are dropped.
    std::vector<SampleVector> kept(buffers.size());
    for (size_t c = 0; c < buffers.size(); ++c)
        kept[c].assign(buffers[c].begin(), buffers[c].begin() + tailLength);
    Init(numChannels, value, newCapacity, tailLength);
    for (size_t c = 0; c < buffers.size(); ++c)
        std::copy(kept[c].begin(), kept[c].end(), buffers[c].begin());
}

void DataTail::Append(float* const* sources, int frames, int sourceOffset) noexcept {
    for (size_t c = 0; c < buffers.size(); ++c)
        SigKit::Copy(sources[c] + sourceOffset, buffers[c].data() + fill, static_cast<size_t>(frames));
    fill += frames;
}

void DataTail::Discard(int frames) noexcept {
    // Without this return, a fill above tailLength would be cut down to it.
    if (frames == 0) return;
    int keep = std::min(tailLength, fill - frames);
    // Keeps the read inside the buffer, so that frames + keep stays within tailLength + capacity.
    keep = std::min(keep, tailLength + capacity - frames);
    keep = std::max(keep, 0);
    for (auto& buffer : buffers)
        SigKit::Move(buffer.data() + frames, buffer.data(), static_cast<size_t>(keep));
    fill = keep;
}

}  // namespace DSP
