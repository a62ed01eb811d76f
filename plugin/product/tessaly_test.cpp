#include "plugin/product/tessaly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"
#include "plugin/product/harmony_engine_params.h"
#include "plugin/product/harmony_engine_test_support.h"
#include "plugin/product/tessaly_param.h"

namespace {

using DSP::Side;
using DSP::TessalyElements::Tessaly;
using DSP::Testing::HarmonyEngineStandIn;
namespace ep = DSP::TessalyElements::EngineParams;

// Holds the element with its host and a view of the generator inside it. The lambda writes the
// engine member while Tessaly is being constructed, so engine is set by the time the constructor
// returns.
struct Rig {
    explicit Rig(float rate = 44100.0f, int layout = 1, uint32_t engineLatency = 0) {
        tessaly = std::make_unique<Tessaly>(&host, rate, layout,
                                            [&, engineLatency](DSP::ElementHost* h, float r, int l) {
                                                auto made = std::make_unique<HarmonyEngineStandIn>(h, r, l);
                                                made->latency = engineLatency;
                                                // The dry lines are sized to the maximum latency, so
                                                // it must never be below the current one: 300 leaves
                                                // it at 2930, while 5000 would raise it to 5000.
                                                made->maxLatency = std::max(engineLatency, 2930u);
                                                // Not owned: the pointer is good only as long as
                                                // tessaly lives.
                                                engine = made.get();
                                                return made;
                                            });
    }

    // Looks the value up by name from its index, and throws if that parameter holds no float.
    float HarmonizerFloat(uint32_t index) const {
        return std::get<float>(tessaly->GetHarmonizer().GetParamValueByName(
            Side::kAudio, tessaly->GetHarmonizer().GetParamName(index)));
    }
    void Set(TessalyParam::Value param, float value) {
        tessaly->SetFloatParamValue(Side::kAudio, param, value);
    }

