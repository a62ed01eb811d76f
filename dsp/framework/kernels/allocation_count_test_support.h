#pragma once

// Test-only replacement of the global operator new of the kernel test executable: counts the heap
// allocations made while counting is on, so that a test can show that processing allocates nothing.

namespace DSP::Testing {

/// Counting from 0 on.
void StartCountingAllocations() noexcept;
/// Stops counting and answers the count.
[[nodiscard]] int StopCountingAllocations() noexcept;

}  // namespace DSP::Testing
