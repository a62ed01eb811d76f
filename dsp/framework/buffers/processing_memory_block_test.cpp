/*
 * Drives the block through reserve, allocate and free, and follows the used byte count as the sign
 * of where each request was served. Frees run in reverse order because each one only rewinds the
 * offset.
 */
#include "dsp/framework/buffers/processing_memory_block.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessingMemoryBlock, HandsOutNestedAllocationsLikeAStack) {
    DSP::ProcessingMemoryBlock pool;
    pool.Reserve(100);
    void* first = pool.Allocate(40);
    // 40 + 60 equals the reserved 100, and an exact fit still comes from the block.
    void* second = pool.Allocate(60);
    EXPECT_EQ(static_cast<unsigned char*>(second) - static_cast<unsigned char*>(first), 40);
    EXPECT_EQ(pool.GetUsedBytes(), 100u);
    pool.Free(second, 60);
    pool.Free(first, 40);
    EXPECT_EQ(pool.GetUsedBytes(), 0u);
}

TEST(ProcessingMemoryBlock, ServesAnOversizedRequestFromTheHeapWithoutMovingTheOffset) {
    DSP::ProcessingMemoryBlock pool;
    pool.Reserve(64);
    void* inside = pool.Allocate(32);
    void* outside = pool.Allocate(64);  // only 32 left
    EXPECT_EQ(pool.GetUsedBytes(), 32u);
    // Free tells heap memory by its address lying outside the block, so the offset stays at 32.
    pool.Free(outside, 64);  // back to the heap: the sanitizer build checks it is freed exactly once
    EXPECT_EQ(pool.GetUsedBytes(), 32u);
    pool.Free(inside, 32);
    EXPECT_EQ(pool.GetUsedBytes(), 0u);
}

TEST(ProcessingMemoryBlock, ReserveNeverShrinksAndAFreeLargerThanTheOffsetKeepsIt) {
    DSP::ProcessingMemoryBlock pool;
    pool.Reserve(128);
    pool.Reserve(16);
    EXPECT_EQ(pool.GetReservedBytes(), 128u);
    void* p = pool.Allocate(8);
    // 100 is above the offset of 8, so Free skips the subtraction.
    pool.Free(p, 100);  // a mismatched count must not wrap the offset
    EXPECT_EQ(pool.GetUsedBytes(), 8u);
}

}  // namespace
