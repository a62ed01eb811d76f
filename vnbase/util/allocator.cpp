/*
 * Backs the default allocator with malloc and free, and fixes a holder's allocator at
 * construction.
 */
#include "vnbase/util/allocator.h"

#include <cstdlib>

namespace Util {

void* DefaultAllocator::Allocate(uint32_t bytes, uint32_t) {
    return std::malloc(bytes);
}

void DefaultAllocator::Free(void* piece) {
    std::free(piece);
}

// `owned` must stay declared before `allocator`, whose initializer reads it.
HasAllocator::HasAllocator(Allocator* given)
    : owned(given ? nullptr : std::make_unique<DefaultAllocator>()), allocator(given ? given : owned.get()) {}

HasAllocator::~HasAllocator() {
    allocator = nullptr;
}

}  // namespace Util
