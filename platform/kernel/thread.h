#pragma once

// Threads standing in for the Win32 thread calls: system threads as pthreads with a handle that can wait with
// a time-out, priorities, the "Pro Audio" real-time class, and thread names for debuggers. No thread is ever
// terminated from outside: a body that should stop has to notice it and return.

#include <pthread.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Kernel {

/// The priority levels of a thread within its process, lowest first.
enum class ThreadPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };

/// Moves the calling thread to normal time-sharing scheduling at the nice value of `priority`. Best effort:
/// false when the system refuses (raising priority needs CAP_SYS_NICE or a nice limit), and the thread keeps
/// running as it was.
bool SetCurrentThreadPriority(ThreadPriority priority) noexcept;

/// Asks real-time FIFO scheduling for the calling thread, the Linux form of registering it as a "Pro Audio"
/// task. False when the system refuses (no privilege, no real-time budget); the scheduling is then unchanged.
/// The registration ends with the thread.
[[nodiscard]] bool JoinProAudioClass() noexcept;

/// The kernel's id of the calling thread (as in /proc/self/task).
[[nodiscard]] uint32_t CurrentThreadId() noexcept;

/// Names a thread for debuggers and tools (gdb, top, /proc). Linux keeps 15 bytes: a longer name is cut
/// there, never inside a UTF-8 character. Without an id it names the calling thread; an id names another
/// thread of this process. False when the thread does not exist.
bool SetThreadName(std::string_view name, std::optional<uint32_t> threadId = {}) noexcept;

/// The name a thread carries (the process name until one is set); empty when the thread does not exist.
[[nodiscard]] std::string GetThreadName(std::optional<uint32_t> threadId = {});

enum class WaitResult {
    Ended,     // the thread has returned
    TimedOut,  // the time-out passed first; the thread runs on
    Failed,    // the handle holds no thread
};

/// Owns one system thread. Closing the handle (or destroying it) lets the thread run on to its end, after
/// which it frees its own resources; everything the thread touches after that is its own.
class ThreadHandle {
public:
    using Body = std::function<void()>;

    /// Starts a new thread running `body` at once, with the default stack size and the calling thread's
    /// scheduling. An exception leaving `body` ends the thread, not the process. The errno value on failure.
    [[nodiscard]] static std::expected<ThreadHandle, int> Create(Body body) noexcept;

    ThreadHandle() = default;
    ThreadHandle(ThreadHandle&& other) noexcept;
    ThreadHandle& operator=(ThreadHandle&& other) noexcept;
    ~ThreadHandle() { Close(); }

    [[nodiscard]] bool IsValid() const noexcept { return completion != nullptr; }

    /// Waits for the thread's end, at most `timeoutMs` milliseconds (forever without). Once it has ended,
    /// every later wait answers Ended at once. Any thread may wait, one at a time.
    WaitResult Wait(std::optional<uint32_t> timeoutMs = {});

    /// Lets go of the thread without waiting; the handle is empty afterwards.
    void Close() noexcept;

private:
    struct Completion;

    std::shared_ptr<Completion> completion;
    pthread_t thread{};
    bool joined = false;
};

/// Makes the next `count` thread creations of this process fail with EAGAIN, as when the system is out of
/// threads. For tests of the callers' failure paths.
void SimulateThreadCreationFailures(int count) noexcept;

}  // namespace Kernel
