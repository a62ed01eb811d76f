#include "dsp/engines/harmony/auto_harmonize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/features/features_test_support.h"
#include "dsp/engines/pitch/pitch_test_signals_test_support.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::AutoHarmonize {
namespace {

constexpr float kRate = 44100.0f;
constexpr int kMono = 0, kStereo = 1, kThreeChannels = 3;
constexpr uint32_t kLatency = 2444;  // the pitch engine's at 44.1 kHz
using Channels = std::vector<std::vector<float>>;

struct Fixture {
    explicit Fixture(int layout = kMono) : element(std::make_unique<AutoHarmonize>(&host, kRate, layout)) {}

    void Set(uint32_t index, float value) { element->SetFloatParamValue(kAudioSide, index, value); }
    void Set(uint32_t index, unsigned value) { element->SetEnumParamValue(kAudioSide, index, value); }
    void Set(uint32_t index, bool value) {
        // "Learn Key" goes the way an editor or a restored state switches it: the GUI side first, where the
        // key detector's ring is made.
        if (index == AutoHarmonize::kLearnKey) element->SetBoolParamValue(kGuiSide, index, value);
        element->SetBoolParamValue(kAudioSide, index, value);
    }
    void SetVoice(uint32_t voice, AutoHarmonize::VoiceParamKind kind, float value) {
        Set(AutoHarmonize::VoiceParam(voice, kind), value);
    }
    void SilenceVoices() {
        for (uint32_t e = 0; e < AutoHarmonize::kVoiceCount; ++e)
            SetVoice(e, AutoHarmonize::kGain, -60.0f);
    }
    // Every voice audible at 0 dB, each a different interval.
    void TwelveVoices() {
        Set(AutoHarmonize::kActiveVoices, 12u);
        for (uint32_t e = 0; e < AutoHarmonize::kVoiceCount; ++e) {
            SetVoice(e, AutoHarmonize::kGain, 0.0f);
            Set(AutoHarmonize::VoiceParam(e, AutoHarmonize::kInterval), e < 6 ? 8u + e : 20u + (e - 6) % 5);
        }
    }

    /// `input` in calls whose sizes `sizes` answers; returns the output.
    template <class Sizes>
    Channels Run(Channels input, Sizes sizes) {
        std::vector<float*> pointers(input.size());
        for (std::size_t start = 0; start < input[0].size();) {
            const auto frames =
                static_cast<uint32_t>(std::min<std::size_t>(sizes(), input[0].size() - start));
            for (std::size_t c = 0; c < input.size(); ++c)
                pointers[c] = input[c].data() + start;
            element->Process(frames, pointers.data());
            start += frames;
        }
        return input;
    }
    Channels Run(const Channels& input, uint32_t block = 512) {
        return Run(input, [block] { return block; });
    }

