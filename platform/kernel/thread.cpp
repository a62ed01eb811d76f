#include "platform/kernel/thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <new>
#include <utility>

namespace Kernel {

namespace {

// Nice values for the Win32 levels -15, -2, -1, 0, 1, 2 and 15. Each nice step weighs about 1.25 times the
// next, so these keep the levels' order and put idle work truly in the background.
int NiceOf(ThreadPriority priority) {
    switch (priority) {
        case ThreadPriority::Idle:
            return 19;
        case ThreadPriority::Lowest:
            return 10;
        case ThreadPriority::BelowNormal:
            return 5;
        case ThreadPriority::Normal:
            return 0;
        case ThreadPriority::AboveNormal:
            return -5;
        case ThreadPriority::Highest:
            return -10;
        case ThreadPriority::TimeCritical:
            return -20;
    }
    return 0;
}

// Above the kernel's threaded interrupt handlers (FIFO 50), below its watchdog and migration threads (99).
constexpr int kProAudioFifoPriority = 70;

// Linux keeps 15 bytes of a thread name plus the terminating NUL.
constexpr size_t kMaxThreadNameBytes = 15;

std::string CutThreadName(std::string_view name) {
    if (name.size() <= kMaxThreadNameBytes) return std::string(name);
    size_t end = kMaxThreadNameBytes;
    // Step back over UTF-8 continuation bytes so that the cut falls before a whole character.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return std::string(name.substr(0, end));
}

std::atomic<int> simulatedCreationFailures{0};

std::string CommPath(uint32_t threadId) {
    return "/proc/self/task/" + std::to_string(threadId) + "/comm";
}

}  // namespace

bool SetCurrentThreadPriority(ThreadPriority priority) noexcept {
    int policy = SCHED_OTHER;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy != SCHED_OTHER) {
        // A thread started from a real-time one inherits its class; the levels only mean something in the
        // time-sharing class. Leaving real-time scheduling needs no privilege.
        param.sched_priority = 0;
        if (pthread_setschedparam(pthread_self(), SCHED_OTHER, &param) != 0) return false;
    }
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), NiceOf(priority)) == 0;
}

bool JoinProAudioClass() noexcept {
    sched_param param{};
    param.sched_priority = std::min(kProAudioFifoPriority, sched_get_priority_max(SCHED_FIFO));
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

uint32_t CurrentThreadId() noexcept {
    return static_cast<uint32_t>(gettid());
}

bool SetThreadName(std::string_view name, std::optional<uint32_t> threadId) noexcept {
    try {
        const std::string cut = CutThreadName(name);
        if (!threadId || *threadId == CurrentThreadId())
            return pthread_setname_np(pthread_self(), cut.c_str()) == 0;
        std::ofstream comm(CommPath(*threadId));
        comm << cut;
        comm.flush();
        return static_cast<bool>(comm);
    } catch (...) {  // only allocation can throw here; a name is not worth an exception
        return false;
    }
}

std::string GetThreadName(std::optional<uint32_t> threadId) {
    std::ifstream comm(CommPath(threadId.value_or(CurrentThreadId())));
    std::string name;
    std::getline(comm, name);
    return name;
}

// Shared by the handle and the thread, so that a closed handle leaves the thread nothing freed to touch.
struct ThreadHandle::Completion {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

std::expected<ThreadHandle, int> ThreadHandle::Create(Body body) noexcept {
    // What the new thread owns: its body and its share of the completion.
    struct StartBlock {
        Body body;
        std::shared_ptr<Completion> completion;
    };
    for (int left = simulatedCreationFailures.load(); left > 0;) {
        if (simulatedCreationFailures.compare_exchange_weak(left, left - 1)) return std::unexpected(EAGAIN);
    }
    try {
        ThreadHandle handle;
        handle.completion = std::make_shared<Completion>();
        auto start = std::make_unique<StartBlock>(StartBlock{std::move(body), handle.completion});
        const auto routine = [](void* argument) -> void* {
            std::unique_ptr<StartBlock> own(static_cast<StartBlock*>(argument));
            try {
                own->body();
            } catch (...) {  // a thread body has nobody to report to; the thread just ends
            }
            Completion& completion = *own->completion;
            {
                std::lock_guard lock(completion.mutex);
                completion.done = true;
            }
            completion.ended.notify_all();
            return nullptr;
        };
        const int error = pthread_create(&handle.thread, nullptr, routine, start.get());
        if (error != 0) return std::unexpected(error);
        start.release();  // the thread owns it now
        return handle;
    } catch (const std::bad_alloc&) {
        return std::unexpected(ENOMEM);
    }
}

ThreadHandle::ThreadHandle(ThreadHandle&& other) noexcept
    : completion(std::move(other.completion)), thread(other.thread), joined(other.joined) {}

ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
    if (this != &other) {
        Close();
        completion = std::move(other.completion);
        thread = other.thread;
        joined = other.joined;
    }
    return *this;
}

WaitResult ThreadHandle::Wait(std::optional<uint32_t> timeoutMs) {
    if (!completion) return WaitResult::Failed;
    if (joined) return WaitResult::Ended;
    {
        std::unique_lock lock(completion->mutex);
        const auto isDone = [this] { return completion->done; };
        if (!timeoutMs) {
            completion->ended.wait(lock, isDone);
        } else if (!completion->ended.wait_for(lock, std::chrono::milliseconds(*timeoutMs), isDone)) {
            return WaitResult::TimedOut;
        }
    }
    // The body has returned; the join only waits for the last few instructions of the thread.
    pthread_join(thread, nullptr);
    joined = true;
    return WaitResult::Ended;
}

void SimulateThreadCreationFailures(int count) noexcept {
    simulatedCreationFailures.store(count);
}

void ThreadHandle::Close() noexcept {
    if (!completion) return;
    if (!joined) pthread_detach(thread);
    completion.reset();
    joined = false;
}

}  // namespace Kernel
