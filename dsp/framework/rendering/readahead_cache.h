#pragma once

// Reads the source of an offline render through the render job in large pieces, so that the render's
// small steps do not each become a read of the job. Render thread only.

#include <cstdint>

#include "dsp/framework/buffers/multichannel_sample_buffer.h"
#include "dsp/framework/rendering/render_job.h"

namespace DSP {

class ReadaheadCache {
public:
    static constexpr uint32_t kMaxPieceFrames = 65536;

    /// A piece is min(totalLength, 65536) frames of `channels` channels. Allocates.
    ReadaheadCache(RenderJob& job, uint32_t channels, uint64_t totalLength);

    /// Copies `frames` samples from `position` into each channel of `destination`, from the cached piece
    /// when it holds them all, else after reading the piece that starts at `position`. False at or beyond
    /// the end of the source, when the read fails, or when the frames do not fit in one piece.
    [[nodiscard]] bool Read(uint64_t position, uint32_t frames, float** destination);

    [[nodiscard]] uint64_t GetHits() const noexcept { return hits; }
    [[nodiscard]] uint64_t GetMisses() const noexcept { return misses; }

private:
    RenderJob& job;
    uint64_t totalLength;
    uint32_t pieceFrames;
    MultichannelSampleBuffer piece;
    uint64_t cachedFirst = 0;
    uint64_t cachedCount = 0;  // 0: nothing cached
    uint64_t hits = 0;
    uint64_t misses = 0;
};

}  // namespace DSP
