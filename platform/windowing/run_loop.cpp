#include "platform/windowing/run_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>

#include "platform/kernel/clock.h"

namespace Windowing {

namespace {

thread_local RunLoop* currentLoop = nullptr;

// A timer is due once now has reached its due tick; the signed difference is wrap-safe.
bool IsDue(uint32_t dueMs, uint32_t nowMs) noexcept {
    return static_cast<int32_t>(nowMs - dueMs) >= 0;
}

void Drain(int fd) noexcept {
    uint64_t count = 0;
    while (read(fd, &count, sizeof count) == sizeof count) {
    }
}

}  // namespace

uint32_t SystemClock::NowMs() const noexcept {
    return Kernel::GetTickCount();
}

RunLoop::RunLoop(std::shared_ptr<LoopClock> clock)
    : clock(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      eventFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      timerFd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
    if (eventFd < 0 || timerFd < 0) {
        if (eventFd >= 0) close(eventFd);
        if (timerFd >= 0) close(timerFd);
        throw std::runtime_error("the run loop's descriptors cannot be made");
    }
    if (!currentLoop) currentLoop = this;
}

RunLoop::~RunLoop() {
    if (currentLoop == this) currentLoop = nullptr;
    close(eventFd);
    close(timerFd);
}

RunLoop* RunLoop::ForCurrentThread() noexcept {
    return currentLoop;
}

void RunLoop::Post(Task task) {
    {
        std::lock_guard lock(postMutex);
        posts.push_back(std::move(task));
    }
    const uint64_t one = 1;
    // A full counter (never in practice) still leaves the descriptor readable, which is all a wake needs.
    [[maybe_unused]] const auto written = write(eventFd, &one, sizeof one);
}

std::size_t RunLoop::PendingPostCount() const {
    std::lock_guard lock(postMutex);
    return posts.size();
}

RunLoop::TimerId RunLoop::AddTimer(uint32_t periodMs, Task tick) {
    const uint32_t period = std::max<uint32_t>(periodMs, 1);
    const TimerId id = nextTimerId++;
    timers.emplace(id, Timer{period, clock->NowMs() + period, std::make_shared<Task>(std::move(tick))});
    ArmTimerFd();
    return id;
}

void RunLoop::RemoveTimer(TimerId id) {
    timers.erase(id);
    ArmTimerFd();
}

void RunLoop::AddSource(int fd, Task onReadable, std::function<bool()> hasBuffered) {
    sources[fd] = Source{std::make_shared<Task>(std::move(onReadable)), std::move(hasBuffered)};
}

void RunLoop::RemoveSource(int fd) {
    sources.erase(fd);
}

std::vector<int> RunLoop::Descriptors() const {
    std::vector<int> fds{eventFd, timerFd};
    for (const auto& [fd, source] : sources)
        fds.push_back(fd);
    return fds;
}

int RunLoop::NextTimeoutMs() const {
    if (AnySourceBuffered()) return 0;
    if (timers.empty()) return -1;
    const uint32_t now = clock->NowMs();
    int best = INT_MAX;
    for (const auto& [id, timer] : timers) {
        best = IsDue(timer.dueMs, now) ? 0 : std::min<int>(best, static_cast<int>(timer.dueMs - now));
    }
    return best;
}

bool RunLoop::DispatchOnce(int timeoutMs) {
    int wait = timeoutMs;
    if (!clock->IsManual()) {
        const int timerWait = NextTimeoutMs();
        if (timerWait >= 0 && (wait < 0 || timerWait < wait)) wait = timerWait;
    } else if (AnySourceBuffered()) {
        wait = 0;
    }
    std::vector<pollfd> fds;
    for (const int fd : Descriptors())
        fds.push_back({fd, POLLIN, 0});
    while (poll(fds.data(), fds.size(), wait) < 0 && errno == EINTR) {
    }

    bool ran = false;
    if (fds[0].revents & POLLIN) Drain(eventFd);
    if (fds[1].revents & POLLIN) Drain(timerFd);
    ran |= RunPosts();
    ran |= RunDueTimers();
    for (std::size_t i = 2; i < fds.size(); ++i) {
        const auto found = sources.find(fds[i].fd);
        if (found == sources.end()) continue;  // removed by an earlier handler of this step
        const bool buffered = found->second.hasBuffered && found->second.hasBuffered();
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0 && !buffered) continue;
        const auto handler = found->second.onReadable;  // keeps the handler alive if it removes itself
        (*handler)();
        ran = true;
    }
    ArmTimerFd();
    return ran;
}

void RunLoop::RunUntilQuit() {
    quitRequested = false;
    while (!quitRequested)
        DispatchOnce(-1);
}

bool RunLoop::RunPosts() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(postMutex);
        batch.swap(posts);
    }
    for (auto& task : batch)
        task();
    return !batch.empty();
}

bool RunLoop::RunDueTimers() {
    const uint32_t now = clock->NowMs();
    std::vector<TimerId> due;
    for (auto& [id, timer] : timers) {
        if (!IsDue(timer.dueMs, now)) continue;
        // Missed periods fold into this one tick; the next is due on the timer's own grid after now.
        const uint32_t late = now - timer.dueMs;
        timer.dueMs += timer.periodMs * (late / timer.periodMs + 1);
        due.push_back(id);
    }
    for (const TimerId id : due) {
        const auto found = timers.find(id);
        if (found == timers.end()) continue;  // removed by an earlier tick of this step
        const auto tick = found->second.tick;
        (*tick)();
    }
    return !due.empty();
}

void RunLoop::ArmTimerFd() {
    itimerspec spec{};
    if (!clock->IsManual()) {
        const int wait = timers.empty() ? -1 : NextTimeoutMs();
        if (wait >= 0) {
            // An all-zero value disarms, so a due timer is armed for the smallest interval instead.
            const long ns = wait == 0 ? 1 : static_cast<long>(wait) * 1'000'000;
            spec.it_value = {ns / 1'000'000'000, ns % 1'000'000'000};
        }
    }
    timerfd_settime(timerFd, 0, &spec, nullptr);
}

bool RunLoop::AnySourceBuffered() const {
    return std::ranges::any_of(
        sources, [](const auto& entry) { return entry.second.hasBuffered && entry.second.hasBuffered(); });
}

}  // namespace Windowing
