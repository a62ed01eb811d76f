/*
 * Converts the monotonic performance counter to seconds by dividing ticks by ticks per second.
 */
#include "vnbase/util/time_seconds.h"

#include "platform/kernel/clock.h"

namespace Util {

double GetTimeSeconds() noexcept {
    const int64_t frequency = Kernel::QueryPerformanceFrequency();
    const int64_t counter = Kernel::QueryPerformanceCounter();
    // Rejects a zero divisor; 0.0 therefore marks failure.
    if (frequency <= 0 || counter < 0) return 0.0;
    return static_cast<double>(counter) / static_cast<double>(frequency);
}

}  // namespace Util
