/*
 * Exercises the lock from the holding thread and from a second one, first for re-entry, then for
 * mutual exclusion.
 */
#include "platform/kernel/critical_section.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

bool TryFromOtherThread(Kernel::CriticalSection& section) {
    bool taken = false;
    // Needs a thread of its own: on the holder's thread TryEnter would succeed by re-entry.
    std::thread other([&] {
        taken = section.TryEnter();
        if (taken) section.Leave();
    });
    other.join();
    return taken;
}

TEST(CriticalSection, IsReentrantAndHeldUntilLeftAsOftenAsEntered) {
    Kernel::CriticalSection section;
    section.Enter();
    ASSERT_TRUE(section.TryEnter());  // the holder enters again without blocking
    section.Leave();
    EXPECT_FALSE(TryFromOtherThread(section));  // still held once
    section.Leave();
    EXPECT_TRUE(TryFromOtherThread(section));
}

TEST(CriticalSection, SerialisesWritersOnTwoThreads) {
    Kernel::CriticalSection section;
    int counter = 0;
    const auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            section.Enter();
            // A plain int, so only the section keeps increments from being lost and the total at 2
            // * 10000.
            ++counter;
            section.Leave();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

}  // namespace
