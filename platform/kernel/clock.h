#pragma once

// Time sources standing in for GetTickCount and the performance counter. Both read the monotonic clock, so
// neither jumps when the wall clock is set. Callable from any thread, including the audio thread.

#include <cstdint>

namespace Kernel {

/// Milliseconds of the monotonic clock, cut to 32 bits: the count rolls over every 49.7 days, so compare
/// two readings only through TicksElapsed.
[[nodiscard]] uint32_t GetTickCount() noexcept;

/// Milliseconds from `from` to `to`, correct across one roll-over of the 32-bit count.
[[nodiscard]] constexpr uint32_t TicksElapsed(uint32_t from, uint32_t to) noexcept {
    return to - from;  // unsigned arithmetic is modulo 2^32, which is exactly the wrap
}

/// Nanoseconds of the monotonic clock.
[[nodiscard]] int64_t QueryPerformanceCounter() noexcept;

/// Counts per second of QueryPerformanceCounter.
[[nodiscard]] constexpr int64_t QueryPerformanceFrequency() noexcept {
    return 1'000'000'000;
}

}  // namespace Kernel
