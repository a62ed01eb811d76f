#pragma once

// Scratch floats for one step of an analysis on the audio thread: from the host's processing memory pool
// when there is one (given back, like a stack, when the scope ends), else from a buffer the analyser made
// ahead. Either way the step neither allocates nor fails.

#include <cstdint>
#include <span>

#include "dsp/framework/elements/element_host.h"

namespace DSP::FeatureExtraction {

class PoolScratch {
public:
    /// `count` floats, zeroed when `zeroed`. `fallback` holds at least `count` floats; it serves when `pool`
    /// is null or has nothing to give.
    PoolScratch(ProcessingMemoryPool* pool, std::span<float> fallback, uint32_t count, bool zeroed) noexcept;
    ~PoolScratch();
    // One Allocate, one Free.
    PoolScratch(const PoolScratch&) = delete;
    PoolScratch& operator=(const PoolScratch&) = delete;

    [[nodiscard]] float* Data() const noexcept { return data; }

private:
    ProcessingMemoryPool* pool;
    float* data;
    uint32_t bytes;
    bool fromPool;
};

}  // namespace DSP::FeatureExtraction
