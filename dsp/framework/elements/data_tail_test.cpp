/*
 * Checks which samples survive Discard and SetCapacity, using rising input so that each position
 * has its own value. Init leaves fill at the tail length, so the first Append lands behind a tail
 * of zeros.
 */
#include "dsp/framework/elements/data_tail.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

TEST(DataTail, KeepsTheLastTailSamplesAfterADiscard) {
    DSP::DataTail tail;
    tail.Init(2, 0, 512, 100);
    EXPECT_EQ(tail.GetFill(), 100);
    std::vector<float> left(512), right(512);
    std::iota(left.begin(), left.end(), 1.0f);
    std::iota(right.begin(), right.end(), -512.0f);
    float* sources[] = {left.data(), right.data()};
    tail.Append(sources, 512, 0);
    EXPECT_EQ(tail.GetFill(), 612);
    tail.Discard(512);
    EXPECT_EQ(tail.GetFill(), 100);
    // The last 100 of 512 samples start at index 412, so left holds 413 to 512 and right -100 to
    // -1.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(tail.GetChannels()[0][i], left[412 + i]);
        EXPECT_EQ(tail.GetChannels()[1][i], right[412 + i]);
    }
}

TEST(DataTail, SetCapacityKeepsTheTailAndAtLeastOneSample) {
    DSP::DataTail tail;
    tail.Init(1, 0, 8, 4);
    std::vector<float> input = {1, 2, 3, 4, 5, 6, 7, 8};
    float* sources[] = {input.data()};
    tail.Append(sources, 8, 0);
    tail.Discard(8);  // tail now holds 5 6 7 8
    tail.SetCapacity(32);
    EXPECT_EQ(tail.GetCapacity(), 32);
    EXPECT_EQ(tail.GetFill(), 4);
    EXPECT_EQ(tail.GetChannels()[0][0], 5.0f);
    EXPECT_EQ(tail.GetChannels()[0][3], 8.0f);

    DSP::DataTail noTail;
    noTail.Init(1, 0, 8, 0);
    // No tail and no capacity would total 0, so the capacity is raised to 1.
    noTail.SetCapacity(0);
    EXPECT_EQ(noTail.GetCapacity(), 1);
}

}  // namespace
