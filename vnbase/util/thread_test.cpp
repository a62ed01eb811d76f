#include "vnbase/util/thread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Holds bodies until the test opens it.
class Gate {
public:
    void Open() {
        {
            std::lock_guard guard(mutex);
            open = true;
        }
        opened.notify_all();
    }
    void Pass() {
        std::unique_lock guard(mutex);
        opened.wait(guard, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

// A thread whose body counts its runs, records what it saw and can be held at a gate.
class ProbeThread : public Util::Thread {
public:
    explicit ProbeThread(const String& name = "Probe", int32_t priorityClass = 3)
        : Thread(name, priorityClass) {}
    ~ProbeThread() override { EndAllRuns(); }

    Gate* gate = nullptr;
    std::atomic<int> runs = 0;
    std::atomic<int> active = 0;
    std::atomic<int> mostActive = 0;
    std::atomic<int> finished = 0;
    std::atomic<uint32_t> threadId = 0;
    std::atomic<int> nice = 0;
    std::atomic<int> policy = -1;
    std::string name;  // written by the body, read after Wait

protected:
    void Run() override {
        mostActive = std::max(mostActive.load(), ++active);
        threadId = Kernel::CurrentThreadId();
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        policy = sched_getscheduler(0);
        name = Kernel::GetThreadName();
        ++runs;  // last, so that a test that sees the count sees what this run recorded
        if (gate) gate->Pass();
        --active;
    }
    void OnFinished() override { ++finished; }
};

TEST(Thread, WaitOnANeverStartedThreadIsTrueAtOnce) {
    ProbeThread thread;
    EXPECT_TRUE(thread.Wait());
    EXPECT_TRUE(thread.Wait(0));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetState(), Util::Thread::State::Idle);
}

TEST(Thread, WaitWithZeroTimeOutOnARunningThreadIsFalseAndChangesNothing) {
    Gate gate;
    ProbeThread thread;
    thread.gate = &gate;
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Wait(0));
    EXPECT_FALSE(thread.Wait(10));
    EXPECT_TRUE(thread.IsRunning());
    gate.Open();
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.GetState(), Util::Thread::State::Idle);
    EXPECT_EQ(thread.finished, 1);
}

TEST(Thread, IsRunningAfterTheBodyFinishedLeavesItIdleAndAStartRunsANewThread) {
    ProbeThread thread;
    ASSERT_TRUE(thread.Start());
    while (thread.GetState() != Util::Thread::State::Finished)
        std::this_thread::yield();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetState(), Util::Thread::State::Idle);
    const uint32_t firstId = thread.threadId;

    // Hold the second run so that the first system thread has surely ended and its id could not be reused.
    Gate gate;
    thread.gate = &gate;
    ASSERT_TRUE(thread.Start());
    while (thread.runs < 2)
        std::this_thread::yield();
    EXPECT_NE(thread.threadId.load(), firstId);
    gate.Open();
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.runs, 2);
}

TEST(Thread, StartWhileRunningWaitsForThePreviousRun) {
    Gate gate;
    ProbeThread thread;
    thread.gate = &gate;
    ASSERT_TRUE(thread.Start());
    while (thread.runs < 1)
        std::this_thread::yield();

    std::atomic<bool> secondStarted = false;
    std::thread starter([&] {
        thread.Start();
        secondStarted = true;
    });
    std::this_thread::sleep_for(20ms);  // time enough for a Start that does not wait to return
    EXPECT_FALSE(secondStarted);
    EXPECT_EQ(thread.runs, 1);
    gate.Open();
    starter.join();
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.runs, 2);
    EXPECT_EQ(thread.mostActive, 1);  // the two bodies never overlapped
}

TEST(Thread, FailedStartLeavesTheThreadIdle) {
    ProbeThread thread;
    Kernel::SimulateThreadCreationFailures(1);
    EXPECT_FALSE(thread.Start());
    EXPECT_FALSE(thread.IsRunning());  // a stuck Starting state would block every later start of its owner
    EXPECT_TRUE(thread.Wait(0));
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.runs, 1);
}

TEST(Thread, KillAsksTheBodyToStopAndLetsGoAtOnce) {
    std::atomic<bool> sawStop = false;
    Gate afterKill;
    {
        Util::FunctionThread thread("Stoppable", 3, [&] {
            while (!Util::Thread::StopRequested())
                std::this_thread::yield();
            sawStop = true;
            afterKill.Pass();  // still running after Kill has returned
        });
        thread.Kill();  // on an idle thread: nothing
        ASSERT_TRUE(thread.Start());
        thread.Kill();
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_EQ(thread.GetState(), Util::Thread::State::Idle);
        afterKill.Open();
        // Destruction waits for the body that Kill let go, so the function it runs is never freed under it.
    }
    EXPECT_TRUE(sawStop);
}

TEST(Thread, DestroyingARunningThreadStopsItCooperatively) {
    std::atomic<int> loops = 0;
    {
        Util::FunctionThread thread("Looping", 3, [&] {
            while (!Util::Thread::StopRequested())
                ++loops;
        });
        ASSERT_TRUE(thread.Start());
        while (loops == 0)
            std::this_thread::yield();
    }  // returns only once the body has seen the request and ended; the sanitizers check nothing is touched
       // late
    EXPECT_FALSE(Util::Thread::StopRequested());  // the request reached the run's thread only
}

TEST(Thread, ThrowingBodyStillFinishes) {
    Util::FunctionThread thread("Thrower", 3, [] { throw std::runtime_error("body failed"); });
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Wait());
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, NamesItsThreadForDebuggersUnlessTheNameIsEmpty) {
    const std::string startersName = Kernel::GetThreadName();
    const std::pair<const char*, std::string> cases[] = {
        {"SmoothAnimation Render Thread", "SmoothAnimation"},
        {"HTTP Helper Thread", "HTTP Helper Thr"},
        {"", startersName},  // not named: the new thread keeps the name it inherited
    };
    for (const auto& [given, seen] : cases) {
        SCOPED_TRACE(given);
        ProbeThread thread(given);
        ASSERT_TRUE(thread.Start());
        ASSERT_TRUE(thread.Wait());
        EXPECT_EQ(thread.name, seen);
        EXPECT_EQ(thread.runs, 1);
    }
}

TEST(Thread, PriorityClassSetsTheNiceValue) {
    // Classes that lower or keep the priority, which needs no privilege; unknown classes run at normal.
    const std::pair<int32_t, int> cases[] = {{0, 19}, {1, 10}, {2, 5}, {3, 0}, {8, 0}, {-1, 0}};
    for (const auto& [priorityClass, nice] : cases) {
        SCOPED_TRACE(priorityClass);
        ProbeThread thread("Priority", priorityClass);
        ASSERT_TRUE(thread.Start());
        ASSERT_TRUE(thread.Wait());
        EXPECT_EQ(thread.nice, nice);
        EXPECT_EQ(thread.policy, SCHED_OTHER);
    }
}

TEST(Thread, ProAudioClassRunsRealTimeOrFallsBackSilently) {
    ProbeThread thread("Audio", static_cast<int32_t>(Util::Thread::Priority::ProAudio));
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(thread.Wait());
    EXPECT_EQ(thread.runs, 1);
    // Refused real-time scheduling falls back to the time-critical level, itself best effort.
    EXPECT_TRUE(thread.policy == SCHED_FIFO || thread.policy == SCHED_OTHER);
}

}  // namespace
