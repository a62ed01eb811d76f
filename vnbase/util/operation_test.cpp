/*
 * Checks that an operation carries its callable through moves, destroys it once and refuses one
 * that is too large. A probe with external counters makes runs and destructions visible after the
 * operation itself is gone.
 */
#include "vnbase/util/operation.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <new>

namespace {

using OperationChain::Operation;

// Counts the runs and the destructions of the live callable (moved-from copies do not count).
struct Probe {
    int* runs;
    int* destroyed;
    bool live = true;

    Probe(int* runs, int* destroyed) : runs(runs), destroyed(destroyed) {}
    // Marking the source dead leaves one live probe per chain of moves, however many moves
    // Operation makes.
    Probe(Probe&& other) noexcept : runs(other.runs), destroyed(other.destroyed) { other.live = false; }
    ~Probe() {
        if (live) ++*destroyed;
    }
    void operator()() const { ++*runs; }
};

TEST(Operation, MovingCarriesTheCallableAndEmptiesTheSource) {
    int runs = 0, destroyed = 0;
    {
        Operation first(Probe(&runs, &destroyed));
        Operation second(std::move(first));
        EXPECT_TRUE(first.IsEmpty());
        first();  // an empty operation does nothing
        Operation third;
        third = std::move(second);
        third();
        EXPECT_EQ(runs, 1);
        // Three moved-from probes are already gone (the temporary, first's and second's), and none
        // of them was counted.
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);  // exactly one live callable was destroyed, once
}

TEST(Operation, AssigningOverAFullOperationDestroysItsCallableUnrun) {
    int runs = 0, replacedDestroyed = 0, keptDestroyed = 0;
    Operation target(Probe(&runs, &replacedDestroyed));
    // The old callable is destroyed before the new one moves in; the temporary then dies holding
    // nothing, so keptDestroyed stays 0.
    target = Operation(Probe(&runs, &keptDestroyed));
    EXPECT_EQ(replacedDestroyed, 1);
    EXPECT_EQ(keptDestroyed, 0);
    target.Reset();
    EXPECT_EQ(keptDestroyed, 1);
    EXPECT_EQ(runs, 0);
}

TEST(Operation, CallableMustFitIn512Bytes) {
    std::array<char, Operation::kBufferBytes> fits{};
    // The lambda's only capture is the array, so it takes exactly 512 bytes; the one below takes
    // 513 and is refused by an exception at run time.
    Operation largest([fits] { (void)fits; });
    EXPECT_EQ(largest.UsedSize(), Operation::kBufferBytes);

    std::array<char, Operation::kBufferBytes + 1> tooLarge{};
    EXPECT_THROW(Operation([tooLarge] { (void)tooLarge; }), std::bad_alloc);
}

}  // namespace
