/*
 * Replaces global operator new and delete with versions built on malloc, aligned_alloc and free,
 * so that a test can count allocations or make them fail. The control functions set thread-local
 * flags that the allocation functions read, which keeps other threads out of the count. The array
 * forms are not defined here; the standard library's defaults forward to these.
 */
#include "dsp/framework/kernels/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace DSP::Testing {

namespace {

// Constant initialisers matter here: operator new may run before main, and needs these flags
// without any set-up of their own.
thread_local bool counting = false;
thread_local bool failing = false;
thread_local uint64_t allocations = 0;

}  // namespace

void StartCountingAllocations() noexcept {
    allocations = 0;
    counting = true;
}

uint64_t StopCountingAllocations() noexcept {
    counting = false;
    return allocations;
}

void FailAllocations(bool fail) noexcept {
    failing = fail;
}

}  // namespace DSP::Testing

void* operator new(std::size_t bytes) {
    // Counting comes before the failure check, so an allocation that is made to fail is counted as
    // well.
    if (DSP::Testing::counting) ++DSP::Testing::allocations;
    if (DSP::Testing::failing) throw std::bad_alloc();
    // malloc may answer null for 0 bytes, which would look like exhausted memory, so an empty
    // request takes 1 byte.
    if (void* block = std::malloc(bytes != 0 ? bytes : 1)) return block;
    throw std::bad_alloc();
}

void* operator new(std::size_t bytes, std::align_val_t alignment) {
    if (DSP::Testing::counting) ++DSP::Testing::allocations;
    if (DSP::Testing::failing) throw std::bad_alloc();
    // The size is rounded up to the alignment: at 64, a request for 100 bytes becomes 128. For 0
    // bytes the rounding gives 0, so one whole alignment unit is added.
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment
    if (void* block =
            std::aligned_alloc(align, (bytes + align - 1) / align * align + (bytes == 0 ? align : 0)))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

// The nothrow forms (std::stable_sort's buffer uses them) must come from the same heap as the deletes.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    // Going through the plain form counts the call once and turns a forced failure into the null
    // that nothrow callers expect.
    try {
        return ::operator new(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
