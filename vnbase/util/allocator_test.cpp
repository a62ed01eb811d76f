#include "vnbase/util/allocator.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "vnbase/util/pool_allocator.h"

namespace {

class PoolAllocatorTest : public ::testing::Test {
protected:
    // Offset of a piece from the block's start; outside [0, 256) means it came from the heap.
    std::ptrdiff_t OffsetOf(void* piece) const {
        return static_cast<const std::byte*>(piece) - static_cast<const std::byte*>(blockStart);
    }
    bool FromBlock(void* piece) const { return OffsetOf(piece) >= 0 && OffsetOf(piece) < 256; }

    Util::PoolAllocator pool{"Test Allocator", 256};
    void* blockStart = pool.Allocate(0);  // a piece of no bytes marks offset 0 and uses nothing
};

TEST_F(PoolAllocatorTest, ServesConsecutivePiecesThenFallsBackToTheHeap) {
    void* first = pool.Allocate(88);
    void* second = pool.Allocate(168);
    void* third = pool.Allocate(8);
    EXPECT_EQ(OffsetOf(first), 0);
    EXPECT_EQ(OffsetOf(second), 88);
    EXPECT_FALSE(FromBlock(third));
    EXPECT_EQ(pool.UsedBytes(), 256u);
    pool.Free(third);  // a heap piece is released here; LeakSanitizer checks the rest at the pool's end
    EXPECT_FALSE(FromBlock(pool.Allocate(1)));
}

TEST_F(PoolAllocatorTest, AlignsEveryPieceTo8Bytes) {
    void* odd = pool.Allocate(3);
    void* next = pool.Allocate(8);
    EXPECT_EQ(OffsetOf(odd), 0);
    EXPECT_EQ(OffsetOf(next), 8);  // not 3: a double there would be misaligned
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(next) % alignof(double), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pool.Allocate(300)) % alignof(std::max_align_t), 0u);
}

TEST_F(PoolAllocatorTest, FreedBlockBytesAreNeverHandedOutAgain) {
    void* piece = pool.Allocate(16);
    pool.Free(piece);
    EXPECT_EQ(OffsetOf(pool.Allocate(16)), 16);
}

// The harmony voices rebuild their scale in the same block: rolling back to the mark taken before the old
// scale hands its bytes out again.
TEST_F(PoolAllocatorTest, RollBackHandsTheBlockOutAgainFromTheMark) {
    (void)pool.Allocate(10);
    const uint32_t mark = pool.UsedBytes();
    EXPECT_EQ(OffsetOf(pool.Allocate(24)), 16);
    pool.RollBack(mark);
    EXPECT_EQ(pool.UsedBytes(), 10u);
    EXPECT_EQ(OffsetOf(pool.Allocate(24)), 16);
    pool.RollBack(1000);  // beyond the block: back to the start
    EXPECT_EQ(pool.UsedBytes(), 0u);
    EXPECT_EQ(OffsetOf(pool.Allocate(8)), 0);
}

TEST_F(PoolAllocatorTest, HandsOutZeroFilledBytes) {
    const auto* bytes = static_cast<const unsigned char*>(pool.Allocate(256));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(bytes[i], 0);
}

// Records its own destruction, to see who destroys it.
class ProbeAllocator : public Util::DefaultAllocator {
public:
    explicit ProbeAllocator(bool& destroyed) : destroyed(destroyed) {}
    ~ProbeAllocator() override { destroyed = true; }

private:
    bool& destroyed;
};

TEST(HasAllocator, OwnsOnlyTheDefaultItMadeItself) {
    bool destroyed = false;
    ProbeAllocator given(destroyed);
    {
        Util::HasAllocator holder(&given);
        EXPECT_EQ(&holder.GetAllocator(), &given);
    }
    EXPECT_FALSE(destroyed);

    Util::HasAllocator own;  // LeakSanitizer fails the run if its default allocator is not destroyed
    void* piece = own.GetAllocator().Allocate(32);
    EXPECT_NE(piece, nullptr);
    own.GetAllocator().Free(piece);
}

}  // namespace
