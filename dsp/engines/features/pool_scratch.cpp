#include "dsp/engines/features/pool_scratch.h"

#include <algorithm>

namespace DSP::FeatureExtraction {

PoolScratch::PoolScratch(ProcessingMemoryPool* pool, std::span<float> fallback, uint32_t count,
                         bool zeroed) noexcept
    : pool(pool),
      data(fallback.data()),
      bytes(count * static_cast<uint32_t>(sizeof(float))),
      fromPool(false) {
    if (pool != nullptr) {
        // The pool's contract is to answer or fall back itself; a pool that throws or answers null leaves
        // the analyser's own buffer.
        try {
            if (void* piece = pool->Allocate(bytes)) {
                data = static_cast<float*>(piece);
                fromPool = true;
            }
        } catch (...) {
        }
    }
    if (zeroed) std::fill(data, data + count, 0.0f);
}

PoolScratch::~PoolScratch() {
    if (fromPool) pool->Free(data, bytes);
}

}  // namespace DSP::FeatureExtraction
