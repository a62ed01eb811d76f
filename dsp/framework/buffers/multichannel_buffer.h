#pragma once

// Owning multichannel sample storage: channels of equal length with a capacity, zero-filled when they are
// made. Construction and Resize beyond the capacity allocate (preparing side); SetNumFrames within the
// capacity, Clear and every access never do (audio thread).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dsp/framework/buffers/multichannel_buffer_view.h"
#include "dsp/framework/buffers/sample_vector.h"

namespace DSP {

class MultichannelBuffer {
public:
    MultichannelBuffer() = default;
    /// numChannels channels of numFrames zeros; the capacity is numFrames. Allocates.
    MultichannelBuffer(uint32_t numChannels, uint32_t numFrames) { Resize(numChannels, numFrames); }
    // The pointer list points into this object's channels; a copy would point into the original.
    MultichannelBuffer(const MultichannelBuffer&) = delete;
    MultichannelBuffer& operator=(const MultichannelBuffer&) = delete;
    MultichannelBuffer(MultichannelBuffer&&) noexcept = default;
    MultichannelBuffer& operator=(MultichannelBuffer&&) noexcept = default;

    // preparing side

    /// numChannels channels of numFrames frames in use, all zero; the capacity grows to numFrames when it
    /// is smaller and never shrinks. Allocates when the channel count or the capacity grows.
    void Resize(uint32_t numChannels, uint32_t numFrames) {
        if (numFrames > capacity) capacity = numFrames;
        channels.resize(numChannels);
        for (SampleVector& channel : channels)
            channel.assign(capacity, 0.0f);
        pointers.assign(numChannels, nullptr);
        for (uint32_t c = 0; c < numChannels; ++c)
            pointers[c] = capacity != 0 ? channels[c].data() : nullptr;
        this->numFrames = numFrames;
    }

    // any thread that owns the buffer; never allocates

    /// Frames in use, at most the capacity (larger counts are clamped). The samples stay as they are.
    void SetNumFrames(uint32_t frames) noexcept { numFrames = frames < capacity ? frames : capacity; }
    /// Zeroes every channel over the whole capacity.
    void Clear() noexcept {
        for (SampleVector& channel : channels)
            std::fill(channel.begin(), channel.end(), 0.0f);
    }

    [[nodiscard]] uint32_t GetNumChannels() const noexcept { return static_cast<uint32_t>(channels.size()); }
    [[nodiscard]] uint32_t GetNumFrames() const noexcept { return numFrames; }
    [[nodiscard]] uint32_t GetCapacity() const noexcept { return capacity; }
    /// Channel `channel` (below GetNumChannels) of GetCapacity samples; null when the capacity is 0.
    [[nodiscard]] float* GetChannel(uint32_t channel) noexcept { return pointers[channel]; }
    [[nodiscard]] const float* GetChannel(uint32_t channel) const noexcept { return pointers[channel]; }
    [[nodiscard]] float* const* GetPointers() noexcept { return pointers.data(); }
    /// A view of every channel over the frames in use; throws std::bad_alloc past 24 channels.
    [[nodiscard]] MultichannelBufferView<float> View() {
        return {GetNumChannels(), numFrames, pointers.data()};
    }

private:
    std::vector<SampleVector> channels;
    std::vector<float*> pointers;
    uint32_t numFrames = 0;
    uint32_t capacity = 0;
};

}  // namespace DSP
