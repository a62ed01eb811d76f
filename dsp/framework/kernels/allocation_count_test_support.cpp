#include "dsp/framework/kernels/allocation_count_test_support.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Counts allocations while a test asks for it: processing must not allocate. The replacements pair
// malloc with free, which g++ cannot see through once they are inlined into each other.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<bool> countAllocations{false};
std::atomic<int> allocations{0};

void* CountedAllocation(std::size_t size) noexcept {
    if (countAllocations.load()) ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* block = CountedAllocation(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace DSP::Testing {

void StartCountingAllocations() noexcept {
    allocations = 0;
    countAllocations = true;
}

int StopCountingAllocations() noexcept {
    countAllocations = false;
    return allocations.load();
}

}  // namespace DSP::Testing
