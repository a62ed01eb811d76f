/*
 * Exercises the aligned allocation helpers from both ends: ordinary requests must come back on a
 * kAlignment boundary, and empty or impossible ones must give null, or an exception from the
 * allocator.
 */
#include "platform/sigkit/memory.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace SigKit {
namespace {

bool IsAligned(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) % kAlignment == 0;
}

TEST(AlignedMemory, EveryBlockStartsOnA64ByteBoundary) {
    for (std::size_t bytes : {1u, 3u, 63u, 64u, 65u, 1000u, 1u << 20}) {
        AlignedPtr<void> block{Malloc(bytes)};
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_TRUE(IsAligned(block.get())) << bytes;
    }
    AlignedPtr<float[]> floats{MallocFloat(7)};
    AlignedPtr<double[]> doubles{MallocDouble(7)};
    EXPECT_TRUE(IsAligned(floats.get()));
    EXPECT_TRUE(IsAligned(doubles.get()));

    // Growing from 5 to 1001 elements makes the vector take a new block, so reallocation is
    // covered too.
    std::vector<float, AlignedAllocator<float>> samples(5);
    samples.resize(1001);
    EXPECT_TRUE(IsAligned(samples.data()));
}

TEST(AlignedMemory, RefusesEmptyAndImpossibleSizes) {
    EXPECT_EQ(Malloc(0), nullptr);
    EXPECT_EQ(Malloc(static_cast<std::size_t>(-1)), nullptr);
    // Here the count fits size_t but the byte size does not: with 64 bits, (2^63 - 1) * 4 would
    // wrap to 2^64 - 4.
    EXPECT_EQ(MallocFloat(static_cast<std::size_t>(-1) / 2), nullptr);
    EXPECT_EQ(MallocDouble(static_cast<std::size_t>(-1) / 4), nullptr);
    Free(nullptr);
    EXPECT_THROW((void)AlignedAllocator<double>{}.allocate(static_cast<std::size_t>(-1)),
                 std::bad_array_new_length);
}

}  // namespace
}  // namespace SigKit
