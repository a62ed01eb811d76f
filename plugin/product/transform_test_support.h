#pragma once

// Test support: the plug-in instance as the product's transform sees it, with a format the test sets, and a
// rig that builds the transform over the embedded map and feeds it audio as the plug-in core does: each call
// cut into chunks of at most the host's largest block.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "diagnostics/profiler_test_support.h"
#include "dsp/framework/buffers/channel_limit.h"
#include "dsp/framework/elements/channel_layout.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/transforms/transform_host.h"
#include "plugin/instance/block_plan.h"
#include "plugin/product/product_signals_test_support.h"
#include "plugin/product/transform.h"
#include "resources/embedded_archive.h"
#include "vnbase/util/embedded_resources.h"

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

class TransformRig {
public:
    static constexpr size_t kMaxChannels = DSP::kMaxChannels;

    /// Loads the embedded archive into the rig's own reader; the transform is built by Make.
    TransformRig() {
        resources.Load(Resources::RegisterEmbeddedArchive(), String(Util::EmbeddedResources::kResourceName));
    }

    /// A transform for the host's current format.
    [[nodiscard]] std::unique_ptr<Transform> Make() {
        return std::make_unique<Transform>(host, resources, profilers);
    }

    /// Processes `audio` in place from frame `from`, one host call per entry of `calls` (frame counts that
    /// fit in the signal), each cut into chunks as the plug-in core cuts it. No heap call of its own.
    static void Run(Transform& transform, MultiChannel& audio, const std::vector<uint32_t>& calls,
                    size_t from = 0) {
        const uint32_t maxChunk = transform.GetHost().GetElementHost().GetMaxBlockSize();
        std::array<float*, kMaxChannels> channels{};
        const size_t channelCount = std::min(audio.size(), channels.size());
        size_t done = from;
        for (const uint32_t frames : calls) {
            Instance::ForEachChunk(frames, maxChunk, [&](uint32_t offset, uint32_t chunk) {
                for (size_t c = 0; c < channelCount; ++c)
                    channels[c] = audio[c].data() + done + offset;
                transform.ProcessBlock(chunk, channels.data());
                transform.AdvanceFramePosition(chunk);
                transform.SetBlockOffset(0);
            });
            done += frames;
        }
    }

    Util::EmbeddedResources resources;
    ProfilerRegistryFixture profilerFixture;
    BufferProfilerRegistry& profilers = profilerFixture.Build();
    TestTransformHost host;
};

}  // namespace DSP::Testing