    TestElementHost host;
    std::unique_ptr<AutoHarmonize> element;
};

std::vector<float> Voice(double seconds, double hz = 220.0) {
    return DSP::Testing::MakeVoice({kRate, seconds, hz, hz, 5.0, 20.0, 200.0}).samples;
}

std::vector<float> Delayed(const std::vector<float>& x, uint32_t by) {
    std::vector<float> y(x.size(), 0.0f);
    std::copy_n(x.begin(), x.size() - std::min<std::size_t>(by, x.size()), y.begin() + by);
    return y;
}

TEST(AutoHarmonize, ParameterTable) {
    Fixture f;
    AutoHarmonize& e = *f.element;
    ASSERT_EQ(e.GetNumParams(), 213u);
    const struct {
        uint32_t index;
        const char* name;
    } names[] = {{0, "Scale"},
                 {2, "Custom Note 1"},
                 {13, "Custom Note 12"},
                 {17, "Formant Scaling"},
                 {20, "Reference Pitch"},
                 {21, "Voice 1 Interval"},
                 {33, "Voice 1 Gain"},
                 {AutoHarmonize::VoiceParam(2, AutoHarmonize::kGain), "Voice 3 Gain"},
                 {AutoHarmonize::VoiceParam(11, AutoHarmonize::kTimeLfoPhase), "Voice 12 Time LFO Phase"},
                 {212, "Voice 12 Enable Override"}};
    for (const auto& [index, name] : names)
        EXPECT_EQ(e.GetParamName(index), String(name)) << index;
    const unsigned intervals[] = {4, 9, 0, 14, 0};
    for (uint32_t v = 0; v < 5; ++v)
        EXPECT_EQ(f.element->GetDelegate().GetValues().voices[v].interval, intervals[v]);
    EXPECT_EQ(e.FindEnumParam("Voice 1 Interval")->GetValueName(14), String("Up Oct."));
    EXPECT_EQ(e.FindEnumParam("Active Voices")->GetValueName(0), String("No Harmony"));
    EXPECT_TRUE(e.FindEnumParam("Active Voices")->GetValueName(7).IsNull());
    // proxies follow the engine's own parameters
    EXPECT_EQ(e.FindEnumParam("Vocal Range")->GetDefault(), 1u);
    f.Set(AutoHarmonize::kLowLatency, true);
    EXPECT_EQ(e.GetLatency(kAudioSide), 0u);
    EXPECT_EQ(e.GetNumChildren(), 1u);
    // the element is active while the engine's "Bypass" is off
    EXPECT_TRUE(e.IsActive(kAudioSide));
    f.element->GetDelegate().GetEngine().SetBoolParamValue(kAudioSide, Orvane::Orvane::kBypass, true);
    EXPECT_FALSE(e.IsActive(kAudioSide));
}

TEST(AutoHarmonize, LatencyAndTailInSamples) {
    Fixture f;
    EXPECT_EQ(f.element->GetLatency(kAudioSide), kLatency);
    EXPECT_EQ(f.element->GetMaxLatency(), 2930u);
    const uint32_t tail = f.element->GetTailLength(kAudioSide);
    EXPECT_EQ(tail, 9261u + 2930u + 2 * 441u);  // the voice-delay budget, the ring-out, two longest periods

    // The longest delay: a voice 100 ms late with a 100 ms time LFO at its deepest point when the input
    // ends (0.3 Hz × 0.5 s = 54° after the phase of 306°).
    f.SetVoice(0, AutoHarmonize::kDelay, 100.0f);
    f.SetVoice(0, AutoHarmonize::kTimeLfoAmount, 100.0f);
    f.SetVoice(0, AutoHarmonize::kTimeLfoPhase, 306.0f);
    f.SetVoice(0, AutoHarmonize::kGain, 0.0f);
    f.Set(AutoHarmonize::kLeadGain, -60.0f);
    auto input = Voice(0.5);
    input.resize(input.size() + kLatency + tail + 4096, 0.0f);
    const auto out = f.Run({input})[0];
    std::size_t last = 0;  // the last sample above −120 dB
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (std::fabs(out[i]) > 1e-6f) last = i;
    }
    EXPECT_GT(last, static_cast<std::size_t>(0.5 * kRate) + kLatency + 8820);  // the 200 ms are heard
    EXPECT_LT(last, static_cast<std::size_t>(0.5 * kRate) + kLatency + tail);
}

// Both voices at −60 dB (the bottom of "Voice %1 Gain") leave exactly the lead, delayed by the latency.
TEST(AutoHarmonize, VoicesAtMinus60DecibelsAreSilent) {
    Fixture f;
    f.SilenceVoices();
    const auto input = Voice(0.5);
    EXPECT_EQ(f.Run({input})[0], Delayed(input, kLatency));
    EXPECT_FALSE(f.element->GetDelegate().GetMixer().IsVoiceAudible(0));

    Fixture none;  // "No Harmony" mutes every voice as well
    none.Set(AutoHarmonize::kActiveVoices, 0u);
    EXPECT_EQ(none.Run({input})[0], Delayed(input, kLatency));
    for (unsigned e = 0; e < AutoHarmonize::kVoiceCount; ++e)
        EXPECT_FALSE(none.element->GetDelegate().GetMixer().IsVoiceAudible(e)) << e;

    Fixture lead;  // and "Lead Gain" −60 silences the lead
    lead.Set(AutoHarmonize::kLeadGain, -60.0f);
    lead.SilenceVoices();
    const auto out = lead.Run({input})[0];
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
}

