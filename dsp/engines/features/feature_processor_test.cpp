/*
 * Checks the processor from outside, through GetNodes, GetResultSize and what one Process writes.
 * The real calculators (MFCC, ChromaHistogram) show that a shared dependency becomes a single node
 * placed before its readers. Small calculators defined here expose the channel array handed over,
 * the number of Prepare calls and a dependency cycle. The tests set a format before adding
 * features, since AddFeature prepares calculators only for a complete one; one test leaves the
 * rate at zero to take the deferred path through Configure.
 */
#include "dsp/engines/features/feature_processor.h"

#include <algorithm>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>
#include <boost/config.hpp>  // exception.hpp uses its macros without including it
#include <boost/graph/exception.hpp>

#include "dsp/engines/features/chroma_histogram.h"
#include "dsp/engines/features/features_test_support.h"
#include "dsp/engines/features/mfcc.h"
#include "dsp/engines/features/spectrum_features.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::FeatureExtraction {
namespace {

constexpr FeatureFormat kMono = {1, 1, 44100.0f, 256, 256, false};

// typeid on the dereferenced pointer gives the calculator's dynamic class; on the pointer itself
// it would be the same for every node.
std::type_index TypeOf(const FeatureNode& node) {
    return typeid(*node.calculator);
}

// Records what it is prepared for and the first sample of the channel it is handed.
class ProbeCalculator final : public FeatureCalculator {
public:
    // Follows the last Prepare: 0 before it, then one float per channel, which is what Calculate
    // writes.
    [[nodiscard]] uint32_t GetResultSize() const override { return channels; }
    void Prepare(uint32_t newChannels, float, uint32_t, uint32_t) override {
        channels = newChannels;
        ++prepareCount;
    }
    void Calculate(const float* const* channelSamples, FeatureViewList,
                   FeatureView output) noexcept override {
        // Only the address is kept, to be compared with the caller's array after the call; it is
        // not read through later.
        seenChannels = channelSamples;
        for (uint32_t c = 0; c < channels; ++c)
            output.data[c] = channelSamples[c][0];
    }
    uint32_t channels = 0;
    int prepareCount = 0;
    const float* const* seenChannels = nullptr;
};

// Two calculator classes that read each other.
class CycleB;
class CycleA final : public FeatureCalculator {
public:
    [[nodiscard]] uint32_t GetResultSize() const override { return 0; }
    void Prepare(uint32_t, float, uint32_t, uint32_t) override {}
    void Calculate(const float* const*, FeatureViewList, FeatureView) noexcept override {}
    [[nodiscard]] std::vector<Dependency> GetDependencies() const override;
};
class CycleB final : public FeatureCalculator {
public:
    [[nodiscard]] uint32_t GetResultSize() const override { return 0; }
    void Prepare(uint32_t, float, uint32_t, uint32_t) override {}
    void Calculate(const float* const*, FeatureViewList, FeatureView) noexcept override {}
    [[nodiscard]] std::vector<Dependency> GetDependencies() const override {
        return {DependencyOn<CycleA>()};
    }
};
// Defined after CycleB so that DependencyOn is instantiated with the complete class, not just its
// forward declaration.
std::vector<FeatureCalculator::Dependency> CycleA::GetDependencies() const {
    return {DependencyOn<CycleB>()};
}

TEST(FeatureProcessor, MfccAloneGetsOnePowerSpectrumBeforeIt) {
    FeatureProcessor processor;
    processor.SetFormat({2, 2, 44100.0f, 256, 256, false});
    // No calculator is registered yet, so none is prepared here; the complete format lets
    // AddFeature do that below.
    processor.Configure();
    MFCC mfcc;
    processor.AddFeature(mfcc);
    const auto& nodes = processor.GetNodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(TypeOf(nodes[0]), std::type_index(typeid(PowerSpectrum)));
    EXPECT_FALSE(nodes[0].output);
    EXPECT_EQ(nodes[1].calculator, &mfcc);
    EXPECT_TRUE(nodes[1].output);
    ASSERT_EQ(nodes[1].inputViews.size(), 1u);
    // Compares addresses, not contents: the view must point into the buffer of the node in this
    // list, or the MFCC would read a buffer that the power spectrum does not fill.
    EXPECT_EQ(nodes[1].inputViews[0].data, nodes[0].result.data());
    // Two channels of 256 / 2 + 1 = 129 bins; the result size below is likewise 2 × 12.
    EXPECT_EQ(nodes[1].inputViews[0].count, 258u);
    EXPECT_EQ(processor.GetResultSize(), 24u);
}

// Chroma reads the magnitude, which reads the power spectrum that the MFCC reads too.
TEST(FeatureProcessor, ChromaAndMfccShareOnePowerSpectrum) {
    FeatureProcessor processor;
    processor.SetFormat({1, 1, 44100.0f, 4096, 512, false});  // fine enough bins to place 440 Hz
    ChromaHistogram chroma;
    MFCC mfcc;
    processor.AddFeature(chroma);
    processor.AddFeature(mfcc);
    const auto& nodes = processor.GetNodes();
    // Chroma, magnitude, power and MFCC; a power spectrum for each reader would make five.
    ASSERT_EQ(nodes.size(), 4u);
    auto position = [&](std::type_index type) {
        return std::find_if(nodes.begin(), nodes.end(),
                            [&](const FeatureNode& n) { return TypeOf(n) == type; }) -
               nodes.begin();
    };
    const auto power = position(typeid(PowerSpectrum)), magnitude = position(typeid(MagnitudeSpectrum));
    const auto chromaAt = position(typeid(ChromaHistogram)), mfccAt = position(typeid(MFCC));
    EXPECT_LT(power, magnitude);
    EXPECT_LT(power, mfccAt);
    EXPECT_LT(magnitude, chromaAt);
    EXPECT_EQ(nodes[static_cast<std::size_t>(mfccAt)].inputViews[0].data,
              nodes[static_cast<std::size_t>(power)].result.data());
    // 36 chroma bins and 12 MFCC values; the two spectra are not outputs and add nothing.
    EXPECT_EQ(processor.GetResultSize(), 36u + 12u);

    // The output is the two outputs' results in evaluation order.
    const auto tone = Testing::Sine(4096, 44100.0, 440.0);
    const float* channels[] = {tone.data()};
    // Allocated before the counting starts, so that the count covers Process alone.
    std::vector<float> out(processor.GetResultSize());
    DSP::Testing::StartCountingAllocations();
    processor.Process(channels, {out.data(), out.size()});
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    // Neither output reads the other, so the graph leaves their relative order open; the expected
    // values are therefore gathered in node order instead of assuming chroma first.
    std::vector<float> expected;
    for (const FeatureNode& node : nodes) {
        if (node.output) expected.insert(expected.end(), node.result.begin(), node.result.end());
    }
    EXPECT_EQ(out, expected);
    const auto chromaResult = nodes[static_cast<std::size_t>(chromaAt)].result;
    EXPECT_EQ(std::max_element(chromaResult.begin(), chromaResult.end()) - chromaResult.begin(), 0);  // A
}

TEST(FeatureProcessor, MixToMonoAveragesTheInputs) {
    FeatureProcessor processor;
    processor.SetFormat({2, 1, 44100.0f, 4, 4, true});
    ProbeCalculator probe;
    processor.AddFeature(probe);
    const std::vector<float> one(4, 1.0f), three(4, 3.0f);
    const float* channels[] = {one.data(), three.data()};
    float out = 0.0f;
    // One float is enough, as the probe is prepared for calculatorChannels = 1 despite the two
    // inputs. The mean is (1 + 3) / 2 = 2, where a plain sum would give 4.
    processor.Process(channels, {&out, 1});
    EXPECT_EQ(out, 2.0f);
    EXPECT_NE(probe.seenChannels, static_cast<const float* const*>(channels));
}

TEST(FeatureProcessor, OneInputChannelPassesTheCallersArray) {
    FeatureProcessor processor;
    processor.SetFormat({1, 1, 44100.0f, 4, 4, true});
    ProbeCalculator probe;
    processor.AddFeature(probe);
    const std::vector<float> samples = {5.0f, 0.0f, 0.0f, 0.0f};
    const float* channels[] = {samples.data()};
    float out = 0.0f;
    // Mixing is on, but the mean of one channel is that channel, so the samples need no detour
    // through the mono buffer.
    processor.Process(channels, {&out, 1});
    EXPECT_EQ(out, 5.0f);
    EXPECT_EQ(probe.seenChannels, static_cast<const float* const*>(channels));
}

TEST(FeatureProcessor, IncompleteFormatDefersPreparationToConfigure) {
    FeatureProcessor processor;
    processor.SetFormat({1, 1, 0.0f, 256, 256, false});
    ProbeCalculator probe;
    MFCC mfcc;
    processor.AddFeature(probe);
    processor.AddFeature(mfcc);
    // The graph is already ordered here, but with a rate of 0 nothing is prepared and the result
    // buffers stay empty.
    EXPECT_EQ(probe.prepareCount, 0);
    for (const FeatureNode& node : processor.GetNodes())
        EXPECT_TRUE(node.result.empty());
    processor.SetFormat(kMono);
    processor.Configure();
    EXPECT_EQ(probe.prepareCount, 1);
    EXPECT_EQ(processor.GetResultSize(), 1u + 12u);
    for (const FeatureNode& node : processor.GetNodes())
        EXPECT_EQ(node.result.size(), node.calculator->GetResultSize());
}

TEST(FeatureProcessor, ADependencyCycleIsNotADag) {
    FeatureProcessor processor;
    processor.SetFormat(kMono);
    CycleA a;
    // CycleA brings in CycleB, whose dependency leads back to the CycleA node because there is one
    // node per class; no evaluation order exists.
    EXPECT_THROW(processor.AddFeature(a), boost::not_a_dag);
}

}  // namespace
}  // namespace DSP::FeatureExtraction
