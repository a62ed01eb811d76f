/*
 * Answers small reads from one buffered stretch of the source. A request that lies wholly inside
 * the buffered range is only copied; any other discards the range, refills the buffer from the
 * requested position and then takes the same copy path.
 */
#include "dsp/framework/rendering/readahead_cache.h"

#include <algorithm>
#include <vector>

namespace DSP {

ReadaheadCache::ReadaheadCache(RenderJob& job, uint32_t channels, uint64_t totalLength)
    : job(job),
      totalLength(totalLength),
      pieceFrames(static_cast<uint32_t>(std::min<uint64_t>(totalLength, kMaxPieceFrames))),
      piece(channels, pieceFrames) {}

bool ReadaheadCache::Read(uint64_t position, uint32_t frames, float** destination) {
    if (frames == 0) return true;
    const auto fits = [&] {
        return cachedCount != 0 && position >= cachedFirst && position - cachedFirst + frames <= cachedCount;
    };
    if (fits()) {
        ++hits;
    } else {
        ++misses;
        // Emptied before the refill, so a failed ReadInput cannot leave a range that vouches for
        // overwritten samples.
        cachedCount = 0;
        if (position >= totalLength) return false;
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(pieceFrames, totalLength - position));
        std::vector<float*> pointers(piece.GetPointers(), piece.GetPointers() + piece.GetNumChannels());
        if (!job.ReadInput(position, count, pointers.data())) return false;
        cachedFirst = position;
        cachedCount = count;
        // Near the end a piece is short: at 99990 of 100000 it holds 10 frames, so asking for 11
        // fails here.
        if (!fits()) return false;
    }
    const uint64_t offset = position - cachedFirst;
    for (uint32_t c = 0; c < piece.GetNumChannels(); ++c)
        std::copy_n(piece.GetChannel(c) + offset, frames, destination[c]);
    return true;
}

}  // namespace DSP
