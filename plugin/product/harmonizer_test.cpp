#include "plugin/product/harmonizer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"
#include "plugin/product/harmony_engine_params.h"
#include "plugin/product/harmony_engine_test_support.h"

namespace {

using DSP::Side;
using DSP::TessalyElements::Harmonizer;
using DSP::Testing::HarmonyEngineStandIn;
using Shelf = DSP::Shared::EqualizerIIR::BandParam;

using namespace DSP::TessalyElements::EngineParams;

using namespace DSP::TessalyElements::HarmonizerParams;
namespace HarmonizerParams = DSP::TessalyElements::HarmonizerParams;
namespace EngineParams = DSP::TessalyElements::EngineParams;

// Builds a fresh harmonizer for each test, so parameter changes do not carry over. Member order
// matters: the host is declared first and so outlives the harmonizer that points to it.
class HarmonizerTest : public testing::Test {
protected:
    HarmonizerTest() {
        host.live = false;
        harmonizer = std::make_unique<Harmonizer>(
            &host, 44100.0f, 0, [this](DSP::ElementHost* h, float rate, int layout) {
                auto made = std::make_unique<HarmonyEngineStandIn>(h, rate, layout);
                // Kept as a plain pointer for inspection while ownership moves to the harmonizer,
                // so it is valid only as long as the harmonizer lives. The member's nullptr
                // initializer runs before the constructor body and does not undo this assignment.
                engine = made.get();
                return made;
            });
    }

    // Writing on the audio side runs the listeners, so the engine can be inspected straight after
    // the call.
    void SetFloat(uint32_t index, float value) { harmonizer->SetFloatParamValue(Side::kAudio, index, value); }
    void SetBool(uint32_t index, bool value) { harmonizer->SetBoolParamValue(Side::kAudio, index, value); }

    DSP::TestElementHost host;
    HarmonyEngineStandIn* engine = nullptr;
    std::unique_ptr<Harmonizer> harmonizer;
};

// One expected engine float; the name appears in the failure message, where a bare index would say
// little.
struct EngineValue {
    const char* name;
    uint32_t index;
    float expected;
};

// Goes on after a mismatch, so a single run reports each wrong row.
void ExpectFloats(const HarmonyEngineStandIn& engine, std::initializer_list<EngineValue> rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(engine.Float(row.index), row.expected);
    }
}

