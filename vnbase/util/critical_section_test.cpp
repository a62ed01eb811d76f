/*
 * Checks that a guard gives back exactly the entry it made or adopted, by asking from a second
 * thread whether the lock is still held.
 */
#include "vnbase/util/critical_section.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Needs its own thread, because a try by the holder would succeed through re-entry.
bool HeldElsewhere(Atomic::CriticalSection& lock) {
    bool held = false;
    std::thread other([&] { held = !Atomic::ScopedLock(lock, std::try_to_lock).IsLocked(); });
    other.join();
    return held;
}

TEST(ScopedLock, LeavesOnlyWhatItEntered) {
    Atomic::CriticalSection lock(String("Owner Critical Section"));
    {
        Atomic::ScopedLock outer(lock);
        Atomic::ScopedLock nested(lock, std::try_to_lock);  // re-entry by the holder succeeds
        EXPECT_TRUE(nested.IsLocked());
        EXPECT_TRUE(HeldElsewhere(lock));
    }
    EXPECT_FALSE(HeldElsewhere(lock));

    lock.Section().Enter();
    { Atomic::ScopedLock adopted(lock, std::adopt_lock); }
    EXPECT_FALSE(HeldElsewhere(lock));  // the adopted entry was left
}

}  // namespace
