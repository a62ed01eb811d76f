/*
 * Builds the kit's aligned blocks on std::aligned_alloc; the typed variants turn a count into
 * bytes and go through Malloc, which refuses zero for them too.
 */
#include "platform/sigkit/memory.h"

#include <cstdlib>

namespace SigKit {

void* Malloc(std::size_t bytes) noexcept {
    // The upper bound keeps the rounding below from wrapping round to a tiny size; 100 bytes, for
    // instance, become 128.
    if (bytes == 0 || bytes > static_cast<std::size_t>(-1) - kAlignment) return nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    return std::aligned_alloc(kAlignment, rounded);
}

float* MallocFloat(std::size_t count) noexcept {
    // Tested by division, because a wrapped product would pass Malloc as a small, valid size.
    if (count > static_cast<std::size_t>(-1) / sizeof(float)) return nullptr;
    return static_cast<float*>(Malloc(count * sizeof(float)));
}

double* MallocDouble(std::size_t count) noexcept {
    if (count > static_cast<std::size_t>(-1) / sizeof(double)) return nullptr;
    return static_cast<double*>(Malloc(count * sizeof(double)));
}

void Free(void* block) noexcept {
    // std::free is the matching release for std::aligned_alloc.
    std::free(block);
}

}  // namespace SigKit
