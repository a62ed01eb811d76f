#pragma once

// What offline rendering asks of its caller: the source, the region to render, where the output goes,
// progress, status and cancellation. The caller implements it; every call comes from the rendering thread.

#include <cstdint>
#include <memory>

#include "dsp/framework/buffers/multichannel_buffer.h"
#include "dsp/framework/kernels/region.h"

namespace DSP {

class RenderJob {
public:
    virtual ~RenderJob() = default;

    /// Length of the source in samples.
    [[nodiscard]] virtual uint64_t GetTotalLength() const = 0;
    /// `count` 0: nothing to render. `value` is the caller's own.
    virtual void GetRegionInfo(uint32_t& value, uint32_t& count) = 0;
    /// The region to render; null when there is none.
    [[nodiscard]] virtual std::shared_ptr<Region> GetRegion() = 0;
    /// The element's block size and flag for offline rendering.
    virtual void SetRenderBlockSettings(uint32_t blockSize, bool flag) = 0;
    /// Fills `frames` samples of every channel from `position`; false when the source cannot be read.
    [[nodiscard]] virtual bool ReadInput(uint64_t position, uint32_t frames, float** buffers) = 0;
    /// Takes `frames` rendered samples of every channel for `position`; false when they cannot be stored.
    [[nodiscard]] virtual bool WriteOutput(uint64_t position, uint32_t frames, float** buffers) = 0;
    [[nodiscard]] virtual bool IsCancelled() = 0;
    /// 0 … 1.
    virtual void SetProgress(float fraction) = 0;
    virtual void SetStatusText(const char* text) = 0;
    /// True: each step's input is fetched with GetRenderInput and shown to the element.
    [[nodiscard]] virtual bool WantsRenderInput() { return false; }
    /// Fills `input` (channels × frames, sized by the caller) with the render input at `position`.
    virtual void GetRenderInput(MultichannelBuffer& /*input*/, uint64_t /*position*/, uint32_t /*frames*/) {}
};

}  // namespace DSP
