#include "vnbase/util/thread.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace Util {

// One run's state, shared by the object and the run's thread: a run that Kill let go keeps writing here,
// never into the state of a later run.
struct Thread::RunState {
    std::atomic<State> state{State::Starting};
    std::atomic<bool> stopRequested{false};
};

// The number of runs whose thread may still call into the object. Shared, so that the last run's thread
// can signal the destructor and return without touching freed memory.
struct Thread::Bodies {
    std::mutex mutex;
    std::condition_variable none;
    int count = 0;

    void Add() {
        std::lock_guard guard(mutex);
        ++count;
    }
    void Remove() {
        {
            std::lock_guard guard(mutex);
            --count;
        }
        none.notify_all();
    }
    void WaitForNone() {
        std::unique_lock guard(mutex);
        none.wait(guard, [this] { return count == 0; });
    }
};

namespace {

thread_local const std::atomic<bool>* currentStopRequest = nullptr;

void ApplyPriorityClass(int32_t priorityClass) {
    using Priority = Thread::Priority;
    using Kernel::ThreadPriority;
    ThreadPriority priority = ThreadPriority::Normal;
    switch (static_cast<Priority>(priorityClass)) {
        case Priority::Idle:
            priority = ThreadPriority::Idle;
            break;
        case Priority::Lowest:
            priority = ThreadPriority::Lowest;
            break;
        case Priority::BelowNormal:
            priority = ThreadPriority::BelowNormal;
            break;
        case Priority::Normal:
            priority = ThreadPriority::Normal;
            break;
        case Priority::AboveNormal:
            priority = ThreadPriority::AboveNormal;
            break;
        case Priority::Highest:
            priority = ThreadPriority::Highest;
            break;
        case Priority::TimeCritical:
            priority = ThreadPriority::TimeCritical;
            break;
        case Priority::ProAudio:
            if (Kernel::JoinProAudioClass()) return;
            priority = ThreadPriority::TimeCritical;  // refused: the fallback of a missing scheduler service
            break;
    }
    // Priorities are best effort: a refused level leaves the thread as it was.
    Kernel::SetCurrentThreadPriority(priority);
}

}  // namespace

Thread::Thread(const String& name, int32_t priorityClass)
    : settings{name, priorityClass, false},
      lock(String("%1 critical section").Arg(name)),
      bodies(std::make_shared<Bodies>()) {}

Thread::~Thread() {
    EndAllRuns();
}

void Thread::EndAllRuns() {
    Atomic::ScopedLock guard(lock);
    if (current) {
        current->stopRequested = true;
        handle.Wait();
        ReleaseRun();
    }
    bodies->WaitForNone();  // runs that Kill let go still call into this object
}

bool Thread::Start() {
    Atomic::ScopedLock guard(lock);
    if (current) {
        // A Finished run is let go at once; a Starting or Running one is waited for.
        if (current->state != State::Finished) handle.Wait();
        ReleaseRun();
    }
    auto run = std::make_shared<RunState>();
    bodies->Add();
    auto created = Kernel::ThreadHandle::Create([this, run, bodies = bodies] {
        ThreadMain(*run);
        bodies->Remove();
    });
    if (!created) {
        bodies->Remove();
        return false;  // nothing runs: the object stays Idle
    }
    current = std::move(run);
    handle = std::move(*created);
    return true;
}

void Thread::ThreadMain(RunState& run) {
    ApplyPriorityClass(settings.priorityClass);
    if (!settings.name.IsEmpty()) SetDebuggerName();
    currentStopRequest = &run.stopRequested;
    run.state = State::Running;
    try {
        Run();
    } catch (...) {  // a body that throws has ended; its owner still sees the run finish
    }
    OnFinished();
    currentStopRequest = nullptr;
    run.state = State::Finished;
}

bool Thread::Wait(std::optional<unsigned> timeoutMs) {
    Atomic::ScopedLock guard(lock);
    if (!current) return true;
    if (current->state != State::Finished && handle.Wait(timeoutMs) == Kernel::WaitResult::TimedOut)
        return false;
    ReleaseRun();
    return true;
}

bool Thread::IsRunning() {
    Atomic::ScopedLock guard(lock);
    if (!current) return false;
    if (current->state == State::Finished) {
        ReleaseRun();
        return false;
    }
    return true;
}

void Thread::Kill() {
    Atomic::ScopedLock guard(lock);
    if (!current) return;
    current->stopRequested = true;
    ReleaseRun();
}

bool Thread::StopRequested() noexcept {
    return currentStopRequest != nullptr && currentStopRequest->load();
}

void Thread::SetDebuggerName(std::optional<uint32_t> threadId) const {
    Kernel::SetThreadName(settings.name.Utf8(), threadId);
}

Thread::State Thread::GetState() const {
    Atomic::ScopedLock guard(lock);
    return current ? current->state.load() : State::Idle;
}

void Thread::ReleaseRun() {
    handle.Close();
    current.reset();
}

FunctionThread::FunctionThread(const String& name, int32_t priorityClass, std::function<void()> function)
    : Thread(name, priorityClass), function(std::move(function)) {}

FunctionThread::~FunctionThread() {
    EndAllRuns();
}

void FunctionThread::Run() {
    function();
}

}  // namespace Util
