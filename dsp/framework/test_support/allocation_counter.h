#pragma once

// Test-only hook on the heap of a test executable that links it (the TESTONLY library
// dsp_framework_kernels_allocation_counter): counts every heap call the calling thread makes while counting
// is on, and can make operator new fail.
//
// Counted: every allocation and every release of a block through malloc, calloc, realloc, aligned_alloc,
// posix_memalign, memalign, free and every form of operator new and delete (plain, array, aligned, nothrow),
// so also SigKit::Malloc, SampleVector and every container. With AddressSanitizer or ThreadSanitizer the
// sanitizer's allocator reports each call through its malloc and free hooks (under ThreadSanitizer the
// aligned functions are wrapped too: its hooks miss them); without one, the hook replaces the C allocation
// functions and forwards them to the C library's own. Its self-test shows each path counted.

#include <cstdint>

namespace DSP::Testing {

/// Counts heap calls of this thread from now on.
void StartCountingAllocations() noexcept;
/// Stops counting and answers the number of heap calls (allocations and releases) since the start.
[[nodiscard]] uint64_t StopCountingAllocations() noexcept;
/// While set, every form of operator new on this thread fails (throws std::bad_alloc, or answers null
/// for the nothrow forms).
void FailAllocations(bool fail) noexcept;

}  // namespace DSP::Testing
