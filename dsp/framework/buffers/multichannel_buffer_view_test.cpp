/*
 * Checks the view over plain arrays, comparing its frame counts and channel pointers with the
 * arrays' own addresses. The views own nothing, so the arrays have to outlive them.
 */
#include "dsp/framework/buffers/multichannel_buffer_view.h"

#include <gtest/gtest.h>

#include <array>
#include <new>

namespace {

using View = DSP::MultichannelBufferView<float>;

TEST(MultichannelBufferView, HeadAndFromShortenEveryChannel) {
    std::array<float, 10> left{}, right{};
    float* pointers[] = {left.data(), right.data()};
    const View view(2, 10, pointers);

    // The cut is 10 - min(0, 10) = 10, which leaves no frames but keeps both channels.
    const View empty = view.Head(0);
    EXPECT_EQ(empty.GetNumFrames(), 0u);
    EXPECT_EQ(empty.GetNumChannels(), 2u);
    // min(50, 10) is 10, so nothing is cut.
    EXPECT_EQ(view.Head(50).GetNumFrames(), 10u);

    const View later = view.From(4);
    EXPECT_EQ(later.GetNumFrames(), 6u);
    EXPECT_EQ(later.GetPointers()[1], right.data() + 4);
    const View past = view.From(11);  // clamped to the frame count
    EXPECT_EQ(past.GetNumFrames(), 0u);
    EXPECT_EQ(past.GetPointers()[0], nullptr);

    // The conversion rebuilds its channels from the source's spans, so their start addresses carry
    // over.
    const DSP::MultichannelBufferView<const float> readOnly = later;
    EXPECT_EQ(readOnly.GetPointers()[0], left.data() + 4);
}

TEST(MultichannelBufferView, RefusesA25thChannel) {
    std::array<float, 4> samples{};
    View view;
    // Repeating one pointer is fine, as AddChannel checks only the number of channels.
    for (int c = 0; c < 24; ++c)
        view.AddChannel(samples.data(), samples.size());
    EXPECT_THROW(view.AddChannel(samples.data(), samples.size()), std::bad_alloc);
}

TEST(MultichannelBufferView, ClearKeepsTheFrameCountWithoutSamples) {
    std::array<float, 8> samples{};
    float* pointers[] = {samples.data()};
    View view(1, 8, pointers);
    view.Clear();
    EXPECT_EQ(view.GetSpan(0).data, nullptr);
    EXPECT_EQ(view.GetSpan(0).frames, 8u);
    EXPECT_EQ(view.GetPointers()[0], nullptr);
}

}  // namespace
