#pragma once

// The time source of the buffer profiler: a counter and its frequency, either of which may fail to read.
// The profiler calls both on the audio thread, so implementations must not allocate, lock or block.

#include <cstdint>
#include <optional>

#include "platform/kernel/clock.h"

namespace DSP {

class PerformanceClock {
public:
    virtual ~PerformanceClock() = default;
    /// The counter's current value; empty when it cannot be read.
    [[nodiscard]] virtual std::optional<int64_t> ReadCounter() const noexcept = 0;
    /// Counts per second; empty when it cannot be read.
    [[nodiscard]] virtual std::optional<int64_t> ReadFrequency() const noexcept = 0;
};

/// The monotonic clock of the kernel layer; its reads never fail.
class SystemPerformanceClock final : public PerformanceClock {
public:
    [[nodiscard]] std::optional<int64_t> ReadCounter() const noexcept override {
        return Kernel::QueryPerformanceCounter();
    }
    [[nodiscard]] std::optional<int64_t> ReadFrequency() const noexcept override {
        return Kernel::QueryPerformanceFrequency();
    }
};

}  // namespace DSP