// Each channel carries its own lead: the mono mix the analysis needs never replaces the first channel.
TEST(AutoHarmonize, StereoLeadKeepsEachChannel) {
    for (const bool learnKey : {false, true}) {
        Fixture f(kStereo);
        f.SilenceVoices();
        if (learnKey) f.Set(AutoHarmonize::kLearnKey, true);
        const auto left = Voice(0.3, 200.0), right = Voice(0.3, 300.0);
        const auto out = f.Run({left, right});
        EXPECT_EQ(out[0], Delayed(left, kLatency)) << "learn key " << learnKey;
        EXPECT_EQ(out[1], Delayed(right, kLatency)) << "learn key " << learnKey;
    }
}

// Three or more channels get no voices, however loud: each channel is its own delayed lead.
TEST(AutoHarmonize, ThreeChannelsGetNoVoices) {
    Fixture f(kThreeChannels);
    f.TwelveVoices();
    const auto a = Voice(0.3, 200.0), b = Voice(0.3, 250.0), c = Voice(0.3, 300.0);
    const auto out = f.Run({a, b, c});
    EXPECT_EQ(out[0], Delayed(a, kLatency));
    EXPECT_EQ(out[1], Delayed(b, kLatency));
    EXPECT_EQ(out[2], Delayed(c, kLatency));
}

TEST(AutoHarmonize, AnySplitOfTheInputGivesTheSameOutput) {
    const auto input = Voice(1.0);
    for (const bool twelve : {false, true}) {
        SCOPED_TRACE(twelve);
        const auto configure = [twelve](Fixture& f) {
            f.Set(AutoHarmonize::kLearnKey, true);
            if (twelve) f.TwelveVoices();
        };
        Fixture whole;
        configure(whole);
        const auto reference = whole.Run({input}, static_cast<uint32_t>(input.size()));
        Fixture split;
        configure(split);
        std::mt19937 rng(14);
        std::uniform_int_distribution<uint32_t> size(1, 700);
        const auto out = split.Run({input}, [&] { return size(rng); });
        EXPECT_EQ(out, reference);
        EXPECT_EQ(split.element->GetDelegate().GetValues().rootNote,
                  whole.element->GetDelegate().GetValues().rootNote);
    }
}

TEST(AutoHarmonize, ProcessingAllocatesNothingWithTwelveVoicesAndLearning) {
    for (const int layout : {kMono, kStereo}) {
        SCOPED_TRACE(layout);
        Fixture f(layout);
        f.TwelveVoices();
        f.Set(AutoHarmonize::kLearnKey, true);
        const auto voice = Voice(0.1);
        const auto progression = FeatureExtraction::Testing::Progression(
            FeatureExtraction::Testing::Cadence(60, true), 0.4, 2, kRate);
        std::vector<float> input(voice);
        input.insert(input.end(), progression.begin(), progression.end());
        Channels channels(layout == kStereo ? 2 : 1, input);
        std::vector<float*> pointers(channels.size());
        DSP::Testing::StartCountingAllocations();
        for (std::size_t start = 0; start + 8192 <= input.size(); start += 8192) {
            for (std::size_t c = 0; c < channels.size(); ++c)
                pointers[c] = channels[c].data() + start;
            f.element->Process(start % 3 == 0 ? 8192 : 100, pointers.data());
        }
        f.element->Reset();
        EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
        EXPECT_EQ(f.host.GetUsedBytes(), 0u);
    }
}

// A sine at A3, every voice audible on its own chromatic interval and fully corrected: each voice's note is
// in the output, and the lead is not (its gain is −60 dB).
TEST(AutoHarmonize, TwelveVoicesRunTogether) {
    Fixture f;
    f.TwelveVoices();
    f.Set(AutoHarmonize::kLeadGain, -60.0f);
    const auto input = DSP::Testing::Sine(static_cast<std::size_t>(2.0 * kRate), 220.0, kRate, 0.5);
    const auto out = f.Run({input})[0];
    const std::size_t skip = static_cast<std::size_t>(0.8 * kRate);
    double worst = 0.0;
    for (uint32_t e = 0; e < AutoHarmonize::kVoiceCount; ++e) {
        EXPECT_TRUE(f.element->GetDelegate().GetMixer().IsVoiceAudible(e));
        const double target = f.element->GetDelegate().GetTable().GetTargetFrequency(e);
        const double measured =
            DSP::Testing::MeasureFrequency(out.data() + skip, out.size() - skip, kRate, target, 4.0);
        const double cents = DSP::Testing::Cents(measured, target);
        EXPECT_LT(std::fabs(cents), 10.0) << "voice " << e + 1 << " at " << target << " Hz";
        worst = std::max(worst, std::fabs(cents));
    }
    std::printf("[ voices   ] twelve voices on A3: largest pitch error %.2f cents\n", worst);
}

