#include "vnbase/util/block_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using Queue = Util::BlockQueue<int>;

int FillUntilRefused(Queue& queue) {
    int count = 0;
    while (queue.TryEnqueue(int{count}))
        ++count;
    return count;
}

struct CapacityCase {
    const char* name;
    uint64_t capacity;
    int holds;
};

constexpr CapacityCase kCapacityCases[] = {
    {"one slot holds nothing", 0, 0},
    {"power of two minus one", 3, 3},
    {"power of two", 4, 7},
    {"command capacity", 1020, 1023},  // one block of 1024 slots
    {"largest single block", 1023, 1023},
    {"executor capacity", 1024, 2044},  // four blocks of 512, one slot
                                        // of each kept free
    {"five blocks", 2000, 5 * 511},
};

TEST(BlockQueue, HoldsWhatItsSizingRuleGives) {
    for (const auto& c : kCapacityCases) {
        SCOPED_TRACE(c.name);
        Queue queue(c.capacity);
        EXPECT_EQ(FillUntilRefused(queue), c.holds);
    }
}

TEST(BlockQueue, KeepsOrderAcrossBlocksAndWraps) {
    Queue queue(1024);
    int next = 0, expected = 0, taken = 0;
    // Three rounds of filling 1500 and taking 1000 walk the indices through every block and around the ring.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1500 && queue.TryEnqueue(int{next}); ++i)
            ++next;
        for (int i = 0; i < 1000 && queue.TryDequeue(taken); ++i)
            EXPECT_EQ(taken, expected++);
    }
    while (queue.TryDequeue(taken))
        EXPECT_EQ(taken, expected++);
    EXPECT_EQ(expected, next);
    EXPECT_FALSE(queue.HasItems());
}

TEST(BlockQueue, AllocatingEnqueueAddsOneBlockWhenFull) {
    Queue queue(1020);
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(queue.Enqueue(int{i}));
    EXPECT_EQ(queue.BlockCapacity(), 1024u);  // one extra block of 1024 slots took the other 477
    int taken = 0;
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(queue.TryDequeue(taken));
        EXPECT_EQ(taken, i);
    }
    EXPECT_FALSE(queue.TryDequeue(taken));
}

TEST(BlockQueue, NonAllocatingEnqueueLinksInDonatedBlocks) {
    Queue queue(1020);
    EXPECT_EQ(FillUntilRefused(queue), 1023);
    ASSERT_TRUE(queue.DonateBlock(1024));
    ASSERT_TRUE(queue.DonateBlock(1024));
    int next = 1023;
    // Both donated blocks join the ring at the first refusal: 2 x 1023 more fit without allocating.
    while (queue.TryEnqueue(int{next}))
        ++next;
    EXPECT_EQ(next, 3 * 1023);
    int taken = 0;
    for (int i = 0; i < next; ++i) {
        ASSERT_TRUE(queue.TryDequeue(taken));
        EXPECT_EQ(taken, i);
    }
    EXPECT_FALSE(queue.TryDequeue(taken));
}

TEST(BlockQueue, UnusedDonatedBlocksAreFreedWithTheQueue) {
    Queue queue(16);
    ASSERT_TRUE(queue.DonateBlock(64));  // the leak check of the sanitizer build sees a lost block
}

TEST(BlockQueue, DestructionDestroysQueuedValues) {
    auto shared = std::make_shared<int>(0);
    {
        Util::BlockQueue<std::shared_ptr<int>> queue(1024);
        for (int i = 0; i < 600; ++i)
            ASSERT_TRUE(queue.TryEnqueue(std::shared_ptr<int>(shared)));
        std::shared_ptr<int> taken;
        ASSERT_TRUE(queue.TryDequeue(taken));
    }
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(BlockQueue, TwoThreadsSeeEveryValueInOrder) {
    constexpr int kCount = 200000;
    Queue queue(1024);
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) {
            while (!queue.TryEnqueue(int{i}))
                std::this_thread::yield();
        }
    });
    int expected = 0, taken = 0;
    while (expected < kCount) {
        if (queue.TryDequeue(taken)) {
            EXPECT_EQ(taken, expected);
            expected = taken + 1;  // go on after a mismatch, so that the producer can finish
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_FALSE(queue.HasItems());
}

}  // namespace
