#pragma once

// The UI thread's run loop: tasks posted from any thread (an eventfd wakes the loop), periodic timers (one
// timerfd armed for the earliest), and descriptors of the back ends (the X connection). A host that runs its
// own loop polls Descriptors() and calls DispatchOnce(0) when one is readable or NextTimeoutMs() has passed
// (DispatchOnceUntil when its call must return within a bound); tests and tools call RunUntilQuit(). Timers
// read the loop's clock, which tests replace with a manual one: such a loop fires timers only in
// DispatchOnce after the clock was moved on.
//
// Threads: Post, PendingPostCount and IsLoopThread from any thread; everything else on the thread that made
// the loop. The loop must outlive every timer, source and thread that posts to it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Windowing {

class LoopClock {
public:
    virtual ~LoopClock() = default;
    /// Milliseconds, 32 bits, compared only by wrap-safe difference.
    [[nodiscard]] virtual uint32_t NowMs() const noexcept = 0;
    [[nodiscard]] virtual bool IsManual() const noexcept { return false; }
};

/// The monotonic tick count (Kernel::GetTickCount).
class SystemClock final : public LoopClock {
public:
    [[nodiscard]] uint32_t NowMs() const noexcept override;
};

/// A clock that moves only when told; any thread may read it.
class ManualClock final : public LoopClock {
public:
    explicit ManualClock(uint32_t startMs = 0) : now(startMs) {}
    [[nodiscard]] uint32_t NowMs() const noexcept override { return now.load(std::memory_order_acquire); }
    [[nodiscard]] bool IsManual() const noexcept override { return true; }
    void Set(uint32_t ms) noexcept { now.store(ms, std::memory_order_release); }
    void Advance(uint32_t ms) noexcept { now.fetch_add(ms, std::memory_order_acq_rel); }

private:
    std::atomic<uint32_t> now;
};

class RunLoop {
public:
    using Task = std::function<void()>;
    using TimerId = uint64_t;

    /// Without a clock the loop uses the system tick count. The first loop made on a thread becomes that
    /// thread's loop (ForCurrentThread) until it is destroyed.
    explicit RunLoop(std::shared_ptr<LoopClock> clock = nullptr);
    ~RunLoop();
    // The descriptors and the thread binding are this object's identity.
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    /// The loop of the calling thread, or null.
    [[nodiscard]] static RunLoop* ForCurrentThread() noexcept;

    // Any thread.
    /// Queues a task for the loop's thread; tasks run in the order posted, each in one dispatch step.
    void Post(Task task);
    [[nodiscard]] std::size_t PendingPostCount() const;
    /// True on the thread that made the loop, also when that thread made another loop first.
    [[nodiscard]] bool IsLoopThread() const noexcept { return std::this_thread::get_id() == ownerThread; }

    // The loop's thread.
    /// A timer that fires every periodMs (at least 1); a loop that could not keep up fires it once, not
    /// once per missed period. The first tick comes one period from now.
    [[nodiscard]] TimerId AddTimer(uint32_t periodMs, Task tick);
    /// Safe inside the timer's own tick; an unknown id is ignored.
    void RemoveTimer(TimerId id);
    /// Runs onReadable whenever fd is readable. hasBuffered, when given, tells of input already read off
    /// the descriptor (Xlib's queue), so that a dispatch step does not wait for the descriptor.
    void AddSource(int fd, Task onReadable, std::function<bool()> hasBuffered = {});
    void RemoveSource(int fd);

    /// The descriptors to poll for reading: the post eventfd, the timerfd, the sources.
    [[nodiscard]] std::vector<int> Descriptors() const;
    /// Milliseconds until the earliest timer is due (0 when due or input is buffered), -1 without timers.
    [[nodiscard]] int NextTimeoutMs() const;
    /// Waits at most timeoutMs (-1: until something happens) and runs what is ready: the tasks posted
    /// before the step, the due timers, the readable sources. True when anything ran.
    bool DispatchOnce(int timeoutMs = 0);
    /// Runs what is ready without waiting, as DispatchOnce(0) does, but starts no further task, tick or
    /// source once `clock` (the loop's own when null) has reached deadlineMs; the first always runs, so
    /// every call makes progress. What was not reached stays ready (the descriptors say so). The next step
    /// begins with the kind of work after the one that was cut (posts, timers, sources in turn) and, among
    /// the timers, with the first one not reached, so that slow work never starves the rest.
    bool DispatchOnceUntil(uint32_t deadlineMs, const LoopClock* clock = nullptr);
    /// True inside a bounded step whose deadline has come. A source that handles many items in one call
    /// stops between them; what it leaves must show through its hasBuffered.
    [[nodiscard]] bool IsPastDeadline() const noexcept;
    /// Dispatches until Quit; a manual clock is not moved, so such a loop waits for posts and sources.
    void RunUntilQuit();
    void Quit() noexcept { quitRequested = true; }

    [[nodiscard]] const LoopClock& Clock() const noexcept { return *clock; }

private:
    struct Timer {
        uint32_t periodMs = 1;
        uint32_t dueMs = 0;
        std::shared_ptr<Task> tick;
    };
    struct Source {
        std::shared_ptr<Task> onReadable;
        std::function<bool()> hasBuffered;
    };

    /// What one dispatch step may still start: everything, or work up to a deadline of the loop's clock.
    struct Budget {
        const LoopClock* clock = nullptr;  // null: no bound
        uint32_t deadlineMs = 0;
        bool startedAny = false;
        bool cut = false;
        /// True when one more piece of work may start; false (and cut) once the deadline has come.
        bool Start();
        [[nodiscard]] bool Spent() const noexcept;
    };

    bool Dispatch(int timeoutMs, Budget budget);
    bool RunPosts(Budget& budget);
    bool RunDueTimers(Budget& budget);
    void ArmTimerFd();
    [[nodiscard]] bool AnySourceBuffered() const;

    std::shared_ptr<LoopClock> clock;
    const std::thread::id ownerThread = std::this_thread::get_id();
    int eventFd = -1;
    int timerFd = -1;
    // The tick the timer descriptor is set for, none while it is disarmed or drained: a loop pumped every few
    // milliseconds asks for the same tick again and again, which then takes no system call.
    std::optional<uint32_t> armedDueMs;
    bool quitRequested = false;
    TimerId nextTimerId = 1;
    // Where the step after a cut one begins: the kind of work (0 posts, 1 timers, 2 sources) and, among the
    // timers, the id to start from.
    int resumePhase = 0;
    TimerId resumeTimer = 0;
    const Budget* stepBudget = nullptr;  // the bounded step running, for IsPastDeadline
    std::map<TimerId, Timer> timers;
    std::map<int, Source> sources;

    mutable std::mutex postMutex;  // guards posts, which other threads append to
    std::deque<Task> posts;
};

}  // namespace Windowing
