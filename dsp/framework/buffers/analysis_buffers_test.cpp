/*
 * Builds the buffers from a table of settings, with one channel and blocks of 256 frames, and
 * checks the resulting shapes, start position and zeroed end.
 */
#include "dsp/framework/buffers/analysis_buffers.h"

#include <gtest/gtest.h>

namespace {

using DSP::AnalysisBuffers;
using DSP::AnalysisSetting;

struct BuffersCase {
    const char* name;
    std::optional<uint32_t> channelOverride;
    std::optional<AnalysisSetting> setting;
    // Expected results: capacity counts frames per channel, so 1024 + 100 + 50 gives 1174, and
    // fill is the 100 before the frame.
    uint32_t secondChannels, capacity, fill;
};

TEST(AnalysisBuffers, SizeBothBuffersFromTheSetting) {
    const BuffersCase cases[] = {
        {"the metering processor's own", {}, {}, 1, 256, 0},
        {"frame and extras", {}, AnalysisSetting{1024, 100, 50, false}, 1, 1174, 100},
        {"frame 0 takes the block size", {}, AnalysisSetting{0, 10, 20, false}, 1, 286, 10},
        {"filling from the start", 3, AnalysisSetting{512, 64, 0, true}, 3, 576, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisBuffers buffers(1, 256, c.channelOverride, c.setting);
        EXPECT_EQ(buffers.GetFirst().GetNumChannels(), 1u);
        EXPECT_EQ(buffers.GetSecond().GetNumChannels(), c.secondChannels);
        EXPECT_EQ(buffers.GetCapacity(), c.capacity);
        EXPECT_EQ(buffers.GetSecond().GetNumFrames(), c.capacity);
        EXPECT_EQ(buffers.fillPosition, c.fill);
        // The last frame of the last channel must exist and be zero, which ties the channel count
        // and capacity to real storage.
        EXPECT_EQ(buffers.GetSecond().GetChannel(c.secondChannels - 1)[c.capacity - 1], 0.0f);
        EXPECT_EQ(buffers.GetBlockSize(), 256u);
    }
}

}  // namespace