TEST(AutoHarmonize, RatiosReadOneAfterReset) {
    Fixture f;
    f.Set(AutoHarmonize::kScale, 1u);
    f.Run({Voice(0.3, 233.0)});
    HarmonyDelegate& d = f.element->GetDelegate();
    EXPECT_NE(d.GetVoiceRatio(0), 1.0f);
    f.element->Reset();
    for (unsigned e = 0; e < AutoHarmonize::kVoiceCount; ++e)
        EXPECT_EQ(d.GetVoiceRatio(e), 1.0f) << e;
}

// An element that never learns a key holds no spectrum ring; the first switch-on on the GUI side makes it.
TEST(AutoHarmonize, TheKeyRingExistsOnceLearningIsSwitchedOn) {
    Fixture f;
    const KeyDetector& detector = f.element->GetDelegate().GetKeyDetector();
    EXPECT_FALSE(detector.HasSpectrumRing());
    f.element->SetBoolParamValue(kAudioSide, AutoHarmonize::kLearnKey, true);
    EXPECT_FALSE(detector.HasSpectrumRing()) << "the audio side never allocates it";
    f.element->SetBoolParamValue(kGuiSide, AutoHarmonize::kLearnKey, true);
    EXPECT_TRUE(detector.HasSpectrumRing());
}

// Chord progressions in several keys: learning ends on the right root, and only ever chooses Major or Minor.
TEST(AutoHarmonize, LearnsTheKeyOfChordProgressions) {
    constexpr struct {
        int tonic;
        bool major;
    } kKeys[] = {{60, true}, {57, false}, {54, true}, {62, false}, {63, true}};
    for (const auto& key : kKeys) {
        SCOPED_TRACE(std::to_string(key.tonic) + (key.major ? " major" : " minor"));
        Fixture f;
        f.Set(AutoHarmonize::kActiveVoices, 0u);
        f.Set(AutoHarmonize::kScale, static_cast<unsigned>(AutoHarmonize::kCustom));
        f.Set(AutoHarmonize::kLearnKey, true);
        const auto input = FeatureExtraction::Testing::Progression(
            FeatureExtraction::Testing::Cadence(key.tonic, key.major), 1.0, 3, kRate);
        const HarmonyDelegate::Values& values = f.element->GetDelegate().GetValues();
        std::vector<float> block(1024);
        for (std::size_t start = 0; start + block.size() <= input.size(); start += block.size()) {
            std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(start), block.size(), block.begin());
            float* channel = block.data();
            f.element->Process(static_cast<uint32_t>(block.size()), &channel);
            EXPECT_TRUE(values.scale == AutoHarmonize::kCustom || values.scale == AutoHarmonize::kMajor ||
                        values.scale == AutoHarmonize::kMinor);
        }
        EXPECT_EQ(values.rootNote, static_cast<unsigned>(key.tonic % 12));
        EXPECT_EQ(values.scale, key.major ? AutoHarmonize::kMajor : AutoHarmonize::kMinor);
        EXPECT_EQ(f.element->FindEnumParam("Scale")->GetValue(kAudioSide), values.scale);
        // the scale was rebuilt at once: the learnt root with its major or minor third
        const MIDI::MusicalScale* scale = f.element->GetDelegate().GetScale();
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(scale->GetKey(), values.rootNote);
        EXPECT_EQ(scale->ContainsNote((values.rootNote + 4) % 12), key.major);
        EXPECT_EQ(scale->ContainsNote((values.rootNote + 3) % 12), !key.major);
        // switching off keeps the learnt key
        f.Set(AutoHarmonize::kLearnKey, false);
        EXPECT_EQ(values.rootNote, static_cast<unsigned>(key.tonic % 12));
    }
}

}  // namespace
}  // namespace DSP::AutoHarmonize
