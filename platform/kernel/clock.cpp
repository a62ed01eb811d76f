#include "platform/kernel/clock.h"

#include <ctime>

namespace Kernel {

namespace {

int64_t MonotonicNanoseconds() noexcept {
    timespec now{};
    // CLOCK_MONOTONIC cannot fail with a valid timespec pointer.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

uint32_t GetTickCount() noexcept {
    return static_cast<uint32_t>(static_cast<uint64_t>(MonotonicNanoseconds() / 1'000'000));
}

int64_t QueryPerformanceCounter() noexcept {
    return MonotonicNanoseconds();
}

}  // namespace Kernel
