#include "plugin/instance/processing_liveness.h"

#include "platform/kernel/clock.h"

namespace Instance {

uint32_t SystemTickClock::Now() const noexcept {
    return Kernel::GetTickCount();
}

void ProcessingLiveness::MarkProcessCall() noexcept {
    // 0 stands for "no call": a call at exactly tick 0 (once in 49.7 days) counts as idle for 2.5 s.
    lastProcessTick.exchange(clock.Now(), std::memory_order_relaxed);
}

bool ProcessingLiveness::WithinLiveWindow() const noexcept {
    const uint32_t last = lastProcessTick.load(std::memory_order_relaxed);
    // now - last is modulo 2^32, so a call just before the roll-over stays live just after it.
    return last != 0 && Kernel::TicksElapsed(last, clock.Now()) < kLiveMilliseconds;
}

bool ProcessingLiveness::IsProcessingLive() const noexcept {
    return hostLive.load(std::memory_order_relaxed) || WithinLiveWindow();
}

bool ProcessingLiveness::IsProcessingRecent() const noexcept {
    return !hostLive.load(std::memory_order_relaxed) && WithinLiveWindow();
}

}  // namespace Instance
