#include "ui/native/host/simple_timer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"
#include "platform/windowing/run_loop.h"

namespace UI {

// Shared by the timer, the loop's timer and posts (through weak references) and the timer thread (which
// is joined before the state can go). The callback lives here, not in the timer, so that a tick in
// progress keeps it alive when the timer is destroyed under it.
struct SimpleTimer::SharedState {
    std::function<void()> callback;
    std::shared_ptr<CanvasUICodeToken> owner;
    bool nonBlocking = false;
    int mode = kLoopMode;
    uint32_t periodMs = 0;
    uint32_t heartbeatLimitMs = kDefaultHeartbeatLimitMs;
    Windowing::RunLoop* loop = nullptr;

    // Read by the timer thread, written by the loop's thread (and stop requested by a destroying thread).
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> tickPending{false};
    std::atomic<bool> heartbeatSeen{false};
    std::atomic<uint32_t> lastHeartbeatMs{0};

    // The loop's thread only.
    Windowing::RunLoop::TimerId loopTimer = 0;
    bool released = false;

    // The timer thread and how it is told to stop. A destroying thread that could not take the owner's lock
    // may stop it while a tick on the loop's thread does: stopMutex makes the two one after the other.
    Kernel::ThreadHandle thread;
    std::mutex stopMutex;
    std::mutex threadMutex;
    std::condition_variable threadWake;
    bool threadStop = false;

    ~SharedState() { StopThread(); }

    void StopThread() {
        std::lock_guard stopping(stopMutex);
        {
            std::lock_guard lock(threadMutex);
            threadStop = true;
        }
        threadWake.notify_all();
        if (thread.IsValid()) thread.Wait();
        thread.Close();
    }

    /// The loop's thread: no further tick, heartbeat or post reaches the callback.
    void Release() {
        if (released) return;
        released = true;
        StopThread();
        if (loopTimer != 0) loop->RemoveTimer(loopTimer);
        loopTimer = 0;
    }
};

namespace {

using State = SimpleTimer::SharedState;

/// The owner's lock for one tick or one stop, entered blocking or by trying.
class OwnerLock {
public:
    OwnerLock(const std::shared_ptr<CanvasUICodeToken>& owner, bool tryOnly)
        : lock(owner ? owner->GetLock() : nullptr) {
        if (lock) held = tryOnly ? lock->Section().TryEnter() : (lock->Section().Enter(), true);
    }
    ~OwnerLock() {
        if (held) lock->Section().Leave();
    }
    OwnerLock(const OwnerLock&) = delete;
    OwnerLock& operator=(const OwnerLock&) = delete;

    /// True without a lock at all.
    [[nodiscard]] bool Obtained() const noexcept { return !lock || held; }

private:
    Atomic::CriticalSection* lock;
    bool held = false;
};

/// One tick on the loop's thread; true when the timer had been stopped (the state is released).
bool Fire(const std::shared_ptr<State>& state) {
    if (!state || state->released) return false;
    {
        // A waiting tick opens its scope before it takes the lock, so that an owner which tells someone that
        // GUI code begins (and ends) does so outside its lock, as its own scopes do. A trying tick takes the
        // lock first: a busy owner drops the tick without being told anything.
        std::optional<CanvasUICodeScope> scope;
        if (!state->nonBlocking) scope.emplace(state->owner);
        OwnerLock lock(state->owner, state->nonBlocking);
        if (!lock.Obtained()) {
            state->tickPending = false;  // dropped; the next period may post again
            return false;
        }
        if (!scope) scope.emplace(state->owner);
        if (!state->stopRequested) {
            // A copy of the state pointer (the caller's) keeps the callback alive should it destroy the
            // timer; released tells what happened then.
            state->callback();
            if (state->released) return false;
            state->tickPending = false;
        }
    }
    if (!state->stopRequested) return false;
    state->Release();
    return true;
}

}  // namespace

SimpleTimer::SimpleTimer(std::function<void()>&& callback, uint32_t periodMs, bool nonBlocking,
                         const std::shared_ptr<CanvasUICodeToken>& owner, int mode,
                         const std::optional<uint32_t>& heartbeatLimitMs)
    : state(std::make_shared<SharedState>()), owner(owner), creatingThread(Kernel::CurrentThreadId()) {
    state->callback = std::move(callback);
    callback = nullptr;
    state->owner = owner;
    state->nonBlocking = nonBlocking;
    state->mode = mode;
    state->periodMs = periodMs;
    state->heartbeatLimitMs = heartbeatLimitMs.value_or(kDefaultHeartbeatLimitMs);
    state->loop = Windowing::RunLoop::ForCurrentThread();
    if (!state->loop) return;

    const std::weak_ptr<SharedState> weak = state;
    Windowing::RunLoop* loop = state->loop;
    state->loopTimer = loop->AddTimer(periodMs, [weak, loop] {
        const auto s = weak.lock();
        if (!s) return;
        if (s->mode == kQueueMode) {
            s->lastHeartbeatMs = loop->Clock().NowMs();
            s->heartbeatSeen = true;
            return;
        }
        Fire(s);
    });

    if (mode == kQueueMode) {
        // The thread holds the state by address only: it is joined before the state can go, so it never
        // ends up freeing it.
        auto thread = Kernel::ThreadHandle::Create([raw = state.get(), weak] {
            Kernel::SetThreadName("VnSimpleTimer");
            std::unique_lock lock(raw->threadMutex);
            const auto period = std::chrono::milliseconds(std::max<uint32_t>(raw->periodMs, 1));
            while (!raw->threadWake.wait_for(lock, period, [raw] { return raw->threadStop; })) {
                // No tick before the loop has shown that it runs, none behind a loop whose heartbeat is
                // older than the limit, and at most one waiting in the loop.
                if (!raw->heartbeatSeen.load()) continue;
                const uint32_t now = raw->loop->Clock().NowMs();
                if (Kernel::TicksElapsed(raw->lastHeartbeatMs, now) > raw->heartbeatLimitMs) continue;
                if (raw->tickPending.exchange(true)) continue;
                raw->loop->Post([weak] { Fire(weak.lock()); });
            }
        });
        if (!thread) {
            state->Release();
            return;
        }
        state->thread = std::move(*thread);
    }
    started = true;
}

SimpleTimer::~SimpleTimer() {
    if (Kernel::CurrentThreadId() == creatingThread || !started) {
        state->Release();
    } else {
        {
            OwnerLock lock(state->owner, state->nonBlocking);
            if (lock.Obtained()) {
                CanvasUICodeScope scope(state->owner);
                state->stopRequested = true;
            } else {
                state->stopRequested = true;
            }
            // The thread goes before anything else, so nothing posts for a timer that is going.
            state->StopThread();
        }
        // Nothing more to wait for: the thread is joined, and a tick on the loop's thread now sees the stop
        // and calls back no more. The rest goes with the posted release.
        state->loop->Post([s = state] { s->Release(); });
    }
    state.reset();
    owner.reset();
}

}  // namespace UI
