// The whole product as the plug-in core runs it: host calls cut into chunks through the transform, the
// macros set through the host-parameter list, measured at the output.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "dsp/engines/pitch/pitch_test_signals.h"
#include "dsp/framework/kernels/allocation_counter.h"
#include "plugin/product/product_signals_test_support.h"
#include "plugin/product/transform_test_support.h"

namespace {

using DSP::Side;
using DSP::Testing::MultiChannel;
using DSP::Testing::TransformRig;
namespace hp = DSP::TessalyElements::HarmonizerParams;

// Host parameter indices, in the map's order.
enum HostParam : uint32_t { kAmount, kSeparation, kVariation, kBypass, kEffectOnly };

struct Setting {
    HostParam param;
    float value;
};

class ProductAudio : public ::testing::Test {
protected:
    std::unique_ptr<DSP::Transform> Make(float rate = 44100.0f, const std::vector<Setting>& settings = {}) {
        rig.host.sampleRate = rate;
        auto transform = rig.Make();
        for (const Setting& s : settings)
            EXPECT_TRUE(transform->SetHostParamValue(Side::kAudio, s.param, s.value));
        return transform;
    }
    static DSP::TessalyElements::Harmonizer& HarmonizerOf(DSP::Transform& transform) {
        return transform.GetSet().GetElement()->GetHarmonizer();
    }
    static void DoublesOff(DSP::Transform& transform) {
        for (uint32_t v : {1u, 2u})
            HarmonizerOf(transform).SetBoolParamValue(Side::kAudio, hp::VoiceEnable(v), false);
    }
    static uint32_t Latency(DSP::Transform& transform) {
        return transform.GetSet().GetElement()->GetLatency(Side::kAudio);
    }

    TransformRig rig;
};

std::vector<uint32_t> EvenCalls(size_t total, uint32_t size) {
    std::vector<uint32_t> calls(total / size, size);
    if (total % size != 0) calls.push_back(static_cast<uint32_t>(total % size));
    return calls;
}

// The largest difference from the input delayed by `latency`, from frame `from` on.
float WorstNullError(const MultiChannel& output, const MultiChannel& input, uint32_t latency, size_t from) {
    float worst = 0.0f;
    for (size_t c = 0; c < output.size(); ++c) {
        for (size_t n = from; n < output[c].size(); ++n) {
            const float expected = n >= latency ? input[c][n - latency] : 0.0f;
            worst = std::max(worst, std::fabs(output[c][n] - expected));
        }
    }
    return worst;
}

struct SplitCase {
    const char* name;
    std::vector<Setting> settings;
    unsigned seed;
};

TEST_F(ProductAudio, TheSameOutputForAnySplitOfTheCalls) {
    const SplitCase cases[] = {
        {"defaults", {}, 11},
        {"humanized, wide, amount 60", {{kVariation, 100.0f}, {kSeparation, 100.0f}, {kAmount, 60.0f}}, 23},
    };
    constexpr uint32_t kFrames = 50000;
    const MultiChannel input = DSP::Testing::PulseVoice(kFrames, 4);
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        MultiChannel whole = input;  // one call, cut into chunks of 8192
        TransformRig::Run(*Make(44100.0f, c.settings), whole, {kFrames});
        MultiChannel split = input;
        TransformRig::Run(*Make(44100.0f, c.settings), split,
                          DSP::Testing::RandomCallSizes(kFrames, 20000, c.seed));
        EXPECT_EQ(split, whole);
    }
}

TEST_F(ProductAudio, ProcessingAllocatesNothing) {
    auto transform = Make();
    MultiChannel audio = DSP::Testing::PulseVoice(60000, 2);
    TransformRig::Run(*transform, audio, {512});
    // Made before counting: the call lists are the test's own heap blocks.
    const std::vector<uint32_t> before = {20000, 1, 8192, 333}, after = {20000, 4096};
    const Setting changes[] = {
        {kAmount, 40.0f}, {kSeparation, 90.0f}, {kVariation, 70.0f}, {kEffectOnly, 1.0f}, {kBypass, 1.0f}};
    DSP::Testing::StartCountingAllocations();
    TransformRig::Run(*transform, audio, before);
    for (const Setting& s : changes)
        (void)transform->SetHostParamValue(Side::kAudio, s.param, s.value);
    TransformRig::Run(*transform, audio, after);
    const uint64_t heapCalls = DSP::Testing::StopCountingAllocations();
    EXPECT_EQ(heapCalls, 0u);
    EXPECT_EQ(rig.host.GetElementHost().GetHeapFallbackCount(), 0u);
}

struct NullCase {
    const char* name;
    bool bypassFromStart;
    bool solo;
    bool doublesOff;
    // Bypass switched on and off again at these frames (0: not switched).
    uint32_t bypassOnAt, bypassOffAt;
    size_t checkFrom;  // after the crossfade into bypass
    float tolerance;
};

// Whatever the mode, the dry signal that the bypass crossfades to lines up with the processed lead.
TEST_F(ProductAudio, NullsAgainstTheInputDelayedByTheLatency) {
    const NullCase cases[] = {
        {"bypass", true, false, false, 0, 0, 4410, 0.0f},
        {"doubles only, bypassed", true, true, false, 0, 0, 4410, 0.0f},
        {"both doubles off", false, false, true, 0, 0, 0, 0.0f},
        // Mid-crossfade a·x + (1 − a)·x rounds in the last bit.
        {"both doubles off, bypass on and off", false, false, true, 10000, 30000, 0, 1e-6f},
    };
    // Both channels alike: the generator mixes a stereo lead to mono on its first channel.
    MultiChannel input = DSP::Testing::PulseVoice(44100, 8);
    input[1] = input[0];
    for (const NullCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto transform =
            Make(44100.0f, {{kBypass, c.bypassFromStart ? 1.0f : 0.0f}, {kEffectOnly, c.solo ? 1.0f : 0.0f}});
        if (c.doublesOff) DoublesOff(*transform);
        transform->Reset();  // the crossfade starts where it is asked to be
        MultiChannel output = input;
        if (c.bypassOnAt == 0) {
            TransformRig::Run(*transform, output, EvenCalls(input[0].size(), 512));
        } else {
            TransformRig::Run(*transform, output, {c.bypassOnAt});
            (void)transform->SetHostParamValue(Side::kAudio, kBypass, 1.0f);
            TransformRig::Run(*transform, output, {c.bypassOffAt - c.bypassOnAt}, c.bypassOnAt);
            (void)transform->SetHostParamValue(Side::kAudio, kBypass, 0.0f);
            TransformRig::Run(*transform, output, {static_cast<uint32_t>(input[0].size()) - c.bypassOffAt},
                              c.bypassOffAt);
        }
        const float worst = WorstNullError(output, input, Latency(*transform), c.checkFrom);
        std::printf("%s: worst difference from the delayed input %.3g\n", c.name, worst);
        EXPECT_LE(worst, c.tolerance);
    }
}

}  // namespace
