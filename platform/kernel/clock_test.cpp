/*
 * Checks the tick difference against a table of cases, then takes a tick between two counter
 * readings to show that both functions follow one clock.
 */
#include "platform/kernel/clock.h"

#include <gtest/gtest.h>

namespace {

struct ElapsedCase {
    const char* name;
    uint32_t from, to, expected;
};

// In the wrap case the start is 0x100 ticks before the roll-over and the end 0x100 after it, hence
// 0x200.
constexpr ElapsedCase kElapsedCases[] = {
    {"forward", 1000, 1500, 500},
    {"same tick", 42, 42, 0},
    {"across wrap", 0xFFFFFF00u, 0x00000100u, 0x200},  // the ms count rolls over after 49.7 days
    {"from the last tick", 0xFFFFFFFFu, 0, 1},
};

TEST(TicksElapsed, IsWrapSafe) {
    for (const auto& c : kElapsedCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Kernel::TicksElapsed(c.from, c.to), c.expected);
    }
}

TEST(Clock, TickCountIsThePerformanceCounterInMilliseconds) {
    const int64_t before = Kernel::QueryPerformanceCounter();
    const uint32_t tick = Kernel::GetTickCount();
    const int64_t after = Kernel::QueryPerformanceCounter();
    ASSERT_LE(before, after);
    // Repeats GetTickCount's conversion, nanoseconds / 1,000,000 cut to 32 bits. Comparing
    // distances from the first reading keeps the check valid across a roll-over.
    const auto toTick = [](int64_t ns) {
        return static_cast<uint32_t>(
            static_cast<uint64_t>(ns / (Kernel::QueryPerformanceFrequency() / 1000)));
    };
    // Both read the same clock, so the tick lies between the two counter readings.
    EXPECT_LE(Kernel::TicksElapsed(toTick(before), tick),
              Kernel::TicksElapsed(toTick(before), toTick(after)));
}

}  // namespace
