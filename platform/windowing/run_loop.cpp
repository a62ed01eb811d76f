#include "platform/windowing/run_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <utility>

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

bool RunLoop::Budget::Start() {
    if (cut) return false;
    if (startedAny && Spent()) {
        cut = true;
        return false;
    }
    startedAny = true;
    return true;
}

bool RunLoop::Budget::Spent() const noexcept {
    return clock != nullptr && IsDue(deadlineMs, clock->NowMs());
}

bool RunLoop::DispatchOnce(int timeoutMs) {
    return Dispatch(timeoutMs, Budget{});
}

bool RunLoop::DispatchOnceUntil(uint32_t deadlineMs, const LoopClock* deadlineClock) {
    return Dispatch(0, Budget{deadlineClock != nullptr ? deadlineClock : clock.get(), deadlineMs});
}

bool RunLoop::IsPastDeadline() const noexcept {
    return stepBudget != nullptr && stepBudget->Spent();
}

bool RunLoop::Dispatch(int timeoutMs, Budget budget) {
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

    if (fds[0].revents & POLLIN) Drain(eventFd);
    if (fds[1].revents & POLLIN) {
        Drain(timerFd);
        armedDueMs.reset();
    }
    const auto runSources = [&] {
        bool ran = false;
        for (std::size_t i = 2; i < fds.size(); ++i) {
            const auto found = sources.find(fds[i].fd);
            if (found == sources.end()) continue;  // removed by an earlier handler of this step
            const bool buffered = found->second.hasBuffered && found->second.hasBuffered();
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0 && !buffered) continue;
            if (!budget.Start()) break;
            const auto handler = found->second.onReadable;  // keeps the handler alive if it removes itself
            (*handler)();
            ran = true;
        }
        return ran;
    };
    bool ran = false;
    // A handler may dispatch the loop itself: the outer step's budget comes back when it returns.
    const Budget* const outerBudget = std::exchange(stepBudget, &budget);
    const int first = std::exchange(resumePhase, 0);
    for (int step = 0; step < 3 && !budget.cut; ++step) {
        const int phase = (first + step) % 3;
        const bool phaseRan = phase == 0 ? RunPosts(budget) : phase == 1 ? RunDueTimers(budget) : runSources();
        ran |= phaseRan;
        // Cut: the next step begins after this kind of work, or with it when none of it got its turn.
        if (budget.cut) resumePhase = phaseRan ? (phase + 1) % 3 : phase;
    }
    stepBudget = outerBudget;
    ArmTimerFd();
    return ran;
}

void RunLoop::RunUntilQuit() {
    quitRequested = false;
    while (!quitRequested)
        DispatchOnce(-1);
}

bool RunLoop::RunPosts(Budget& budget) {
    std::deque<Task> batch;
    {
        std::lock_guard lock(postMutex);
        batch.swap(posts);
    }
    std::size_t done = 0;
    for (; done < batch.size() && budget.Start(); ++done)
        batch[done]();
    if (done < batch.size()) {
        // Not reached: back to the front, in their order, and the descriptor readable again.
        {
            std::lock_guard lock(postMutex);
            posts.insert(posts.begin(), std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(done)),
                         std::make_move_iterator(batch.end()));
        }
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(eventFd, &one, sizeof one);
    }
    return done > 0;
}

bool RunLoop::RunDueTimers(Budget& budget) {
    const uint32_t now = clock->NowMs();
    struct Due {
        TimerId id;
        uint32_t wasDueMs;
        uint32_t nowDueMs;
    };
    std::vector<Due> due;
    const auto collect = [&](auto begin, auto end) {
        for (auto it = begin; it != end; ++it) {
            Timer& timer = it->second;
            if (!IsDue(timer.dueMs, now)) continue;
            // Missed periods fold into this one tick; the next is due on the timer's own grid after now. Moved
            // on before any tick runs, so that a tick that dispatches the loop itself runs none of them twice.
            const uint32_t late = now - timer.dueMs;
            const uint32_t was = timer.dueMs;
            timer.dueMs += timer.periodMs * (late / timer.periodMs + 1);
            due.push_back({it->first, was, timer.dueMs});
        }
    };
    // From the first timer a cut step did not reach, round to the ones before it.
    const auto from = timers.lower_bound(std::exchange(resumeTimer, 0));
    collect(from, timers.end());
    collect(timers.begin(), from);

    bool ran = false;
    std::size_t next = 0;
    for (; next < due.size(); ++next) {
        const auto found = timers.find(due[next].id);
        if (found == timers.end()) continue;  // removed by an earlier tick of this step
        if (!budget.Start()) break;
        const auto tick = found->second.tick;
        (*tick)();
        ran = true;
    }
    if (next < due.size()) {
        // Not reached: due again as they were, and the next step starts with them.
        resumeTimer = due[next].id;
        for (std::size_t i = next; i < due.size(); ++i) {
            const auto found = timers.find(due[i].id);
            if (found != timers.end() && found->second.dueMs == due[i].nowDueMs)
                found->second.dueMs = due[i].wasDueMs;
        }
    }
    return ran;
}

void RunLoop::ArmTimerFd() {
    itimerspec spec{};
    std::optional<uint32_t> due;
    if (!clock->IsManual()) {
        const int wait = timers.empty() ? -1 : NextTimeoutMs();
        if (wait >= 0) {
            // An all-zero value disarms, so a due timer is armed for the smallest interval instead.
            const long ns = wait == 0 ? 1 : static_cast<long>(wait) * 1'000'000;
            spec.it_value = {ns / 1'000'000'000, ns % 1'000'000'000};
            due = clock->NowMs() + static_cast<uint32_t>(wait);
        }
    }
    // Set for that tick already, or disarmed already: the descriptor wakes the loop as it would.
    if (due == armedDueMs) return;
    timerfd_settime(timerFd, 0, &spec, nullptr);
    armedDueMs = due;
}

bool RunLoop::AnySourceBuffered() const {
    return std::ranges::any_of(
        sources, [](const auto& entry) { return entry.second.hasBuffered && entry.second.hasBuffered(); });
}

}  // namespace Windowing
