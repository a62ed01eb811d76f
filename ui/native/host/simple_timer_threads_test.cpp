#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/windowing/run_loop.h"
#include "ui/native/host/simple_timer.h"
#include "ui/native/host/simple_timer_test_support.h"

namespace UI {
namespace {

// The owning thread keeps running its loop while another thread destroys the timer: the destroyer waits
// its second under the owner's lock, the timer thread is joined, the loop's timer and the state go with
// the posted release, and no tick follows.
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

}  // namespace
}  // namespace UI