    // Must stay ahead of tessaly, so that it is destroyed after the element that was given its
    // address.
    DSP::TestElementHost host;
    HarmonyEngineStandIn* engine = nullptr;
    std::unique_ptr<Tessaly> tessaly;
};

TEST(AmountGainDb, SendsTheStatedDecibels) {
    // For 25 the root of 0.25 is 0.5, so the result is -60 + 30 = -30. The function itself does
    // not clamp; the -20 dB floor comes later, in the harmonizer.
    const std::pair<float, float> rows[] = {{100.0f, 0.0f}, {25.0f, -30.0f}, {0.0f, -60.0f}};
    for (const auto& [amount, db] : rows)
        EXPECT_NEAR(DSP::TessalyElements::AmountGainDb(amount), db, 1e-5f) << amount;
}

// One row sets one macro and lists the harmonizer parameters to check afterwards; indices it
// leaves out are not examined.
struct MacroCase {
    const char* name;
    TessalyParam::Value param;
    float value;
    std::vector<std::pair<uint32_t, float>> harmonizer;  // index, applied value
};

// What each macro leaves in the harmonizer. The voice gains clamp at -20 dB: every AMOUNT up to 44.4 gives
// -20 dB doubles, and AMOUNT 0 does not silence them.
TEST(Tessaly, MacrosSetTheHarmonizersVoicesOneAndTwo) {
    // For 81 the root of 0.81 is 0.9, which gives -6 dB. For 44.4 it is about 0.6663, or -20.02
    // dB, just under the floor. WIDTH moves the two voices in opposite directions, and HUMANIZE
    // scales linearly, so 50 gives half of each value at 100.
    const MacroCase cases[] = {
        {"amount 100", TessalyParam::AMOUNT, 100.0f, {{17, 0.0f}, {38, 0.0f}, {39, 0.0f}}},
        {"amount 25 sends -30", TessalyParam::AMOUNT, 25.0f, {{17, 0.0f}, {38, -20.0f}, {39, -20.0f}}},
        {"amount 44.4", TessalyParam::AMOUNT, 44.4f, {{38, -20.0f}}},
        {"amount 0", TessalyParam::AMOUNT, 0.0f, {{38, -20.0f}, {39, -20.0f}}},
        {"amount 81", TessalyParam::AMOUNT, 81.0f, {{38, -6.0f}, {39, -6.0f}}},
        {"width 0", TessalyParam::WIDTH, 0.0f, {{46, 0.0f}, {47, 0.0f}}},
        {"width 100", TessalyParam::WIDTH, 100.0f, {{46, -100.0f}, {47, 100.0f}}},
        {"humanize 100",
         TessalyParam::HUMANIZE,
         100.0f,
         {{54, 20.0f}, {55, 20.0f}, {58, 45.0f}, {59, 50.0f}}},
        {"humanize 50", TessalyParam::HUMANIZE, 50.0f, {{54, 10.0f}, {58, 22.5f}, {59, 25.0f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Set(TessalyParam::WIDTH, 30.0f);  // away from every row's target, so each row really sets
        rig.Set(TessalyParam::HUMANIZE, 1.0f);
        // AMOUNT 50 gives about -17.6 dB, above the floor, so rows that expect -20 do see the gain
        // move.
        rig.Set(TessalyParam::AMOUNT, 50.0f);
        rig.Set(c.param, c.value);
        for (const auto& [index, expected] : c.harmonizer)
            EXPECT_NEAR(rig.HarmonizerFloat(index), expected, 1e-4f) << index;
    }
    // The LFO amounts are proxies: they reach the generator's voices 1 and 2.
    Rig rig;
    rig.Set(TessalyParam::HUMANIZE, 100.0f);
    EXPECT_FLOAT_EQ(rig.engine->Float(ep::PitchLfoAmount(2)), 20.0f);
    EXPECT_FLOAT_EQ(rig.engine->Float(ep::TimeLfoAmount(2)), 50.0f);
}

TEST(Tessaly, SoloLeavesOnlyTheDoubles) {
    Rig rig;
    rig.tessaly->SetBoolParamValue(Side::kAudio, TessalyParam::SOLO, true);
    // SOLO turns the lead down to -60 dB in the generator.
    EXPECT_FLOAT_EQ(rig.engine->Float(ep::kLeadGain), -60.0f);
}

TEST(Tessaly, RegistersTheFiveMacros) {
    Rig rig;
    EXPECT_EQ(rig.tessaly->GetName(), "Tessaly");
    EXPECT_EQ(rig.tessaly->GetNumParams(), 5u);
    // Relies on the enumerators running from 0 without gaps and on the element registering its
    // parameters in that order. WAVE_XY comes after HUMANIZE and is left out, hence five and not
    // six.
    for (int32_t p = TessalyParam::SOLO; p <= TessalyParam::HUMANIZE; ++p) {
        EXPECT_EQ(rig.tessaly->GetParamName(static_cast<uint32_t>(p)), TessalyParamName(p));
    }
    EXPECT_EQ(rig.tessaly->GetMeterObjects().count(String("HarmonizerModuleMFCC")), 1u);
    // The doubling set-up ran: two unison voices at +5 and -5 cents.
    EXPECT_FLOAT_EQ(rig.engine->Float(ep::Detune(1)), 5.0f);
    EXPECT_FLOAT_EQ(rig.engine->Float(ep::Detune(2)), -5.0f);
}

TEST(Tessaly, FadesOverTheStatedLengths) {
    // The first length is 0.1 s for the bypass crossfade, the second 0.01 s for a change of dry
    // delay: at 48000 Hz, 4800 and 480 samples.
    const std::pair<float, std::pair<uint32_t, uint32_t>> rows[] = {
        {44100.0f, {4410, 441}}, {48000.0f, {4800, 480}}, {96000.0f, {9600, 960}}};
    for (const auto& [rate, lengths] : rows) {
        Rig rig(rate);
        EXPECT_EQ(rig.tessaly->GetBypassCrossfadeLength(), lengths.first) << rate;
        EXPECT_EQ(rig.tessaly->GetDryFadeSamples(), lengths.second) << rate;
    }
}

TEST(Tessaly, RefusesAFormatItCannotProcess) {
    DSP::TestElementHost host;
    const auto make = [&](float rate, int layout) {
        // A working generator is supplied every time, so a throw cannot come from a missing one.
        return std::make_unique<Tessaly>(&host, rate, layout, [](DSP::ElementHost* h, float r, int l) {
            return std::make_unique<HarmonyEngineStandIn>(h, r, l);
        });
    };
    EXPECT_THROW(make(44100.0f, 37), std::invalid_argument);  // "no layout": 0 channels
    EXPECT_THROW(make(44100.0f, 99), std::invalid_argument);
    EXPECT_THROW(make(0.0f, 1), std::invalid_argument);
    EXPECT_THROW(make(-44100.0f, 1), std::invalid_argument);
    // NaN needs its own row: it compares false with everything, so a check for rate <= 0 alone
    // would let it through.
    EXPECT_THROW(make(std::numeric_limits<float>::quiet_NaN(), 1), std::invalid_argument);
    EXPECT_THROW(make(std::numeric_limits<float>::infinity(), 1), std::invalid_argument);
    EXPECT_NO_THROW(make(44100.0f, 36));  // 24 channels
}

// Stereo noise, processed in calls of the given sizes.
std::vector<std::vector<float>> ProcessInCalls(Rig& rig, const std::vector<std::vector<float>>& input,
                                               const std::vector<uint32_t>& sizes, int bypassAt = -1) {
    auto output = input;
    size_t done = 0;
    for (const uint32_t size : sizes) {
        // Checked only at the start of a call, so a bypassAt inside a call waits for the next one.
        if (bypassAt >= 0 && done >= static_cast<size_t>(bypassAt)) {
            rig.tessaly->SetBoolParamValue(Side::kAudio, TessalyParam::BYPASS, true);
        }
        float* channels[] = {output[0].data() + done, output[1].data() + done};
        rig.tessaly->Process(size, channels);
        done += size;
    }
    return output;
}

std::vector<std::vector<float>> Noise(size_t frames, unsigned seed) {
    // One random sequence fills both channels in turn, so they differ and a mix-up between them
    // would show. The fixed seed makes every run the same.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<std::vector<float>> signal(2, std::vector<float>(frames));
    for (auto& channel : signal)
        for (float& x : channel)
            x = noise(random);
    return signal;
}

TEST(Tessaly, BypassGivesTheInputDelayedByTheReportedLatency) {
    constexpr uint32_t kLatency = 300;
    Rig rig(44100.0f, 1, kLatency);
    ASSERT_EQ(rig.tessaly->GetLatency(Side::kAudio), kLatency);
    const auto input = Noise(20000, 3);
    std::vector<uint32_t> sizes(40, 500);
    const auto output = ProcessInCalls(rig, input, sizes, 0);
    // After the crossfade the dry path alone is heard, aligned to the latency.
    for (size_t c = 0; c < 2; ++c) {
        // The crossfade ends by frame 4410 and one more call is left as margin. The lowest input
        // index read is 4910 - 300 = 4610, so the subtraction cannot wrap.
        for (size_t n = 4410 + 500; n < output[c].size(); ++n) {
            ASSERT_EQ(output[c][n], input[c][n - kLatency]) << c << " " << n;
        }
    }
}

TEST(Tessaly, TheSameOutputForAnySplitOfTheInput) {
    const auto input = Noise(12000, 9);
    Rig whole(44100.0f, 1, 120);
    const auto reference = ProcessInCalls(whole, input, {6000, 6000}, 6000);
    Rig split(44100.0f, 1, 120);
    std::mt19937 random(17);
    std::uniform_int_distribution<uint32_t> size(1, 1500);
    std::vector<uint32_t> sizes;
    uint32_t total = 0;
    // Random calls are cut to fill exactly 6000 frames before the second loop does the same again.
    // A call straddling frame 6000 would delay the switch to BYPASS, and the output would rightly
    // differ from the reference. Since total is below 6000 inside the loop, no call is empty.
    while (total < 6000) {
        sizes.push_back(std::min(size(random), 6000 - total));
        total += sizes.back();
    }
    total = 0;
    while (total < 6000) {
        sizes.push_back(std::min(size(random), 6000 - total));
        total += sizes.back();
    }
    EXPECT_EQ(ProcessInCalls(split, input, sizes, 6000), reference);
}

TEST(Tessaly, ProcessingAllocatesNothing) {
    Rig rig(44100.0f, 1, 200);
    auto audio = Noise(8192, 1);
    float* channels[] = {audio[0].data(), audio[1].data()};
    rig.tessaly->Process(512, channels);
    // Switched before counting, so only processing is measured. The call of 8192 then covers the
    // whole crossfade of 4410 frames and the dry signal after it.
    rig.tessaly->SetBoolParamValue(Side::kAudio, TessalyParam::BYPASS, true);
    DSP::Testing::StartCountingAllocations();
    rig.tessaly->Process(8192, channels);
    rig.tessaly->Process(1, channels);
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
}

}  // namespace
