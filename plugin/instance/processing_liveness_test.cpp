/*
 * Checks the liveness window and the instance timer that depends on it, using a clock set by hand
 * so that no test waits for real time. The liveness tests set the clock, mark a process call, move
 * the clock and query. The timer tests tick by hand against a host that only counts its calls, so
 * a tick is judged by its return value and those counters.
 */
#include "plugin/instance/processing_liveness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "plugin/instance/instance_timer.h"

namespace {

struct FakeClock : Instance::TickClock {
    [[nodiscard]] uint32_t Now() const noexcept override { return now; }
    // Starts at 0, which ProcessingLiveness stores as "no call", so a test must move the clock
    // before marking a call that should count.
    uint32_t now = 0;
};

struct LiveCase {
    const char* name;
    uint32_t processTick;
    uint32_t now;
    bool live;
};

// The limit is exclusive: 3499 - 1000 = 2499 is live, 3500 - 1000 = 2500 is not. Across the wrap,
// 0x00000100 - 0xFFFFFF00 is 0x200, or 512 ms, hence live.
constexpr LiveCase kLiveCases[] = {
    {"just after the call", 1000, 1000, true},
    {"one ms before the window ends", 1000, 3499, true},
    {"window ends", 1000, 3500, false},
    {"long after", 1000, 900000, false},
    // The count rolls over after 49.7 days: a call just before it stays live just after it.
    {"across the wrap, inside", 0xFFFFFF00u, 0x00000100u, true},
    {"across the wrap, at the end", 0xFFFFFF00u, 0xFFFFFF00u + 2500u, false},
    {"last + 2500 overflows", 0xFFFFF000u, 0x00000500u, false},
};

TEST(ProcessingLiveness, IsWrapSafe) {
    for (const LiveCase& c : kLiveCases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        Instance::ProcessingLiveness liveness(clock);
        clock.now = c.processTick;
        liveness.MarkProcessCall();
        clock.now = c.now;
        EXPECT_EQ(liveness.IsProcessingLive(), c.live);
        // Both queries agree here because the host flag is never set.
        EXPECT_EQ(liveness.IsProcessingRecent(), c.live);
    }
}

TEST(ProcessingLiveness, HostFlagMakesItLiveButNotRecentAndARebuildForgets) {
    FakeClock clock;
    Instance::ProcessingLiveness liveness(clock);
    EXPECT_FALSE(liveness.IsProcessingLive());  // no call yet
    liveness.SetHostLive(true);
    EXPECT_TRUE(liveness.IsProcessingLive());
    clock.now = 500;
    liveness.MarkProcessCall();
    // The call is 0 ms old, yet the host flag alone rules out "recent".
    EXPECT_FALSE(liveness.IsProcessingRecent());
    liveness.SetHostLive(false);
    EXPECT_TRUE(liveness.IsProcessingRecent());
    liveness.Forget();
    EXPECT_FALSE(liveness.IsProcessingLive());
}

struct TimerLog : Instance::InstanceTimerHost {
    void RunPendingUIOperations() override { ++uiOperations; }
    void RunPendingProcessingOperations() override { ++processingOperations; }
    void ReopenEditor() override { ++reopens; }
    void DispatchParamChanges() override { ++dispatches; }
    void PostEditorUpdate() override { ++editorUpdates; }
    void RunIdle() override { ++idles; }
    void ResolvePendingUILatency() override { ++latencyResolves; }
    int uiOperations = 0, processingOperations = 0, reopens = 0, dispatches = 0, editorUpdates = 0, idles = 0,
        latencyResolves = 0;
};

class InstanceTimerTest : public ::testing::Test {
protected:
    // Order matters: liveness keeps a reference to clock, and timer is built from the three
    // members above it.
    FakeClock clock;
    Instance::ProcessingLiveness liveness{clock};
    Atomic::CriticalSection processingLock{String("Processing")};
    TimerLog log;
    Instance::InstanceTimer timer{log, liveness, processingLock};
};

TEST_F(InstanceTimerTest, DoesNothingBeforeTheStart) {
    timer.RequestIdle();
    timer.RequestReopen();
    EXPECT_FALSE(timer.Tick());
    EXPECT_EQ(log.uiOperations + log.processingOperations + log.reopens + log.idles, 0);
}

TEST_F(InstanceTimerTest, RunsProcessingOperationsFromTheTickThatEndsTheLiveWindow) {
    // Unsigned wrap gives 4294966296, so the clock reads 0 at tick 10. Ticks 0 to 24 return false,
    // and tick 25, at 2500 ms, is the first to return true.
    timer.SetStarted(true);
    // Across the wrap: the last call 1 s before the count rolls over.
    const uint32_t last = 0u - 1000u;
    clock.now = last;
    liveness.MarkProcessCall();
    for (uint32_t tick = 0; tick < 30; ++tick) {
        clock.now = last + tick * 100u;
        const bool ran = timer.Tick();
        EXPECT_EQ(ran, tick * 100u >= 2500u) << "tick " << tick;
    }
    EXPECT_EQ(log.uiOperations, 30);
}

TEST_F(InstanceTimerTest, NeverTakesTheProcessingLockWhileTheHostIsLive) {
    timer.SetStarted(true);
    liveness.SetHostLive(true);
    // No process call was marked, so only the host flag keeps processing live here.
    clock.now = 1'000'000;
    EXPECT_FALSE(timer.Tick());
    EXPECT_EQ(log.processingOperations, 0);
}

TEST_F(InstanceTimerTest, SkipsTheProcessingSideWhileTheLockIsHeldElsewhere) {
    timer.SetStarted(true);
    std::atomic<bool> held{false}, release{false};
    std::thread audio([&] {
        Atomic::ScopedLock lock(processingLock);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    // Processing is idle, so the held lock is the only reason for false. A fatal assertion here
    // would return with the thread still joinable, which terminates the program.
    EXPECT_FALSE(timer.Tick());
    release = true;
    audio.join();
    EXPECT_TRUE(timer.Tick());  // tried again on the next tick: nothing lost
    EXPECT_EQ(log.processingOperations, 1);
}

TEST_F(InstanceTimerTest, DeferredWorkRunsOnce) {
    timer.SetStarted(true);
    timer.RequestIdle();
    timer.RequestReopen();
    (void)timer.Tick();
    (void)timer.Tick();
    // The first tick uses up the requests, while idle and latency work run on both ticks.
    EXPECT_EQ(log.reopens, 1);
    EXPECT_EQ(log.dispatches, 1);
    EXPECT_EQ(log.editorUpdates, 1);
    EXPECT_EQ(log.idles, 2);
    EXPECT_EQ(log.latencyResolves, 2);
}

}  // namespace
