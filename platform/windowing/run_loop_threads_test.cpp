// The run loop across threads: posts from other threads, and the loop each thread has. This executable
// runs under ThreadSanitizer as well.

#include <poll.h>

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/wait_test_support.h"
#include "platform/windowing/run_loop.h"

namespace Windowing {
namespace {

class ManualLoop : public testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000);
    RunLoop loop{clock};
};

TEST_F(ManualLoop, PostsFromOtherThreadsRunInOrderOnTheLoopThreadAndWakeItsDescriptor) {
    std::vector<int> order;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i)
            loop.Post([&order, i] { order.push_back(i); });
    });
    poster.join();
    EXPECT_EQ(loop.PendingPostCount(), 100u);
    pollfd fd{loop.Descriptors()[0], POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 0), 1);
    // A task posted while the step runs waits for the next step.
    loop.Post([&] { loop.Post([&] { order.push_back(-1); }); });
    EXPECT_TRUE(loop.DispatchOnce());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(loop.PendingPostCount(), 1u);
    loop.DispatchOnce();
    EXPECT_EQ(order.back(), -1);
    EXPECT_FALSE(loop.DispatchOnce());
}

TEST(RunLoop, RunsRealTimersUntilQuitAndIsTheThreadsLoop) {
    RunLoop loop;
    EXPECT_EQ(RunLoop::ForCurrentThread(), &loop);
    int ticks = 0;
    (void)loop.AddTimer(2, [&] {
        if (++ticks == 3) loop.Quit();
    });
    loop.RunUntilQuit();
    EXPECT_EQ(ticks, 3);
    std::thread other([] { EXPECT_EQ(RunLoop::ForCurrentThread(), nullptr); });
    other.join();
}

// A clock at half the speed of the system's: the timer descriptor, set in real time, fires before the
// timer is due, and is then set again for the same tick.
class HalfSpeedClock final : public LoopClock {
public:
    [[nodiscard]] uint32_t NowMs() const noexcept override { return start + (system.NowMs() - start) / 2; }

private:
    SystemClock system;
    uint32_t start = system.NowMs();
};

// A host that waits on the loop's descriptors alone: the timer descriptor must wake it for a timer that
// takes another's place after pumped steps, and again after it fired before the tick was due by the loop's
// clock (the loop leaves the descriptor alone while it is set for the tick asked for).
TEST(RunLoop, TheTimerDescriptorWakesAHostForEveryTick) {
    for (const bool halfSpeed : {false, true}) {
        SCOPED_TRACE(halfSpeed ? "half-speed clock" : "system clock");
        RunLoop loop(halfSpeed ? std::shared_ptr<LoopClock>(std::make_shared<HalfSpeedClock>()) : nullptr);
        int early = 0;
        const RunLoop::TimerId first = loop.AddTimer(60'000, [&] { ++early; });
        for (int i = 0; i < 5; ++i)
            (void)loop.DispatchOnceUntil(0);
        loop.RemoveTimer(first);
        int ticks = 0;
        (void)loop.AddTimer(4, [&] { ++ticks; });
        while (ticks < 3) {
            std::vector<pollfd> fds;
            for (const int fd : loop.Descriptors())
                fds.push_back({fd, POLLIN, 0});
            ASSERT_GT(poll(fds.data(), fds.size(), ::Testing::kGenerousWaitMs), 0)
                << "no wake after " << ticks;
            (void)loop.DispatchOnce(0);
        }
        EXPECT_EQ(early, 0);
    }
}

}  // namespace
}  // namespace Windowing
