#pragma once

// Owning multichannel sample storage: channels of equal length, zero-filled at construction. Construction
// allocates; the samples are then read and written in place.

#include <cstdint>
#include <vector>

#include "dsp/framework/buffers/multichannel_buffer_view.h"
#include "dsp/framework/buffers/sample_vector.h"

namespace DSP {

class MultichannelSampleBuffer {
public:
    MultichannelSampleBuffer() = default;
    MultichannelSampleBuffer(uint32_t numChannels, uint32_t numFrames)
        : channels(numChannels, SampleVector(numFrames, 0.0f)), pointers(numChannels), numFrames(numFrames) {
        for (uint32_t c = 0; c < numChannels; ++c)
            pointers[c] = numFrames != 0 ? channels[c].data() : nullptr;
    }
    // The pointer list points into this object's channels; a copy would point into the original.
    MultichannelSampleBuffer(const MultichannelSampleBuffer&) = delete;
    MultichannelSampleBuffer& operator=(const MultichannelSampleBuffer&) = delete;
    MultichannelSampleBuffer(MultichannelSampleBuffer&&) noexcept = default;
    MultichannelSampleBuffer& operator=(MultichannelSampleBuffer&&) noexcept = default;

    [[nodiscard]] uint32_t GetNumChannels() const noexcept { return static_cast<uint32_t>(channels.size()); }
    [[nodiscard]] uint32_t GetNumFrames() const noexcept { return numFrames; }
    [[nodiscard]] float* GetChannel(uint32_t channel) noexcept { return pointers[channel]; }
    [[nodiscard]] const float* GetChannel(uint32_t channel) const noexcept { return pointers[channel]; }
    [[nodiscard]] float* const* GetPointers() noexcept { return pointers.data(); }
    /// A view of every channel; throws std::bad_alloc past 24 channels.
    [[nodiscard]] MultichannelBufferView<float> View() {
        return {GetNumChannels(), numFrames, pointers.data()};
    }

private:
    std::vector<SampleVector> channels;
    std::vector<float*> pointers;
    uint32_t numFrames = 0;
};

}  // namespace DSP
