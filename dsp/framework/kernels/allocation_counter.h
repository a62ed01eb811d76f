#pragma once

// Test-only hook on the global operator new (plain and aligned) of a test executable that links it: counts
// the heap allocations the calling thread makes while counting is on, and can make them fail.

#include <cstdint>

namespace DSP::Testing {

/// Counts operator new calls of this thread from now on.
void StartCountingAllocations() noexcept;
/// Stops counting and answers the count.
[[nodiscard]] uint64_t StopCountingAllocations() noexcept;
/// While set, operator new on this thread throws std::bad_alloc.
void FailAllocations(bool fail) noexcept;

}  // namespace DSP::Testing
