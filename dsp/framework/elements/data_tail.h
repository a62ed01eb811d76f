#pragma once

// Multichannel buffer that keeps a tail of past samples in front of newly appended ones: after processing
// the appended samples the owner discards them and the last tailLength samples stay in front for the next
// call. Init and SetCapacity allocate; Append and Discard do not, and do not check bounds: the owner sizes
// the buffer for its calls.

#include <vector>

#include "dsp/framework/buffers/sample_vector.h"

namespace DSP {

class DataTail {
public:
    DataTail() = default;
    // The channel pointers point into this object's own buffers.
    DataTail(const DataTail&) = delete;
    DataTail& operator=(const DataTail&) = delete;
    virtual ~DataTail() = default;

    /// Room for tailLength + capacity samples per channel, all zero, with fill = tailLength. `value` is kept
    /// for the owner and has no effect.
    void Init(int numChannels, int value, int capacity, int tailLength);
    /// New room after the tail (at least 1 in total), keeping the tail's samples.
    virtual void SetCapacity(int capacity);

    /// Copies `frames` samples of each channel from sources[c] + sourceOffset to the buffer at fill.
    void Append(float* const* sources, int frames, int sourceOffset) noexcept;
    /// Drops the first `frames` samples and keeps up to tailLength of those that follow them at the front.
    void Discard(int frames) noexcept;

    /// One pointer per channel to the start of its buffer (null when the buffer is empty).
    [[nodiscard]] float* const* GetChannels() noexcept { return channels.data(); }
    [[nodiscard]] int GetFill() const noexcept { return fill; }
    [[nodiscard]] int GetTailLength() const noexcept { return tailLength; }
    [[nodiscard]] int GetCapacity() const noexcept { return capacity; }
    [[nodiscard]] int GetNumChannels() const noexcept { return numChannels; }

private:
    std::vector<float*> channels;
    std::vector<SampleVector> buffers;
    int tailLength = 0;
    int fill = 0;
    int capacity = 0;
    int numChannels = 0;
    int value = 0;
};

/// The form the filter bank keeps its delay lines in; it behaves as a DataTail.
class DataTailCirc : public DataTail {
public:
    void SetCapacity(int capacity) override { DataTail::SetCapacity(capacity); }
};

}  // namespace DSP
