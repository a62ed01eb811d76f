#pragma once

// A named re-entrant lock and the scope guard that every user of one takes it with. The name only identifies
// the lock (owners name theirs "%1 Critical Section" or "%1 critical section" after themselves); it is never
// shown. Any thread may enter; the holder may enter again and leaves as often as it entered.

#include <mutex>

#include "platform/kernel/critical_section.h"
#include "vnbase/util/string.h"

namespace Atomic {

class CriticalSection {
public:
    explicit CriticalSection(const String& name) : name(name) {}
    /// Names a section a lower layer owns, which outlives this one.
    CriticalSection(const String& name, Kernel::CriticalSection& shared) : name(name), section(&shared) {}
    // Holders keep the lock's address: a copy would be a second, unrelated lock.
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    [[nodiscard]] const String& Name() const noexcept { return name; }

    /// The section itself, which owners enter and leave directly (or through ScopedLock).
    [[nodiscard]] Kernel::CriticalSection& Section() noexcept { return *section; }

private:
    String name;
    Kernel::CriticalSection own;
    Kernel::CriticalSection* section = &own;
};

/// Holds a critical section for one scope. It leaves the section on scope exit only when it holds it, so one
/// guard serves a blocking entry, a try-entry and an entry made before it.
class ScopedLock {
public:
    /// Enters, waiting as long as it takes.
    explicit ScopedLock(CriticalSection& lock) : section(lock.Section()), locked(true) { section.Enter(); }
    /// Tries to enter without waiting; IsLocked tells whether it did.
    ScopedLock(CriticalSection& lock, std::try_to_lock_t)
        : section(lock.Section()), locked(section.TryEnter()) {}
    /// Takes over an entry the caller has already made.
    ScopedLock(CriticalSection& lock, std::adopt_lock_t) : section(lock.Section()), locked(true) {}
    ~ScopedLock() {
        if (locked) section.Leave();
    }
    // One entry, one leave: a copy would leave twice.
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    [[nodiscard]] bool IsLocked() const noexcept { return locked; }

private:
    Kernel::CriticalSection& section;
    bool locked;
};

}  // namespace Atomic
