#pragma once

// Whether the host is processing audio, from its live flag and the tick of the last process call, against
// an injected millisecond clock. All tick comparisons go through differences, so they hold across the
// roll-over of the 32-bit count.
//
// Threads: MarkProcessCall on the processing thread; the queries from any thread.

#include <atomic>
#include <cstdint>

namespace Instance {

/// Milliseconds cut to 32 bits, like the system's tick count.
class TickClock {
public:
    virtual ~TickClock() = default;
    [[nodiscard]] virtual uint32_t Now() const noexcept = 0;
};

/// The monotonic system clock.
class SystemTickClock final : public TickClock {
public:
    [[nodiscard]] uint32_t Now() const noexcept override;
};

class ProcessingLiveness {
public:
    /// Processing counts as live this long after the start of a process call.
    static constexpr uint32_t kLiveMilliseconds = 2500;

    explicit ProcessingLiveness(const TickClock& clock) : clock(clock) {}

    /// At the start of every process call. Never allocates or blocks.
    void MarkProcessCall() noexcept;
    /// The host's own statement that it processes.
    void SetHostLive(bool live) noexcept { hostLive.store(live, std::memory_order_relaxed); }
    /// A rebuild forgets the last call: processing counts as idle until the next one.
    void Forget() noexcept { lastProcessTick.store(0, std::memory_order_relaxed); }

    /// The host's flag is set, or a process call started less than 2500 ms ago.
    [[nodiscard]] bool IsProcessingLive() const noexcept;
    /// Without the host's flag, a process call started less than 2500 ms ago.
    [[nodiscard]] bool IsProcessingRecent() const noexcept;
    [[nodiscard]] uint32_t GetLastProcessTick() const noexcept {
        return lastProcessTick.load(std::memory_order_relaxed);
    }

private:
    [[nodiscard]] bool WithinLiveWindow() const noexcept;

    const TickClock& clock;
    std::atomic<bool> hostLive{false};
    std::atomic<uint32_t> lastProcessTick{0};  // 0: no process call since construction or the last rebuild
};

}  // namespace Instance
