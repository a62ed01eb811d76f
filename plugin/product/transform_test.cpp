/*
 * Checks a transform end to end: how it is prepared, how its host parameters reach the element,
 * how audio passes through, and how construction fails. The fixture tests build theirs through a
 * shared rig whose host format can be changed before Make, while the last test goes through the
 * plug-in factory with a host of its own. Parameter checks share one table, which is compared with
 * the transform's records by index, so its order matters.
 */
#include "plugin/product/transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

#include "plugin/product/plugin_factory.h"
#include "plugin/product/transform_test_support.h"

namespace {

using DSP::ParamKind;
using DSP::ParamValue;
using DSP::Side;
using DSP::Testing::TestTransformHost;

struct HostParamCase {
    const char* displayName;
    const char* key;
    ParamKind kind;
    float setTo;
    // The host side sets a float, but the element reads back a value of the parameter's own kind:
    // 1.0f sent to BYPASS is expected as true, 30.0f sent to AMOUNT as 30.0f.
    ParamValue expected;
};

// The embedded map's five lines, in their order.
const HostParamCase kHostParams[] = {
    {"Amount", "AMOUNT", ParamKind::kFloat, 30.0f, 30.0f},
    {"Separation", "WIDTH", ParamKind::kFloat, 75.0f, 75.0f},
    {"Variation", "HUMANIZE", ParamKind::kFloat, 10.0f, 10.0f},
    {"Bypass", "BYPASS", ParamKind::kBool, 1.0f, true},
    {"Effect-Only", "SOLO", ParamKind::kBool, 1.0f, true},
};

class ProductTransform : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no transform is built over an
    // archive that did not load.
    void SetUp() override { ASSERT_TRUE(rig.resources.IsLoaded()); }
    std::unique_ptr<DSP::Transform> Make() { return rig.Make(); }
    // Checks the list, the handles and a write through each index against one element. It changes
    // the parameters it visits, so call it after any check that needs their initial values.
    void ExpectHostParamsBoundTo(DSP::Transform& transform, const DSP::Element& element) {
        const auto& records = transform.GetHostParams();
        // Both sizes must match before the loop, which uses one index for the table, the records
        // and the handles.
        ASSERT_EQ(records.size(), std::size(kHostParams));
        ASSERT_EQ(transform.GetHostParamHandles().size(), std::size(kHostParams));
        for (uint32_t i = 0; i < records.size(); ++i) {
            const HostParamCase& c = kHostParams[i];
            SCOPED_TRACE(c.displayName);
            EXPECT_EQ(records[i].info.name, c.displayName);
            EXPECT_EQ(records[i].elementName, "Tessaly");
            EXPECT_EQ(records[i].paramName, c.key);
            EXPECT_EQ(records[i].info.GetKind(), c.kind);
            // Handles may hold different types, hence the generic visitor. An empty handle yields
            // nullptr, which fails the comparison instead of being dereferenced.
            std::visit(
                [&](const auto& handle) { EXPECT_EQ(handle ? handle->GetElement() : nullptr, &element); },
                transform.GetHostParamHandles()[i]);
            // Written by host index and read back by key from the element, so a handle bound to
            // the wrong parameter shows up.
            EXPECT_TRUE(transform.SetHostParamValue(Side::kAudio, i, c.setTo));
            EXPECT_EQ(element.GetParamValueByName(Side::kAudio, c.key), c.expected);
        }
    }

    // Declared before the two references below, which bind to its members during construction.
    DSP::Testing::TransformRig rig;
    TestTransformHost& host = rig.host;
    DSP::BufferProfilerRegistry& profilers = rig.profilers;
};

