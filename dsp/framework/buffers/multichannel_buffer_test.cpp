/*
 * Exercises the owning buffer through its sizes, raw channel pointers and views. Samples are
 * written by pointer and read back after the frame count or capacity changes, which shows what
 * each call leaves alone.
 */
#include "dsp/framework/buffers/multichannel_buffer.h"

#include <gtest/gtest.h>

#include "dsp/framework/test_support/allocation_counter.h"

namespace {

TEST(MultichannelBuffer, StartsZeroedWithItsFramesAsCapacity) {
    DSP::MultichannelBuffer buffer(3, 100);
    EXPECT_EQ(buffer.GetNumChannels(), 3u);
    EXPECT_EQ(buffer.GetNumFrames(), 100u);
    EXPECT_EQ(buffer.GetCapacity(), 100u);
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < 100; ++i)
            ASSERT_EQ(buffer.GetChannel(c)[i], 0.0f);
    // Each channel has its own storage, so equal pointers would mean two channels share samples.
    EXPECT_NE(buffer.GetChannel(0), buffer.GetChannel(1));
}

TEST(MultichannelBuffer, FramesInUseStayWithinTheCapacityWithoutAllocating) {
    DSP::MultichannelBuffer buffer(2, 512);
    // Frame 300 lies beyond the 64 frames set next, so it shows that samples outside the range in
    // use survive.
    buffer.GetChannel(1)[300] = 7.0f;
    DSP::Testing::StartCountingAllocations();
    buffer.SetNumFrames(64);
    const DSP::MultichannelBufferView<float> view = buffer.View();
    buffer.SetNumFrames(100000);  // clamped to the capacity
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    // The view copied the count when it was made; the later SetNumFrames does not reach it.
    EXPECT_EQ(view.GetNumFrames(), 64u);
    EXPECT_EQ(buffer.GetNumFrames(), 512u);
    EXPECT_EQ(buffer.GetChannel(1)[300], 7.0f);  // samples survive a change of the frames in use
    buffer.Clear();
    EXPECT_EQ(buffer.GetChannel(1)[300], 0.0f);
}

TEST(MultichannelBuffer, ResizeGrowsTheCapacityButNeverShrinksIt) {
    DSP::MultichannelBuffer buffer(1, 256);
    // 32 is below 256, so the added channel also gets 256 samples.
    buffer.Resize(2, 32);
    EXPECT_EQ(buffer.GetCapacity(), 256u);
    EXPECT_EQ(buffer.GetNumFrames(), 32u);
    EXPECT_EQ(buffer.GetNumChannels(), 2u);
    buffer.Resize(2, 1024);
    EXPECT_EQ(buffer.GetCapacity(), 1024u);
    EXPECT_EQ(buffer.GetChannel(1)[1023], 0.0f);
}

TEST(MultichannelBuffer, ViewRefusesMoreThan24Channels) {
    DSP::MultichannelBuffer buffer(25, 4);
    // The buffer itself holds 25 channels; the throw comes from the view's constructor as it adds
    // the last one.
    EXPECT_THROW(static_cast<void>(buffer.View()), std::bad_alloc);
}

}  // namespace
