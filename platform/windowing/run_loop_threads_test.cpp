// The run loop across threads: posts from other threads, and the loop each thread has. This executable
// runs under ThreadSanitizer as well.

#include <poll.h>

#include <thread>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Windowing
