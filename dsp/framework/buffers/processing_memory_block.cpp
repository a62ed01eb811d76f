#include "dsp/framework/buffers/processing_memory_block.h"

#include <cstring>
#include <new>
#include <utility>

namespace DSP {

void ProcessingMemoryBlock::Reserve(uint32_t bytes) {
    if (block.Size() >= bytes) return;
    ZeroedBlock<unsigned char> grown(bytes);
    // A block no call has used holds only the zeros calloc gave it.
    if (touched) std::memcpy(grown.Data(), block.Data(), block.Size());
    block = std::move(grown);
}

void* ProcessingMemoryBlock::Allocate(uint32_t bytes) {
    const std::size_t size = block.Size();
    if (offset > size) offset = 0;
    if (uint64_t{offset} + bytes <= size) {
        void* pointer = block.Data() + offset;
        offset += bytes;
        touched = true;
        return pointer;
    }
    // Too big for what was reserved: the caller under-declared its need. Still serve it, and count it.
    heapFallbacks.fetch_add(1, std::memory_order_relaxed);
    return ::operator new(bytes);
}

void ProcessingMemoryBlock::Free(void* pointer, uint32_t bytes) noexcept {
    const std::size_t size = block.Size();
    if (offset > size) {
        offset = 0;
        return;
    }
    const auto* p = static_cast<unsigned char*>(pointer);
    const bool inside = size != 0 && p >= block.Data() && p < block.Data() + size;
    if (!inside) {
        ::operator delete(pointer);
        return;
    }
    if (bytes <= offset) offset -= bytes;
}

}  // namespace DSP
