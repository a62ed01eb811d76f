/*
 * Two threads draw pieces from one pool at the same moment, and the test then looks for a piece
 * handed out twice.
 */
#include "vnbase/util/pool_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

TEST(PoolAllocator, TwoThreadsGetDisjointPieces) {
    constexpr int kPerThread = 500;
    // Room for exactly 1000 pieces of 8 bytes, so the 8000 bytes are used up with nothing left
    // over.
    Util::PoolAllocator pool("Shared Allocator", 2 * kPerThread * 8);
    std::vector<void*> a, b;
    const auto take = [&pool](std::vector<void*>& pieces) {
        for (int i = 0; i < kPerThread; ++i)
            pieces.push_back(pool.Allocate(8));
    };
    std::thread first(take, std::ref(a)), second(take, std::ref(b));
    first.join();
    second.join();
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    EXPECT_EQ(std::adjacent_find(a.begin(), a.end()), a.end());
    EXPECT_EQ(pool.UsedBytes(), 2u * kPerThread * 8);  // every piece came from the block
}

}  // namespace
