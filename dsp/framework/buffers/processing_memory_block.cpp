#include "dsp/framework/buffers/processing_memory_block.h"

#include <cstdlib>
#include <new>

namespace DSP {

void ProcessingMemoryBlock::Reserve(uint32_t bytes) {
    if (block.size() < bytes) block.resize(bytes);
}

void* ProcessingMemoryBlock::Allocate(uint32_t bytes) {
    if (offset > block.size()) offset = 0;
    if (uint64_t{offset} + bytes <= block.size()) {
        void* pointer = block.data() + offset;
        offset += bytes;
        return pointer;
    }
    // Too big for what was reserved: the caller under-declared its need. Still serve it.
    return ::operator new(bytes);
}

void ProcessingMemoryBlock::Free(void* pointer, uint32_t bytes) noexcept {
    if (offset > block.size()) {
        offset = 0;
        return;
    }
    const auto* p = static_cast<unsigned char*>(pointer);
    const bool inside = !block.empty() && p >= block.data() && p < block.data() + block.size();
    if (!inside) {
        ::operator delete(pointer);
        return;
    }
    if (bytes <= offset) offset -= bytes;
}

}  // namespace DSP
