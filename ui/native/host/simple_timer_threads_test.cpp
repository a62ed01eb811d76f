// The simple timer's ticks, heartbeats and stops run across the loop's thread, the timer thread and
// destroying threads; this executable runs under ThreadSanitizer as well.

#include "ui/native/host/simple_timer.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/kernel/wait_test_support.h"
#include "platform/windowing/run_loop.h"
#include "ui/native/host/simple_timer_test_support.h"

namespace UI {
namespace {

using namespace std::chrono_literals;

class SimpleTimerTest : public testing::Test {
protected:
    void Step(uint32_t ms) {
        clock->Advance(ms);
        loop.DispatchOnce();
    }

    /// Waits, in real time, for the timer thread to have posted `count` ticks; false when it posted more.
    bool WaitForPosts(std::size_t count) {
        return ::Testing::WaitUntil([&] { return loop.PendingPostCount() >= count; }) &&
               loop.PendingPostCount() == count;
    }

    std::shared_ptr<Windowing::ManualClock> clock = std::make_shared<Windowing::ManualClock>(5000);
    Windowing::RunLoop loop{clock};
    std::shared_ptr<CountingToken> token = std::make_shared<CountingToken>();
};

TEST_F(SimpleTimerTest, LoopModeTicksUnderTheOwnersLockOncePerDueStep) {
    int ticks = 0;
    std::function<void()> callback = [&] {
        ++ticks;
        EXPECT_EQ(token->GetUseCount(), 1);
        // Another thread cannot take the lock while the tick holds it.
        EXPECT_FALSE(std::async(std::launch::async, [&] {
                         const bool got = token->lock.Section().TryEnter();
                         if (got) token->lock.Section().Leave();
                         return got;
                     }).get());
    };
    SimpleTimer timer(std::move(callback), 100, false, token);
    EXPECT_FALSE(callback);  // moved from
    ASSERT_TRUE(timer.IsStarted());
    Step(99);
    EXPECT_EQ(ticks, 0);
    Step(1);
    EXPECT_EQ(ticks, 1);
    Step(1000);  // ten periods behind: one tick, no backlog
    Step(0);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(token->begins.load(), 2);
    EXPECT_EQ(token->ends.load(), 2);
    EXPECT_EQ(token->GetUseCount(), 0);
}

TEST_F(SimpleTimerTest, NonBlockingTimerDropsATickWhileTheLockIsTaken) {
    int ticks = 0;
    SimpleTimer timer([&] { ++ticks; }, 10, true, token);
    std::promise<void> release;
    std::promise<void> held;
    std::thread holder([&] {
        token->lock.Section().Enter();
        held.set_value();
        release.get_future().wait();
        token->lock.Section().Leave();
    });
    held.get_future().wait();
    Step(10);
    EXPECT_EQ(ticks, 0);
    release.set_value();
    holder.join();
    Step(10);
    EXPECT_EQ(ticks, 1);
}

TEST_F(SimpleTimerTest, TimerWithoutOwnerTicksWithoutALock) {
    int ticks = 0;
    SimpleTimer timer([&] { ++ticks; }, 10, false, nullptr);
    Step(10);
    EXPECT_EQ(ticks, 1);
}

TEST_F(SimpleTimerTest, DestroyedInsideItsOwnCallbackTicksNoMore) {
    for (const int mode : {SimpleTimer::kLoopMode, SimpleTimer::kQueueMode}) {
        SCOPED_TRACE(mode);
        int ticks = 0;
        std::unique_ptr<SimpleTimer> timer;
        timer = std::make_unique<SimpleTimer>(
            [&] {
                ++ticks;
                timer.reset();  // the tick returns into a state it must not touch as the timer's
            },
            10, false, token, mode);
        Step(10);  // the first tick, or in queue mode the first heartbeat
        if (mode == SimpleTimer::kQueueMode) {
            ASSERT_TRUE(WaitForPosts(1));
            loop.DispatchOnce();
        }
        EXPECT_EQ(ticks, 1);
        EXPECT_EQ(timer, nullptr);
        Step(10);
        Step(10);
        EXPECT_EQ(ticks, 1);
        EXPECT_EQ(loop.NextTimeoutMs(), -1);  // its loop timer is gone
        EXPECT_EQ(token->GetUseCount(), 0);
    }
}

TEST_F(SimpleTimerTest, WithoutARunLoopTheTimerStaysSilent) {
    std::thread bare([] {
        bool ran = false;
        SimpleTimer timer([&] { ran = true; }, 1, false, nullptr, SimpleTimer::kQueueMode);
        EXPECT_FALSE(timer.IsStarted());
        std::this_thread::sleep_for(5ms);
        EXPECT_FALSE(ran);
    });
    bare.join();
}

TEST_F(SimpleTimerTest, QueueModeNeverPilesUpTicksBehindAStalledLoop) {
    int ticks = 0;
    SimpleTimer timer([&] { ++ticks; }, 2, false, token, SimpleTimer::kQueueMode);
    ASSERT_TRUE(timer.IsStarted());
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(loop.PendingPostCount(), 0u);  // no tick before the first heartbeat

    Step(2);  // the heartbeat: records the time, runs nothing
    EXPECT_EQ(ticks, 0);
    ASSERT_TRUE(WaitForPosts(1));
    std::this_thread::sleep_for(20ms);  // ten more periods: still the one tick
    EXPECT_EQ(loop.PendingPostCount(), 1u);
    loop.DispatchOnce();
    EXPECT_EQ(ticks, 1);
    ASSERT_TRUE(WaitForPosts(1));
    loop.DispatchOnce();
    EXPECT_EQ(ticks, 2);

    // The loop stalls for 751 ms of its clock: the heartbeat is stale, so nothing new is queued. The thread
    // may have posted one tick just before the stall (it runs on its own); never more than that one.
    clock->Advance(751);
    std::this_thread::sleep_for(20ms);
    const std::size_t queuedAtStall = loop.PendingPostCount();
    EXPECT_LE(queuedAtStall, 1u);
    std::this_thread::sleep_for(20ms);  // ten more periods behind the stale heartbeat
    EXPECT_EQ(loop.PendingPostCount(), queuedAtStall);

    loop.DispatchOnce();  // that tick if any, and the heartbeat again, once for all the missed periods
    const int ticksAfterStall = 2 + static_cast<int>(queuedAtStall);
    EXPECT_EQ(ticks, ticksAfterStall);
    ASSERT_TRUE(WaitForPosts(1));
    loop.DispatchOnce();
    EXPECT_EQ(ticks, ticksAfterStall + 1);
}

TEST_F(SimpleTimerTest, QueueModeHonoursAGivenHeartbeatLimit) {
    struct Case {
        const char* name;
        uint32_t stallMs;
        std::size_t posts;
    };
    const Case cases[] = {{"at the limit", 100, 1}, {"past the limit", 101, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimpleTimer timer([] {}, 2, false, nullptr, SimpleTimer::kQueueMode, 100u);
        Step(2);
        clock->Advance(c.stallMs);
        if (c.posts == 1) {
            EXPECT_TRUE(WaitForPosts(1));
        } else {
            std::this_thread::sleep_for(20ms);
            EXPECT_EQ(loop.PendingPostCount(), 0u);
        }
        loop.DispatchOnce();
    }
}

// The owning thread keeps running its loop while another thread destroys the timer: the timer thread is
// joined, the loop's timer and the state go with the posted release, and no tick follows.
TEST(SimpleTimerThreads, DestroyedFromAnotherThreadStopsCleanly) {
    for (const int mode : {SimpleTimer::kLoopMode, SimpleTimer::kQueueMode}) {
        SCOPED_TRACE(mode);
        Windowing::RunLoop loop;
        auto token = std::make_shared<CountingToken>();
        std::atomic<int> ticks{0};
        auto timer = std::make_unique<SimpleTimer>([&] { ++ticks; }, 5, false, token, mode);
        while (ticks < 2)
            loop.DispatchOnce(-1);

        std::atomic<bool> destroyed{false};
        std::thread destroyer([&] {
            timer.reset();
            destroyed = true;
        });
        while (!destroyed)
            loop.DispatchOnce(5);
        destroyer.join();
        const int ticksAtStop = ticks;
        for (int i = 0; i < 6; ++i)
            loop.DispatchOnce(5);
        EXPECT_EQ(ticks, ticksAtStop);
        EXPECT_EQ(loop.NextTimeoutMs(), -1);
        EXPECT_EQ(loop.PendingPostCount(), 0u);
        EXPECT_EQ(token->GetUseCount(), 0);
        EXPECT_EQ(token->begins.load(), token->ends.load());
    }
}

// A host call on another thread waits for the owner's lock while a timer is destroyed: the destroyer holds
// it only to mark the timer stopped and to join its thread. The loop's clock stands still, so the posted
// release is the one thing that reaches the loop; by then the lock is free.
TEST(SimpleTimerThreads, ACrossThreadStopHasLetGoOfTheOwnersLockWhenItsReleaseArrives) {
    const auto clock = std::make_shared<Windowing::ManualClock>(0);
    Windowing::RunLoop loop{clock};
    auto token = std::make_shared<CountingToken>();
    int ticks = 0;
    auto timer = std::make_unique<SimpleTimer>([&] { ++ticks; }, 10, false, token);
    clock->Advance(10);
    loop.DispatchOnce();
    ASSERT_EQ(ticks, 1);

    std::thread destroyer([&] { timer.reset(); });
    for (int i = 0; i < 10000 && loop.PendingPostCount() == 0; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(loop.PendingPostCount(), 1u);
    const bool lockFree = token->lock.Section().TryEnter();
    if (lockFree) token->lock.Section().Leave();
    EXPECT_TRUE(lockFree);
    loop.DispatchOnce();
    destroyer.join();
    clock->Advance(10);
    loop.DispatchOnce();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(loop.NextTimeoutMs(), -1);
    EXPECT_EQ(token->begins.load(), token->ends.load());
}

}  // namespace
}  // namespace UI
