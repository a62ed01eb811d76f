#pragma once

// Waiting for another thread or process in a test. A loaded CI machine (load 10 to 30, sanitizers on) can
// hold a thread back for seconds, so a wait gives up only after a bound far beyond any ordinary delay, and
// the test then asserts the outcome, never the time it took. Test-only.

#include <chrono>
#include <thread>

namespace Testing {

/// Long enough for any real event on a loaded machine; a test that reaches it has found a hang.
inline constexpr std::chrono::seconds kGenerousWait{60};
/// The same bound for calls that take milliseconds (a frame capture's wait, a poll).
inline constexpr int kGenerousWaitMs = static_cast<int>(std::chrono::milliseconds(kGenerousWait).count());

/// Polls `done` until it gives true or `bound` has passed; returns its last answer.
template <typename Predicate>
[[nodiscard]] bool WaitUntil(Predicate&& done, std::chrono::milliseconds bound = kGenerousWait) {
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace Testing
