#pragma once

// Re-entrant lock standing in for a Win32 critical section: the thread that holds it may enter it again and
// must leave it as often as it entered. Any thread may use it; it never spins before blocking.

#include <mutex>

namespace Kernel {

class CriticalSection {
public:
    CriticalSection() = default;
    // A lock has one identity: copying or moving it would split the holders.
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    /// Blocks until the calling thread holds the section (at once when it already holds it).
    void Enter() { mutex.lock(); }
    /// Takes the section without waiting; false when another thread holds it.
    [[nodiscard]] bool TryEnter() { return mutex.try_lock(); }
    /// Leaves one level of entry. Only the holding thread may call it.
    void Leave() { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
};

}  // namespace Kernel
