#include "dsp/framework/rendering/filterbank_region_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/framework/rendering/region_split_test_support.h"

namespace DSP {
namespace {

using Testing::Channels;
using Testing::kRate;
using Testing::RenderThroughSplit;
using Testing::Sine;
using Testing::StereoNoise;

RegionData DataOf(RegionVertexList vertices) {
    RegionData data;
    data.vertexLists = {std::move(vertices)};
    data.edgeLoops = {{0, {}}};
    return data;
}

RegionVertexList Rectangle(double first, double last, double low, double high) {
    return {{first, low}, {last, low}, {last, high}, {first, high}, {first, low}};
}

TEST(FilterbankRegionSplit, IsTransparentForAnElementThatChangesNothing) {
    const Channels sources = StereoNoise(12000);
    const RegionData triangle = DataOf({{2000, 500}, {9000, 500}, {5000, 9000}, {2000, 500}});
    FilterbankRegionSplit split(triangle, {2, kRate, 300, 20, 512, 9, 0.0});
    EXPECT_EQ(split.GetLatency(), 511u);
    const Channels outputs = RenderThroughSplit(split, sources, 1.0f, 20, 300);
    for (std::size_t c = 0; c < sources.size(); ++c)
        for (std::size_t i = 0; i < sources[c].size(); ++i)
            ASSERT_NEAR(outputs[c][i], sources[c][i], 1e-5) << c << ":" << i;
}

TEST(FilterbankRegionSplit, MaskCoversTheBinsInsideTheRegion) {
    // N = 1024 at 48 kHz: bins 46.875 Hz wide; bin k spans (k − ½, k + ½) of them.
    const RegionData band = DataOf(Rectangle(-1e6, 1e6, 1000.0, 2000.0));
    FilterbankRegionSplit split(band, {1, kRate, 1024, 0, 1024, 2, 0.0});
    std::vector<float> block(1024, 0.0f);
    float* pointers[1] = {block.data()};
    split.Split(1024, pointers);
    split.Rejoin(1024, pointers);
    struct Case {
        std::size_t bin;
        float mask;
    };
    constexpr Case kCases[] = {
        {20, 0.0f}, {21, 1.0f / 6},                              // 1000 Hz cuts bin 21 at 5/6 of its width
        {22, 1.0f}, {32, 1.0f},     {42, 1.0f}, {43, 1.0f / 6},  // 2000 Hz cuts bin 43 at 1/6
        {44, 0.0f}, {512, 0.0f},
    };
    for (const Case& c : kCases)
        EXPECT_NEAR(split.GetMask()[c.bin], c.mask, 1e-4) << "bin " << c.bin;
}

TEST(FilterbankRegionSplit, ProcessesOnlyInsideTheRegion) {
    // A region from 8000 to 16000 frames and 1000 to 6000 Hz, blending over 4 + 2 quarter hops of 128
    // frames (192 frames) beyond its edges; the filterbank's frames reach N/2 = 512 further.
    constexpr std::size_t kLength = 24000;
    const std::vector<float> inside = Sine(3000.0f, kLength);
    const std::vector<float> outside = Sine(300.0f, kLength);
    std::vector<float> source(kLength);
    for (std::size_t i = 0; i < kLength; ++i)
        source[i] = inside[i] + outside[i];
    FilterbankRegionSplit split(DataOf(Rectangle(8000, 16000, 1000.0, 6000.0)),
                                {1, kRate, 256, 0, 1024, 6, 0.0});
    const std::vector<float> output = RenderThroughSplit(split, source, 0.0f, 0, 256);
    struct Span {
        const char* name;
        std::size_t first, last;
        float insideGain;
    };
    constexpr Span kSpans[] = {
        {"before the region", 0, 8000 - 192 - 512, 1.0f},
        {"in the region", 8000 + 192 + 512, 16000 - 192 - 512, 0.0f},
        {"after the region", 16000 + 192 + 512, kLength - 1, 1.0f},
    };
    for (const Span& span : kSpans) {
        SCOPED_TRACE(span.name);
        for (std::size_t i = span.first; i <= span.last; ++i)
            ASSERT_NEAR(output[i], span.insideGain * inside[i] + outside[i], 2e-3) << i;
    }
    // Centred on the edges: half of the inside sine is left there (a smoothing lined up with its own
    // end instead of its centre would leave almost all or almost nothing of it).
    for (const std::size_t edge : {8000, 16000}) {
        double left = 0.0, sine = 0.0;
        for (std::size_t i = edge - 8; i < edge + 8; ++i) {
            left += (output[i] - outside[i]) * (output[i] - outside[i]);
            sine += inside[i] * inside[i];
        }
        EXPECT_NEAR(std::sqrt(left / sine), 0.5, 0.1) << "edge " << edge;
    }
}

}  // namespace
}  // namespace DSP