TEST_F(HarmonizerTest, RegistersItsSixtyEightParameters) {
    EXPECT_EQ(harmonizer->GetName(), "Tessaly Harmonizer");
    EXPECT_EQ(harmonizer->GetNumParams(), 68u);
    // Samples from both ends of the table and the edges of several blocks, such as 16 for the last
    // custom note and 41 for the last voice gain. One registration too many or too few would shift
    // the names after it.
    const std::pair<uint32_t, const char*> names[] = {
        {0, "Bypass"},
        {4, "Reference Pitch"},
        {16, "Custom Note 12"},
        {21, "Low Latency"},
        {30, "Voice Interval Direction 1"},
        {41, "Voice Gain 4"},
        {54, "Voice 1 Pitch LFO Amount"},
        {61, "Voice 4 Time LFO Amount"},
        {63, "Low Shelf Freq"},
        {66, "High Shelf Gain"},
        {67, "Vocal Range"},
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ(harmonizer->GetParamName(index), name);
    // Saved neither in the instance state nor in the registry: starts off in every new instance.
    EXPECT_EQ(harmonizer->FindParam(String("Solo Mute")).storage, DSP::ParamDescription::kStorageNowhere);
    EXPECT_EQ(harmonizer->FindParam(String("Bypass")).storage, DSP::ParamDescription::kStorageInstanceState);
}

// Makes no changes first, so it shows that construction alone brings the defaults to the engine.
// Voices 3 and 4 read -60 although their gain parameter is -12, because they start disabled.
TEST_F(HarmonizerTest, DefaultsBecomeTheEngineVoices) {
    ExpectFloats(*engine, {
                              {"voice 1 gain", Gain(1), -12.0f},
                              {"voice 2 gain", Gain(2), -12.0f},
                              {"voice 3 off", Gain(3), -60.0f},
                              {"voice 4 off", Gain(4), -60.0f},
                              {"voice 1 pan", Pan(1), -66.0f},
                              {"voice 5 pan, as voice 1", Pan(5), -66.0f},
                              {"voice 12 pan, as voice 4", Pan(12), 33.0f},
                              {"voice 4 delay", Delay(4), 13.0f},
                              {"pitch LFO phase 1", PitchLfoPhase(1), 135.0f},
                              {"time LFO phase 4", TimeLfoPhase(4), 270.0f},
                              {"formant scaling", 17, 0.1f},
                          });
    // Down 4, Up 3, Down Oct., Up Oct.
    const unsigned intervals[] = {4, 9, 0, 14};
    // Follows UpdateVoiceInterval: 6 - 2 = 4, 8 + 1 = 9, 6 - 6 = 0 and 8 + 6 = 14.
    for (uint32_t v = 1; v <= 4; ++v)
        EXPECT_EQ(engine->Enum(Interval(v)), intervals[v - 1]) << v;
}

TEST_F(HarmonizerTest, SpreadsScaleEveryVoiceAndClampToTheRange) {
    SetFloat(kGainSpread, 200.0f);  // -12 doubled is -24, below the range
    SetFloat(kPanSpread, 200.0f);   // -66 doubled is -132
    // Voice 4's default of 13 doubles to 26, inside the range, so this one shows scaling without
    // the limit. Engine voices 8 and 12 must follow it.
    SetFloat(kDelaySpread, 200.0f);
    ExpectFloats(*engine, {
                              {"gain 1", Gain(1), -20.0f},
                              {"disabled voice stays silent", Gain(3), -60.0f},
                              {"pan 1", Pan(1), -100.0f},
                              {"pan 5", Pan(5), -100.0f},
                              {"pan 9", Pan(9), -100.0f},
                              {"delay 4", Delay(4), 26.0f},
                              {"delay 8", Delay(8), 26.0f},
                              {"delay 12", Delay(12), 26.0f},
                          });
    SetFloat(kGainSpread, 0.0f);  // the spread scales a dB value toward 0
    EXPECT_FLOAT_EQ(engine->Float(Gain(2)), 0.0f);
    // Shows that the enable switch wins over the spread, which would otherwise lift this voice to
    // 0 dB.
    EXPECT_FLOAT_EQ(engine->Float(Gain(4)), -60.0f);
    // Enabling recomputes the gain with the spread still at 0: -12 times 0 is 0.
    SetBool(VoiceEnable(4), true);
    EXPECT_FLOAT_EQ(engine->Float(Gain(4)), 0.0f);
    // The pan spread is still 200 from above, so 40 becomes 80, read here from engine voice 6,
    // which shares voice 2's setting.
    SetFloat(VoicePan(2), 40.0f);
    EXPECT_FLOAT_EQ(engine->Float(Pan(6)), 80.0f);
}

TEST_F(HarmonizerTest, UnisonIgnoresTheIntervalSize) {
    // Direction 1 is Unison; voice 2 starts as Up, so this changes its engine value from 9 to 7.
    harmonizer->SetEnumParamValue(Side::kAudio, VoiceDirection(2), 1);
    EXPECT_EQ(engine->Enum(Interval(2)), 7u);
    // Changing the size runs the same listener again, which must still arrive at 7 and not at 14,
    // the octave up.
    harmonizer->SetEnumParamValue(Side::kAudio, VoiceInterval(2), 6);
    EXPECT_EQ(engine->Enum(Interval(2)), 7u);
}

TEST_F(HarmonizerTest, SoloHarmonySilencesTheLeadVoice) {
    // Both index namespaces are imported and each has a kLeadGain, so the name has to be
    // qualified: the harmonizer's index for writing, the engine's for reading.
    SetFloat(HarmonizerParams::kLeadGain, -6.0f);
    EXPECT_FLOAT_EQ(engine->Float(EngineParams::kLeadGain), -6.0f);
    SetBool(kSoloHarmony, true);
    EXPECT_FLOAT_EQ(engine->Float(EngineParams::kLeadGain), -60.0f);
    // Set during solo, this must not reach the engine yet; the last check finds it there once solo
    // ends.
    SetFloat(HarmonizerParams::kLeadGain, -3.0f);
    EXPECT_FLOAT_EQ(engine->Float(EngineParams::kLeadGain), -60.0f);
    SetBool(kSoloHarmony, false);
    EXPECT_FLOAT_EQ(engine->Float(EngineParams::kLeadGain), -3.0f);
}

TEST_F(HarmonizerTest, MidiControlHandsAllTwelveVoicesToTheNotes) {
    SetBool(kMidiControl, true);
    EXPECT_EQ(engine->Enum(kActiveVoices), 12u);
    for (uint32_t e = 1; e <= 12; ++e) {
        EXPECT_FLOAT_EQ(engine->Float(Gain(e)), -60.0f) << e;
        EXPECT_TRUE(engine->Bool(EnableOverride(e))) << e;
    }
    // On the way back the gains are recomputed: voice 1 returns to -12, and voice 3 stays at -60
    // because it is disabled.
    SetBool(kMidiControl, false);
    EXPECT_EQ(engine->Enum(kActiveVoices), 4u);
    EXPECT_FLOAT_EQ(engine->Float(Gain(1)), -12.0f);
    EXPECT_FLOAT_EQ(engine->Float(Gain(3)), -60.0f);
    // Voice 7 lies beyond the harmonizer's four, so this shows the override is cleared on the
    // higher voices too.
    EXPECT_FALSE(engine->Bool(EnableOverride(7)));
}

// Correction is one setting for the whole engine, so all twelve voices are checked, including
// those that are not active by default.
TEST_F(HarmonizerTest, CorrectionReachesEveryEngineVoice) {
    SetFloat(kPitchCorrection, 35.0f);
    for (uint32_t e = 1; e <= 12; ++e)
        EXPECT_FLOAT_EQ(engine->Float(Correction(e)), 35.0f) << e;
}

TEST_F(HarmonizerTest, DoublingSetUpMakesTwoDetunedUnisonVoices) {
    harmonizer->SetUpDoublingVoices();
    EXPECT_EQ(engine->Enum(kActiveVoices), 2u);
    EXPECT_EQ(engine->Enum(Interval(1)), 7u);
    EXPECT_EQ(engine->Enum(Interval(2)), 7u);
    // Engine indices 2 to 13 are the twelve custom notes; the set-up leaves the first two on, and
    // the third and the last stand for those switched off.
    EXPECT_TRUE(engine->Bool(2));
    EXPECT_TRUE(engine->Bool(3));
    EXPECT_FALSE(engine->Bool(4));
    EXPECT_FALSE(engine->Bool(13));
    ExpectFloats(*engine, {
                              {"detune 1", Detune(1), 5.0f},
                              {"detune 2", Detune(2), -5.0f},
                              {"no correction", Correction(1), 0.0f},
                              {"no delay", Delay(2), 0.0f},
                              {"pitch LFO phase 1", PitchLfoPhase(1), 0.0f},
                              {"time LFO phase 1", TimeLfoPhase(1), 360.0f},
                              {"time LFO rate 1", TimeLfoRate(1), 0.3f},
                              {"time LFO rate 2", TimeLfoRate(2), 1.0f},
                              {"reference pitch", 20, 440.0f},
                          });
    // The harmonizer's own voice values are untouched.
    EXPECT_EQ(std::get<float>(harmonizer->GetParamValueByName(Side::kAudio, String("Voice Gain 1"))), -12.0f);
}

TEST_F(HarmonizerTest, BuildsTheShelvesUnbypassedAtQ12) {
    auto& eq = harmonizer->GetEqualizer();
    // Values are looked up by name, so the band and kind are first turned into an index and then
    // into the parameter's name.
    const auto value = [&](Shelf kind, uint32_t band) {
        return eq.GetParamValueByName(Side::kAudio, eq.GetParamName(eq.GetBandParamIndex(kind, band)));
    };
    EXPECT_FALSE(std::get<bool>(eq.GetParamValueByName(Side::kAudio, eq.GetParamName(2))));
    for (uint32_t band = 0; band < 2; ++band) {
        SCOPED_TRACE(band);
        EXPECT_TRUE(std::get<bool>(value(Shelf::kEnable, band)));
        EXPECT_FLOAT_EQ(std::get<float>(value(Shelf::kQ, band)), 12.0f);
        // The gain of 0 and the two frequencies below come from the harmonizer's shelf parameters,
        // while enable, Q and shape come from ConfigureEqualizer.
        EXPECT_FLOAT_EQ(std::get<float>(value(Shelf::kGain, band)), 0.0f);
    }
    EXPECT_EQ(std::get<unsigned>(value(Shelf::kShape, 0)), 1u);
    EXPECT_EQ(std::get<unsigned>(value(Shelf::kShape, 1)), 2u);
    EXPECT_FLOAT_EQ(std::get<float>(value(Shelf::kFrequency, 0)), 200.0f);
    EXPECT_FLOAT_EQ(std::get<float>(value(Shelf::kFrequency, 1)), 4000.0f);
}

TEST_F(HarmonizerTest, BypassAndSoloMuteResetTheEngineAndDropTheLatency) {
    engine->latency = 2444;
    engine->maxLatency = 2930;
    EXPECT_EQ(harmonizer->GetLatency(Side::kAudio), 2444u);
    // The maximum is passed on from the engine unchanged, whereas the current latency depends on
    // the switches.
    EXPECT_EQ(harmonizer->GetMaxLatency(), 2930u);
    // Both switches have to behave alike. Each pass ends with its switch off, so the second starts
    // from an active harmonizer.
    for (const uint32_t index : {kBypass, kSoloMute}) {
        SCOPED_TRACE(index);
        std::vector<float> audio(64, 0.25f);
        float* channels[] = {audio.data()};
        harmonizer->Process(64, channels);  // the engine has state to lose
        const int resets = engine->resets;
        // Drops the notices of earlier steps, so the exact comparisons below count only this
        // switch's own.
        host.latencyChanges.clear();
        SetBool(index, true);
        EXPECT_FALSE(harmonizer->IsActive(Side::kAudio));
        EXPECT_EQ(harmonizer->GetLatency(Side::kAudio), 0u);
        // Asks only for an increase, so more than one reset per switch would pass too.
        EXPECT_GT(engine->resets, resets);
        EXPECT_EQ(host.latencyChanges, (std::vector<DSP::Side>{DSP::kAudioSide}));
        const int afterOn = engine->resets;
        SetBool(index, false);
        EXPECT_EQ(engine->resets, afterOn);  // switching off tells the host again, without a reset
        EXPECT_EQ(host.latencyChanges, (std::vector<DSP::Side>{DSP::kAudioSide, DSP::kAudioSide}));
        EXPECT_TRUE(harmonizer->IsActive(Side::kAudio));
    }
}

TEST_F(HarmonizerTest, ProcessingAllocatesNothingAndFeedsTheMeter) {
    harmonizer->GetMeter().GetDelegate().AddSubscriber();
    harmonizer->Process(0, nullptr);  // the meter's shuttle reaches the audio side
    harmonizer->Idle();
    // Allocated and filled before counting starts, so the counter sees only what Process does.
    std::vector<float> audio(4096);
    // The fixed seed feeds the same noise to every run.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (float& x : audio)
        x = noise(random);
    float* channels[] = {audio.data()};
    // Makes the 4096-frame call run as four chunks of 1024, which is what gives the sample offsets
    // something to show.
    host.maxBlockSize = 1024;
    DSP::Testing::StartCountingAllocations();
    harmonizer->Process(4096, channels);
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    // Each result's time carries the element's sample offset within the call: 1024·k in the k-th 1024-frame
    // chunk (the meter once stamped every result of a call with the call's start).
    const auto& produced = harmonizer->GetMeter().GetDelegate().GetManager().producedList;
    // Sixteen results over 4096 frames is one per 256, four to a chunk. The assertion ends the
    // test on any other count, since i / 4 would then no longer name the chunk.
    ASSERT_EQ(produced.size(), 16u);
    // The integer division gives the chunk: results 0 to 3 carry time 0, 4 to 7 carry 1024, and 12
    // to 15 carry 3072.
    for (size_t i = 0; i < produced.size(); ++i)
        EXPECT_EQ(produced[i]->time, 1024u * (i / 4)) << i;
}

}  // namespace
