#pragma once

// The scratch memory behind a host's processing memory pool: one growable block and a byte offset into it.
// Allocations nest like a stack: the audio path allocates at the start of a call and frees in reverse order
// before it returns. Reserve allocates and belongs to the UI side while processing is excluded (the host
// holds its processing lock or is rebuilding); Allocate, Free and GetUsedBytes belong to the thread that
// holds the processing lock.

#include <atomic>
#include <cstdint>

#include "dsp/framework/buffers/zeroed_block.h"

namespace DSP {

class ProcessingMemoryBlock {
public:
    ProcessingMemoryBlock() = default;
    // Pointers handed out point into this object's block.
    ProcessingMemoryBlock(const ProcessingMemoryBlock&) = delete;
    ProcessingMemoryBlock& operator=(const ProcessingMemoryBlock&) = delete;

    /// Grows the block to `bytes` when it is smaller; never shrinks it. Allocates.
    void Reserve(uint32_t bytes);

    /// `bytes` from the block when they fit after the offset (the offset advances); otherwise from the heap,
    /// leaving the offset unchanged, and counted. An offset beyond the block (after a shrink that never
    /// happens, or a corrupted Free) restarts at 0.
    [[nodiscard]] void* Allocate(uint32_t bytes);
    /// Returns memory from Allocate with the same byte count, in reverse order of allocation. A pointer
    /// outside the block goes back to the heap; one inside rewinds the offset by `bytes` when that is not
    /// above it.
    void Free(void* pointer, uint32_t bytes) noexcept;

    [[nodiscard]] uint32_t GetUsedBytes() const noexcept { return offset; }
    [[nodiscard]] uint32_t GetReservedBytes() const noexcept { return static_cast<uint32_t>(block.Size()); }
    /// How many allocations the block could not serve and the heap did: each is a caller that declared
    /// less than it takes, and a heap call on the audio path. Any thread may read it.
    [[nodiscard]] uint64_t GetHeapFallbackCount() const noexcept {
        return heapFallbacks.load(std::memory_order_relaxed);
    }

private:
    // Zeroed from calloc: the pages the system hands out stay untouched until a call reaches them.
    ZeroedBlock<unsigned char> block;
    uint32_t offset = 0;
    bool touched = false;  // some Allocate served from the block: a growth keeps what it holds
    std::atomic<uint64_t> heapFallbacks{0};
};

}  // namespace DSP
