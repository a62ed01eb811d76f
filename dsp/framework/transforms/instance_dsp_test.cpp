// One instance's DSP as the plug-in core drives it: the transform prepares the set, the set rebuilds its
// element for a new format, controls stay bound through the key paths, the host parameters follow the new
// element, and the saved state brings the values back.

#include <gtest/gtest.h>

#include <memory>
#include <variant>
#include <vector>

#include "controller/key_value_coding.h"
#include "controller/param_kinds.h"
#include "diagnostics/profiler_test_support.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/records/element_param_records.h"
#include "dsp/framework/records/record_elements_test_support.h"
#include "dsp/framework/sets/dsp_set_impl.h"
#include "dsp/framework/transforms/studio_transform_base.h"
#include "resources/embedded_archive.h"
#include "vnbase/util/embedded_resources.h"

namespace {

using Controller::KeyValueCoding;

// Owns a single element, and each Initialize has CreateElement put a new instance into `macros`.
// The base transform calls Initialize from Configure, so one Prepare means one rebuild.
class MacroSet : public DSP::DSPSetImpl {
public:
    using DSPSetImpl::DSPSetImpl;

    void Initialize(float sampleRate, int channelLayout) override {
        // Emitted before CreateElement runs, while `macros` still holds the previous element, or
        // null on the first call.
        WillInitialize.Emit();
        (void)CreateElement("Tessaly", macros, sampleRate, channelLayout);
    }

    std::shared_ptr<DSP::Testing::ProductElement> macros;
};

class Host : public DSP::TransformHost {
public:
    [[nodiscard]] float GetSampleRate() const override { return 48000.0f; }
    [[nodiscard]] int GetChannelLayout() const override { return 1; }
    [[nodiscard]] uint32_t GetNumChannels() const override { return 2; }
    [[nodiscard]] DSP::ElementHost& GetElementHost() override { return elementHost; }

    // The transform hands this member's address to its set, so the Host has to be declared before
    // the transform and outlive it.
    DSP::TestElementHost elementHost;
};

class Transform : public DSP::StudioTransformBase {
public:
    Transform(Host& host, Util::EmbeddedResources& resources, DSP::BufferProfilerRegistry& profilers)
        : StudioTransformBase(host, {"DSP/Tessaly.txt"}, resources, profilers), set(&host.elementHost) {}

    [[nodiscard]] DSP::DSPSetBase* GetDSPSet() override { return &set; }
    [[nodiscard]] bool CountsTowardLatency(DSP::Side, const DSP::ElementMap::value_type&) override {
        return true;
    }

    MacroSet set;

protected:
    void Process(uint32_t, float**) noexcept override {}
    // With both factories returning null, Configure never has an idle delegate to replace.
    [[nodiscard]] std::unique_ptr<DSP::TransformDelegate> CreateOwnedDelegate() override { return nullptr; }
    [[nodiscard]] std::unique_ptr<DSP::TransformIdleDelegate> CreateIdleDelegate() override {
        return nullptr;
    }
};

struct Receiver : Trackable {};

TEST(InstanceDsp, ARebuildKeepsBindingsHostParametersAndSavedValues) {
    Util::EmbeddedResources resources;
    ASSERT_TRUE(
        resources.Load(Resources::RegisterEmbeddedArchive(), String(Util::EmbeddedResources::kResourceName)));
    DSP::Testing::ProfilerRegistryFixture profilerFixture;
    Host host;
    Transform transform(host, resources, profilerFixture.Build());
    Controller::KeyValueCodingMap canvas;  // the editor's root, with the set as its child "dsp"
    canvas.emplace("dsp", static_cast<KeyValueCoding*>(&transform.set));

    transform.Prepare(48000.0f, 1);
    // The lookup has to follow the first Prepare, because Initialize is what creates the element.
    // The path walks the canvas entry "dsp", then the element name, then the parameter key.
    auto* amount = KeyValueCoding::GetObjectForKeyPath<Controller::FloatParam>(canvas, "dsp.Tessaly.AMOUNT");
    ASSERT_NE(amount, nullptr);
    Receiver receiver;
    std::vector<float> heard;  // what a control bound to AMOUNT is told
    amount->GetChangedSignal().Connect(receiver, [&heard](const float& value) { heard.push_back(value); });
    amount->SetValue(0.7f);
    // Taken while AMOUNT is 0.7 and before the rebuild, so it is the reference for both
    // comparisons below.
    const Util::TypedValueDictionary saved = DSP::WriteElementStates(transform.set);
    const std::vector<DSP::PluginParameterInfo> hostParams = transform.GetHostParams();
    ASSERT_EQ(hostParams.size(), 5u);
    EXPECT_EQ(std::get<float>(transform.GetHostParamValue(0)), 0.7f);  // "Amount" is AMOUNT

    // A new sample rate: the plug-in core saves, rebuilds and restores.
    const DSP::Element* before = transform.set.macros.get();
    // Only the rate changes. The parameter list is already filled, so this Prepare keeps it and
    // just binds the handles again.
    transform.Prepare(44100.0f, 1);
    // `before` may point to a destroyed element by now, so it is compared as an address and not
    // dereferenced.
    ASSERT_NE(transform.set.macros.get(), before);
    // The same parameter object answers to the path after the rebuild, which is why the connection
    // made to `amount` still delivers.
    EXPECT_EQ(KeyValueCoding::GetObjectForKeyPath<Controller::FloatParam>(canvas, "dsp.Tessaly.AMOUNT"),
              amount);
    EXPECT_EQ(transform.GetHostParams().size(), hostParams.size());
    EXPECT_EQ(std::get<DSP::ElementParam<float>>(transform.GetHostParamHandles()[0]).Get(),
              std::get<DSP::ElementParam<float>>(*transform.set.macros->GetParam("AMOUNT")).Get());
    // The rebuilt element does not carry the saved values yet, so the first flag is false.
    // Applying the saved state below turns it true.
    EXPECT_EQ(DSP::CompareElementStates(transform.set, saved, 0.0f), (DSP::StateComparison{false, true}));

    DSP::ApplyElementStates(transform.set, DSP::ReadElementStates(saved));
    EXPECT_EQ(DSP::CompareElementStates(transform.set, saved, 0.0f), (DSP::StateComparison{true, true}));
    EXPECT_EQ(amount->GetValue(), 0.7f);
    EXPECT_EQ(std::get<float>(transform.GetHostParamValue(0)), 0.7f);
    // Guards front() and back(), which are undefined on an empty vector. Notifications between the
    // first and the last are not checked.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), 0.7f);
    EXPECT_EQ(heard.back(), 0.7f);  // the bound control follows the restore
}

}  // namespace
