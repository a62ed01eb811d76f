#pragma once

// Test support: the plug-in instance as the product's transform sees it, with a format the test sets.

#include <cstdint>

#include "dsp/framework/elements/channel_layout.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/transforms/transform_host.h"

namespace DSP::Testing {

class TestTransformHost final : public TransformHost {
public:
    [[nodiscard]] float GetSampleRate() const override { return sampleRate; }
    [[nodiscard]] int GetChannelLayout() const override { return channelLayout; }
    [[nodiscard]] uint32_t GetNumChannels() const override { return GetNumChannelsForLayout(channelLayout); }
    [[nodiscard]] TestElementHost& GetElementHost() override { return elementHost; }

    float sampleRate = 44100.0f;
    int channelLayout = 1;  // stereo

private:
    TestElementHost elementHost;
};

}  // namespace DSP::Testing