TEST_F(ProductTransform, IsPreparedForTheHostsFormatWithTheFiveMappedParameters) {
    auto transform = Make();
    DSP::DSPSet& set = transform->GetSet();
    EXPECT_EQ(transform->GetDSPSet(), &set);
    ASSERT_NE(set.GetElement(), nullptr);
    EXPECT_EQ(set.GetElement()->GetSampleRate(), 44100.0f);
    EXPECT_EQ(set.GetChannelCount(), 2u);
    EXPECT_EQ(set.GetElement()->GetLatency(Side::kAudio), 2444u);
    EXPECT_EQ(transform->GetHostParamMapNames(), std::vector<String>{String("DSP/Tessaly.txt")});
    ExpectHostParamsBoundTo(*transform, *set.GetElement());
    ASSERT_NE(transform->GetProfiler(), nullptr);
    EXPECT_EQ(transform->GetProfiler()->GetSampleRate(), 44100.0f);
}

TEST_F(ProductTransform, APreparationForAnotherFormatKeepsTheListAndBindsItToTheNewElement) {
    auto transform = Make();
    // Holding the first element keeps its address from being reused, so the pointer comparison
    // below really proves that a new one was made.
    const std::shared_ptr<DSP::TessalyElements::Tessaly> first = transform->GetSet().GetElement();
    transform->Prepare(96000.0f, 0);
    const auto& element = transform->GetSet().GetElement();
    EXPECT_NE(element, first);
    EXPECT_EQ(element->GetLatency(Side::kAudio), 4960u);
    EXPECT_EQ(transform->GetSet().GetChannelCount(), 1u);
    ExpectHostParamsBoundTo(*transform, *element);
}

TEST_F(ProductTransform, ProcessesEachChunkThroughTheElement) {
    auto transform = Make();
    // Bypassed from the start, the output is the input delayed by the latency.
    transform->GetSet().GetElement()->SetParamValueByName(Side::kAudio, "BYPASS", true);
    transform->Reset();
    std::vector<float> left(4096), right(4096);
    for (size_t n = 0; n < left.size(); ++n) {
        // Each frame has its own value and the right channel is negated, so a wrong delay or
        // swapped channels would change the expected samples.
        left[n] = static_cast<float>(n + 1);
        right[n] = -static_cast<float>(n + 1);
    }
    float* channels[] = {left.data(), right.data()};
    EXPECT_EQ(transform->ProcessAudio(4096, channels), 0.0);
    EXPECT_EQ(left[2443], 0.0f);
    EXPECT_EQ(left[2444], 1.0f);
    // Frame 4095 carries input frame 4095 - 2444 = 1651, whose value is -(1651 + 1) = -1652.
    EXPECT_EQ(right[4095], -1652.0f);
}

struct BadHost {
    const char* name;
    float rate;
    int layout;
};

TEST_F(ProductTransform, AFailedConstructionReleasesEverythingAndPassesTheErrorOn) {
    const BadHost cases[] = {{"layout 37", 44100.0f, 37}, {"layout 99", 44100.0f, 99}, {"rate 0", 0.0f, 1}};
    for (const BadHost& c : cases) {
        SCOPED_TRACE(c.name);
        host.sampleRate = c.rate;
        host.channelLayout = c.layout;
        EXPECT_THROW((void)Make(), std::invalid_argument);
        // Checked after each case, so anything left behind is reported under the trace of the
        // format that caused it.
        EXPECT_TRUE(profilers.GetProfilers().empty());
        EXPECT_EQ(host.GetElementHost().GetUsedBytes(), 0u);
    }
}

TEST(ProductFactory, CreatesATransformForTheInstance) {
    // Declared before the transform so that it is destroyed after it.
    TestTransformHost host;
    host.sampleRate = 48000.0f;
    std::unique_ptr<DSP::TransformBase> transform = GetPluginFactory()->CreateTransform(host);
    // The factory returns the base type; the cast gives null if it built some other transform, and
    // the assertion then stops the test.
    auto* product = dynamic_cast<DSP::Transform*>(transform.get());
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->GetSet().GetElement()->GetLatency(Side::kAudio), 2480u);
    ASSERT_EQ(product->GetHostParams().size(), 5u);
    EXPECT_EQ(product->GetHostParams()[4].info.name, "Effect-Only");

    // The first transform is still alive here; the second request must throw instead of returning
    // null.
    host.channelLayout = 37;
    EXPECT_THROW((void)GetPluginFactory()->CreateTransform(host), std::invalid_argument);
}

}  // namespace
