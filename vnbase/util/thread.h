#pragma once

// The program's own thread objects: a name, a priority class and a virtual body, started, waited for and
// polled from any thread. Start, Wait, IsRunning, Kill and destruction serialise on the object's own lock
// "%1 critical section"; the new thread itself takes no lock and writes its run's state atomically.
//
// No thread is ever terminated. Kill and destruction ask the run to stop (the body sees StopRequested) and
// the body has to return by itself. Kill lets go of the run at once, so the object can start again while the
// old body winds down; the destructor waits until no body of this object runs any more. A body must not call
// Start, Wait, IsRunning or Kill of its own object: they would wait for itself.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/kernel/thread.h"
#include "vnbase/util/critical_section.h"
#include "vnbase/util/string.h"

namespace Util {

class Thread {
public:
    /// Priority classes, the value a thread object is constructed with. Any other value means Normal.
    enum class Priority : int32_t {
        Idle = 0,
        Lowest = 1,
        BelowNormal = 2,
        Normal = 3,
        AboveNormal = 4,
        Highest = 5,
        TimeCritical = 6,
        ProAudio = 7,  // real-time audio scheduling; TimeCritical when the system refuses it
    };

    enum class State : int32_t {
        Idle = 0,      // no system thread is held
        Starting = 1,  // the system thread exists, the body has not begun
        Running = 2,   // the body runs
        Finished = 3,  // the body and OnFinished have returned; the system thread is still held
    };

    struct Settings {
        String name;
        int32_t priorityClass = static_cast<int32_t>(Priority::Normal);
        bool initialiseCom = false;  // kept for the settings' shape; Linux has no COM to initialise
    };

    Thread(const String& name, int32_t priorityClass = static_cast<int32_t>(Priority::Normal));
    virtual ~Thread();
    // The object is the identity of its runs: a copy would share none of their state.
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Starts a new run of the body on a new system thread. A run still Starting or Running is waited for
    /// first (this blocks the caller). False when the system could not create the thread; the object is
    /// Idle then.
    bool Start();

    /// Waits for the current run to end, at most `timeoutMs` milliseconds (forever without), holding the
    /// object's lock meanwhile. True, and the object Idle, when it has ended or there is none; false on
    /// time-out, with the run and the state unchanged.
    bool Wait(std::optional<unsigned> timeoutMs = {});

    /// True while a run is Starting or Running. A Finished run is let go here and the object becomes Idle.
    bool IsRunning();

    /// Asks the current run to stop and lets go of it; the object is Idle at once. The body runs on until it
    /// returns (it should watch StopRequested); nothing is terminated.
    void Kill();

    /// True on the thread of a run that Kill or the destructor asked to stop. The body polls it.
    [[nodiscard]] static bool StopRequested() noexcept;

    /// Names a thread for debuggers: the thread of `threadId`, or the calling thread. Linux keeps 15 bytes.
    void SetDebuggerName(std::optional<uint32_t> threadId = {}) const;

    [[nodiscard]] const Settings& GetSettings() const noexcept { return settings; }
    /// The current run's state, Idle when there is none. Takes the lock, so it waits while Wait blocks.
    [[nodiscard]] State GetState() const;

protected:
    /// Called on the run's thread after the body has returned.
    virtual void OnFinished() {}
    /// The body, on the run's own thread.
    virtual void Run() = 0;

    /// Asks every run to stop and waits until no body of this object runs. A subclass whose body uses its
    /// own members calls it first in its destructor, before those members go.
    void EndAllRuns();

private:
    struct RunState;
    struct Bodies;

    void ThreadMain(RunState& run);
    void ReleaseRun();  // lock held

    Settings settings;
    mutable Atomic::CriticalSection lock;
    std::shared_ptr<RunState> current;  // null while Idle
    Kernel::ThreadHandle handle;
    std::shared_ptr<Bodies> bodies;
};

/// A thread whose body is a stored function, set at construction.
class FunctionThread : public Thread {
public:
    FunctionThread(const String& name, int32_t priorityClass, std::function<void()> function);
    ~FunctionThread() override;

protected:
    void Run() override;

private:
    std::function<void()> function;
};

}  // namespace Util
