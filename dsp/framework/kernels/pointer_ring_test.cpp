/*
 * Pushes addresses from one array through the ring and checks which come out, in what order and
 * how often. The single-threaded tests fix the capacity rule, the untouched result of a failed
 * Pop, and the order of items across the wrap and through growth. The threaded tests retry with a
 * yield whenever the ring is full or empty, and judge the results only after joining.
 */
#include "dsp/framework/kernels/pointer_ring.h"

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace DSP {
namespace {

// Items are addresses into one array, so a popped pointer tells which item it was.
class PointerRingTest : public testing::Test {
protected:
    int* Item(std::size_t i) { return &items[i]; }
    std::vector<int> items = std::vector<int>(100000);
};

TEST_F(PointerRingTest, FixedRingOfFourHoldsThreeAndRefusesTheFourth) {
    PointerRing<int> ring(4);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(ring.Push(Item(i)));
    EXPECT_FALSE(ring.Push(Item(3)));
    EXPECT_EQ(ring.GetSlotCount(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        int* out = nullptr;
        ASSERT_TRUE(ring.Pop(out));
        EXPECT_EQ(out, Item(i));
    }
}

TEST_F(PointerRingTest, PopOnEmptyLeavesTheOutValue) {
    PointerRing<int> ring(4);
    int* out = Item(7);
    // Starting from a known address shows that a failed Pop writes nothing, not even null.
    EXPECT_FALSE(ring.Pop(out));
    EXPECT_EQ(out, Item(7));
    EXPECT_TRUE(ring.Push(Item(1)));
    EXPECT_TRUE(ring.Pop(out));
    EXPECT_FALSE(ring.Pop(out));
    EXPECT_EQ(out, Item(1));
    EXPECT_TRUE(ring.IsEmpty());
}

TEST_F(PointerRingTest, KeepsOrderAcrossTheWrap) {
    PointerRing<int> ring(4);
    std::size_t pushed = 0, popped = 0;
    for (int round = 0; round < 10; ++round) {
        // Pushing stops at the first refusal, so the first round stores three items and each later
        // one two. After ten rounds 21 items have gone through four slots, wrapping five times.
        while (ring.Push(Item(pushed)))
            ++pushed;
        int* out = nullptr;
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(ring.Pop(out));
            EXPECT_EQ(out, Item(popped++));
        }
    }
}

// Growth happens with the read index in the middle of the slots, so the copy has to wrap.
TEST_F(PointerRingTest, GrowableRingDoublesAndKeepsOrder) {
    PointerRing<int> ring(4, true);
    int* out = nullptr;
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(ring.Push(Item(i)));
    ASSERT_TRUE(ring.Pop(out));
    ASSERT_TRUE(ring.Pop(out));
    // Two items are gone, so the read index is 2 and the write index goes from 3 to 5. Items 2, 3
    // and 4 now sit in slots 2, 3 and 0, and the ring is full.
    for (std::size_t i = 3; i < 5; ++i)
        EXPECT_TRUE(ring.Push(Item(i)));
    EXPECT_EQ(ring.GetSlotCount(), 4u);
    EXPECT_TRUE(ring.Push(Item(5)));  // the n-th item: grows
    EXPECT_EQ(ring.GetSlotCount(), 8u);
    // Items 2 to 8 make seven, the most that eight slots hold, so this fills the ring without a
    // second growth.
    for (std::size_t i = 6; i < 9; ++i)
        EXPECT_TRUE(ring.Push(Item(i)));
    for (std::size_t i = 2; i < 9; ++i) {
        ASSERT_TRUE(ring.Pop(out));
        EXPECT_EQ(out, Item(i));
    }
    EXPECT_FALSE(ring.Pop(out));
}

// One producer and one consumer on their own threads: every item arrives once and in order.
TEST_F(PointerRingTest, TwoThreadsSeeEveryItemInOrder) {
    for (const bool growable : {false, true}) {
        SCOPED_TRACE(growable ? "growable" : "fixed");
        PointerRing<int> ring(16, growable);
        std::thread producer([&] {
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Only the fixed ring can return false here; the growable one makes room instead.
                while (!ring.Push(Item(i)))
                    std::this_thread::yield();
            }
        });
        std::size_t expected = 0;
        bool inOrder = true;
        while (expected < items.size()) {
            int* out = nullptr;
            if (!ring.Pop(out)) {
                std::this_thread::yield();
                continue;
            }
            // The result is kept in a flag because a fatal assertion here would leave the test
            // with the producer still joinable, and destroying such a thread ends the program.
            inOrder = inOrder && out == Item(expected);
            ++expected;
        }
        producer.join();
        EXPECT_TRUE(inOrder);
        EXPECT_TRUE(ring.IsEmpty());
    }
}

// Two consumers share one fixed ring: together they take every item exactly once.
TEST_F(PointerRingTest, TwoConsumersTakeEachItemOnce) {
    PointerRing<int> ring(64);
    std::vector<std::atomic<int>> seen(items.size());
    std::atomic<std::size_t> taken{0};
    auto consume = [&] {
        // The shared count ends both loops: a consumer that finds the ring empty cannot tell
        // whether more items will come, so it yields and checks again.
        while (taken.load() < items.size()) {
            int* out = nullptr;
            if (ring.Pop(out)) {
                // The distance from the start of the array gives the item's index.
                seen[static_cast<std::size_t>(out - items.data())].fetch_add(1);
                taken.fetch_add(1);
            } else {
                std::this_thread::yield();
            }
        }
    };
    std::thread first(consume), second(consume);
    for (std::size_t i = 0; i < items.size(); ++i) {
        while (!ring.Push(Item(i)))
            std::this_thread::yield();
    }
    first.join();
    second.join();
    std::size_t once = 0;
    // A lost item counts 0 and a doubled one 2 or more, so either leaves the sum below the number
    // of items.
    for (const auto& count : seen)
        once += count.load() == 1 ? 1 : 0;
    EXPECT_EQ(once, items.size());
}

}  // namespace
}  // namespace DSP
