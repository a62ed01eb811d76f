/*
 * Runs the thread layer against real system threads: waiting, closing, failing bodies, simulated
 * creation failure, names and scheduling. The handle tests hold a body at a promise until the
 * assertions that need a running thread are done, so no outcome depends on how fast a thread
 * starts. Tests that change the name or the scheduling of the calling thread go through a
 * throwaway thread and read the result back there, before that thread ends.
 */
#include "platform/kernel/thread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

// Runs `body` on a fresh thread, so that priority and name changes stay off the test runner's thread.
template <class Body>
auto OnFreshThread(Body body) {
    // The async launch policy forces a new thread, where the default policy could run the body
    // lazily on the caller. The get waits for it and hands on its result or its exception.
    return std::async(std::launch::async, body).get();
}

int CurrentNice() {
    // On Linux a thread id given here selects that one thread. The call also answers -1 on error,
    // which no expected value in these tests equals.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

TEST(ThreadHandle, WaitTimesOutWhileRunningAndEndsOnceDone) {
    std::promise<void> release;
    // Shared because the body is stored in a std::function, which needs a copyable closure; a
    // plain future can only be moved.
    auto released = release.get_future().share();
    auto handle = Kernel::ThreadHandle::Create([released] { released.wait(); });
    ASSERT_TRUE(handle.has_value());
    // The body is still blocked on the promise, so both timed waits must run out however the
    // threads are scheduled.
    EXPECT_EQ(handle->Wait(0), Kernel::WaitResult::TimedOut);
    EXPECT_EQ(handle->Wait(5), Kernel::WaitResult::TimedOut);
    release.set_value();
    EXPECT_EQ(handle->Wait(), Kernel::WaitResult::Ended);
    EXPECT_EQ(handle->Wait(0), Kernel::WaitResult::Ended);  // an ended thread stays ended
}

TEST(ThreadHandle, EmptyHandleFailsToWait) {
    Kernel::ThreadHandle empty;
    EXPECT_EQ(empty.Wait(0), Kernel::WaitResult::Failed);
}

TEST(ThreadHandle, ClosedHandleLetsTheThreadFinishOnItsOwn) {
    std::promise<void> release;
    std::promise<void> finished;
    auto finishedFuture = finished.get_future();
    {
        auto handle = Kernel::ThreadHandle::Create([released = release.get_future().share(), &finished] {
            released.wait();
            finished.set_value();
        });
        ASSERT_TRUE(handle.has_value());
        // Close detaches the running thread and drops the handle's share of the completion, which
        // is what IsValid looks at.
        handle->Close();
        EXPECT_FALSE(handle->IsValid());
    }
    release.set_value();  // the thread runs on after its handle is gone and touches nothing freed
    finishedFuture.wait();
}

TEST(ThreadHandle, ExceptionEndsOnlyTheThread) {
    auto handle = Kernel::ThreadHandle::Create([] { throw std::runtime_error("body failed"); });
    ASSERT_TRUE(handle.has_value());
    // A throwing body reports the same result as one that returns; the exception itself is
    // dropped.
    EXPECT_EQ(handle->Wait(), Kernel::WaitResult::Ended);
}

TEST(ThreadHandle, SimulatedCreationFailureRunsNothing) {
    std::atomic<bool> ran = false;
    // The counter belongs to the whole process. The first Create takes it from 1 to 0 and returns
    // before any thread is started, so the second one goes through.
    Kernel::SimulateThreadCreationFailures(1);
    auto failed = Kernel::ThreadHandle::Create([&] { ran = true; });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), EAGAIN);
    auto next = Kernel::ThreadHandle::Create([&] { ran = true; });  // only one creation was to fail
    ASSERT_TRUE(next.has_value());
    // The body writes to a local by reference, so the thread must have ended before the flag is
    // read and goes out of scope.
    next->Wait();
    EXPECT_TRUE(ran);
}

struct NameCase {
    const char* name;
    const char* given;
    const char* kept;
};

// The last name has 16 bytes. The byte at index 15 is 0xBC, a continuation byte, so the cut steps
// back from 15 to 14 and drops the whole character.
const NameCase kNameCases[] = {
    {"short", "Worker", "Worker"},
    {"exactly 15 bytes", "SmoothAnimation Render Thread", "SmoothAnimation"},
    {"cut", "HTTP Helper Thread", "HTTP Helper Thr"},
    // 14 ASCII bytes and a two-byte character: the cut falls before the character, not inside it
    {"utf-8 at the cut", "Abcdefghijklmn\xC3\xBC", "Abcdefghijklmn"},
};

TEST(SetThreadName, KeepsAtMost15BytesOfWholeCharacters) {
    for (const auto& c : kNameCases) {
        SCOPED_TRACE(c.name);
        const std::string kept = OnFreshThread([&] {
            EXPECT_TRUE(Kernel::SetThreadName(c.given));
            return Kernel::GetThreadName();
        });
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(SetThreadName, NamesAnotherThreadById) {
    std::promise<uint32_t> id;
    std::promise<void> named;
    std::thread other([&, namedFuture = named.get_future()] {
        id.set_value(Kernel::CurrentThreadId());
        // Keeps the thread alive while it is named from outside, since its entry under /proc goes
        // away when it ends.
        namedFuture.wait();
    });
    const uint32_t otherId = id.get_future().get();
    EXPECT_TRUE(Kernel::SetThreadName("Named From Afar", otherId));
    EXPECT_EQ(Kernel::GetThreadName(otherId), "Named From Afar");
    named.set_value();
    other.join();
}

TEST(SetCurrentThreadPriority, LowersTheNiceValueStepByStep) {
    // Lowering needs no privilege; raising is best effort and not checked here.
    OnFreshThread([] {
        // The nice values only rise, 5 then 10 then 19, because an unprivileged thread may not be
        // able to go back down.
        const std::pair<Kernel::ThreadPriority, int> steps[] = {
            {Kernel::ThreadPriority::BelowNormal, 5},
            {Kernel::ThreadPriority::Lowest, 10},
            {Kernel::ThreadPriority::Idle, 19},
        };
        for (const auto& [priority, nice] : steps) {
            EXPECT_TRUE(Kernel::SetCurrentThreadPriority(priority));
            EXPECT_EQ(CurrentNice(), nice);
        }
    });
}

TEST(JoinProAudioClass, GivesFifoSchedulingOrLeavesTheThreadAsItWas) {
    OnFreshThread([] {
        const bool joined = Kernel::JoinProAudioClass();
        // Either answer passes, as the privilege depends on the machine; what must hold is that
        // the result matches the actual policy.
        EXPECT_EQ(sched_getscheduler(0), joined ? SCHED_FIFO : SCHED_OTHER);
        // A priority level takes the thread back to time-sharing, where nice values apply.
        EXPECT_TRUE(Kernel::SetCurrentThreadPriority(Kernel::ThreadPriority::Lowest));
        EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
        EXPECT_EQ(CurrentNice(), 10);
    });
}

}  // namespace
