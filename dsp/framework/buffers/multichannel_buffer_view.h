#pragma once

// Non-owning view of up to 24 channels of samples, passed by value. T is float or const float.

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <type_traits>

#include "dsp/framework/buffers/channel_limit.h"

namespace DSP {

namespace multichannel_buffer_detail {

/// The polymorphic base of every view.
class view_canary {
public:
    virtual void Clear() = 0;
    virtual ~view_canary() = default;

protected:
    view_canary() = default;
    view_canary(const view_canary&) = default;
    view_canary& operator=(const view_canary&) = default;
};

}  // namespace multichannel_buffer_detail

template <class T>
class MultichannelBufferView : public multichannel_buffer_detail::view_canary {
    static_assert(std::is_same_v<std::remove_const_t<T>, float>);

public:
    static constexpr uint32_t kMaxChannels = DSP::kMaxChannels;

    /// One channel's samples; a cleared view keeps the frame count with a null pointer.
    struct ChannelSpan {
        T* data = nullptr;
        uint64_t frames = 0;
    };

    MultichannelBufferView() = default;
    /// Views numChannels channels of `frames` samples; throws std::bad_alloc past 24 channels.
    MultichannelBufferView(uint32_t numChannels, uint32_t frames, T* const* channelPointers)
        : frames(frames) {
        for (uint32_t c = 0; c < numChannels; ++c)
            AddChannel(channelPointers[c], frames);
    }
    /// A read-only view of the same channels.
    template <class U = T>
    requires(std::is_const_v<U>)
        MultichannelBufferView(const MultichannelBufferView<std::remove_const_t<U>>& other)
        : frames(other.GetNumFrames()) {
        for (uint32_t c = 0; c < other.GetNumChannels(); ++c)
            AddChannel(other.GetSpan(c).data, other.GetSpan(c).frames);
    }

    /// Appends one channel; throws std::bad_alloc when 24 are already there.
    void AddChannel(T* samples, uint64_t count) {
        if (numChannels == kMaxChannels) throw std::bad_alloc();
        spans[numChannels] = {samples, count};
        pointers[numChannels] = count == 0 ? nullptr : samples;
        ++numChannels;
    }

    /// Every span becomes {null, the view's frame count}; every pointer null.
    void Clear() override {
        for (uint32_t c = 0; c < numChannels; ++c) {
            spans[c] = {nullptr, frames};
            pointers[c] = nullptr;
        }
    }

    /// The first min(n, frames) frames of the same channels.
    [[nodiscard]] MultichannelBufferView Head(uint32_t n) const {
        MultichannelBufferView head = *this;
        const uint32_t cut = frames - std::min(n, frames);
        head.frames -= cut;
        for (uint32_t c = 0; c < numChannels; ++c)
            head.spans[c].frames -= std::min<uint64_t>(cut, head.spans[c].frames);
        return head;
    }
    /// The same channels starting `offset` frames later (offset clamped to the frame count).
    [[nodiscard]] MultichannelBufferView SubView(uint32_t offset) const {
        MultichannelBufferView later = *this;
        const uint32_t skip = std::min(offset, frames);
        later.frames -= skip;
        for (uint32_t c = 0; c < numChannels; ++c) {
            ChannelSpan& span = later.spans[c];
            const uint64_t step = std::min<uint64_t>(skip, span.frames);
            if (span.data != nullptr) span.data += step;
            span.frames -= step;
            later.pointers[c] = span.frames == 0 ? nullptr : span.data;
        }
        return later;
    }

    [[nodiscard]] uint32_t GetNumChannels() const noexcept { return numChannels; }
    [[nodiscard]] uint32_t GetNumFrames() const noexcept { return frames; }
    [[nodiscard]] ChannelSpan GetSpan(uint32_t channel) const noexcept { return spans[channel]; }
    [[nodiscard]] T* const* GetPointers() const noexcept { return pointers.data(); }

private:
    std::array<ChannelSpan, kMaxChannels> spans{};
    std::array<T*, kMaxChannels> pointers{};
    uint32_t numChannels = 0;
    uint32_t frames = 0;
};

}  // namespace DSP
