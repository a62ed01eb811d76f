#include "dsp/framework/buffers/processing_memory_block.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace DSP {

void ProcessingMemoryBlock::Reserve(uint32_t bytes) {
    if (size >= bytes) return;
    std::unique_ptr<unsigned char[], Release> grown(static_cast<unsigned char*>(std::calloc(bytes, 1)));
    if (grown == nullptr) throw std::bad_alloc();
    // A block no call has used holds only the zeros calloc gave it.
    if (touched) std::memcpy(grown.get(), block.get(), size);
    block = std::move(grown);
    size = bytes;
}

void* ProcessingMemoryBlock::Allocate(uint32_t bytes) {
    if (offset > size) offset = 0;
    if (uint64_t{offset} + bytes <= size) {
        void* pointer = block.get() + offset;
        offset += bytes;
        touched = true;
        return pointer;
    }
    // Too big for what was reserved: the caller under-declared its need. Still serve it, and count it.
    heapFallbacks.fetch_add(1, std::memory_order_relaxed);
    return ::operator new(bytes);
}

void ProcessingMemoryBlock::Free(void* pointer, uint32_t bytes) noexcept {
    if (offset > size) {
        offset = 0;
        return;
    }
    const auto* p = static_cast<unsigned char*>(pointer);
    const bool inside = size != 0 && p >= block.get() && p < block.get() + size;
    if (!inside) {
        ::operator delete(pointer);
        return;
    }
    if (bytes <= offset) offset -= bytes;
}

}  // namespace DSP
