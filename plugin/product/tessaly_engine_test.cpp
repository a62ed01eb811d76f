// The doubling element with the product's own harmony generator.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "dsp/engines/harmony/auto_harmonize.h"
#include "dsp/engines/pitch/pitch_test_signals_test_support.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"
#include "plugin/product/harmony_engine_params.h"
#include "plugin/product/harmony_engine_test_support.h"
#include "plugin/product/product_signals_test_support.h"
#include "plugin/product/tessaly.h"
#include "plugin/product/tessaly_param.h"

namespace {

using DSP::Side;
using DSP::TessalyElements::Tessaly;
namespace ep = DSP::TessalyElements::EngineParams;

using DSP::Testing::PulseVoice;
using DSP::Testing::Rms;
using Signal = DSP::Testing::MultiChannel;

// Runs the element with its default factory, so the product's own generator does the work, in
// stereo (layout 1). Tests make a new rig for each render they compare, because delay lines,
// crossfade and generator carry state from one call to the next.
struct RealRig {
    explicit RealRig(float rate = 44100.0f) : tessaly(std::make_unique<Tessaly>(&host, rate, 1)) {}

    // Works on a copy of the input, which the element overwrites in place call by call. The sizes
    // must not add up to more than the input's length; frames they leave over stay as raw input.
    Signal Process(const Signal& input, const std::vector<uint32_t>& sizes, int bypassAt = -1) {
        Signal output = input;
        size_t done = 0;
        for (const uint32_t size : sizes) {
            // BYPASS can only change between calls, so it takes effect at the first call that
            // starts at or after bypassAt: 700 with calls of 500 means frame 1000. Later calls set
            // the same value again, and -1 leaves it alone.
            if (bypassAt >= 0 && done >= static_cast<size_t>(bypassAt))
                tessaly->SetBoolParamValue(Side::kAudio, TessalyParam::BYPASS, true);
            float* channels[] = {output[0].data() + done, output[1].data() + done};
            tessaly->Process(size, channels);
            done += size;
        }
        return output;
    }

    // Declared before the element, which is built with its address: members are destroyed in
    // reverse order, so the host outlives the element.
    DSP::TestElementHost host;
    std::unique_ptr<Tessaly> tessaly;
};

// The stand-in copies the generator's table; the harmonizer's links and proxies address it by these indices
// and names, so both must agree with the real one.
TEST(TessalyWithGenerator, TheStandInMatchesTheGeneratorsParameterTable) {
    DSP::TestElementHost host;
    DSP::AutoHarmonize::AutoHarmonize real(&host, 44100.0f, 1);
    DSP::Testing::HarmonyEngineStandIn standIn(&host, 44100.0f, 1);
    // Fatal on a mismatch, since the loop uses one count to index both tables.
    ASSERT_EQ(real.GetNumParams(), standIn.GetNumParams());
    for (uint32_t p = 0; p < real.GetNumParams(); ++p) {
        EXPECT_EQ(real.GetParamName(p), standIn.GetParamName(p)) << p;
        // Compares which type of value each parameter holds, not the value itself, so a float
        // swapped for a bool or an enum shows up here.
        EXPECT_EQ(real.GetParamValueByName(Side::kAudio, real.GetParamName(p)).index(),
                  standIn.GetParamValueByName(Side::kAudio, standIn.GetParamName(p)).index())
            << p;
    }
    using AH = DSP::AutoHarmonize::AutoHarmonize;
    // The product counts voices from 1 and the generator from 0, so voice 12 here is voice 11
    // there. Checking both the first and the last voice catches a wrong offset as well as a wrong
    // spacing between voices.
    const std::pair<uint32_t, uint32_t> indices[] = {
        {ep::Interval(1), AH::VoiceParam(0, AH::kInterval)},
        {ep::Detune(12), AH::VoiceParam(11, AH::kDetune)},
        {ep::EnableOverride(1), AH::VoiceParam(0, AH::kEnableOverride)},
        {ep::PitchOverride(12), AH::VoiceParam(11, AH::kPitchOverride)},
    };
    for (const auto& [ours, theirs] : indices)
        EXPECT_EQ(ours, theirs);
}

TEST(TessalyWithGenerator, TheDoublingSetUpReachesTheGenerator) {
    RealRig rig;
    DSP::ElementDispatcher& engine = rig.tessaly->GetHarmonizer().GetEngine();
    EXPECT_EQ(engine.GetName(), "AutoHarmonize");
    // Reads the generator directly, past the harmonizer, to show that a value really arrived.
    // std::get throws if the parameter holds no float.
    const auto value = [&](uint32_t index) {
        return std::get<float>(engine.GetParamValueByName(Side::kAudio, engine.GetParamName(index)));
    };
    EXPECT_FLOAT_EQ(value(ep::Detune(1)), 5.0f);
    EXPECT_FLOAT_EQ(value(ep::Detune(2)), -5.0f);
    // The macro is set on the outermost element and has to pass through the harmonizer to reach
    // the voices read below.
    rig.tessaly->SetFloatParamValue(Side::kAudio, TessalyParam::HUMANIZE, 100.0f);
    EXPECT_FLOAT_EQ(value(ep::PitchLfoAmount(1)), 20.0f);
    EXPECT_FLOAT_EQ(value(ep::TimeLfoAmount(2)), 50.0f);
}

TEST(TessalyWithGenerator, ReportsTheGeneratorsLatencyAndBypassGivesTheInputDelayedByIt) {
    RealRig rig;
    const uint32_t latency = rig.tessaly->GetLatency(Side::kAudio);
    EXPECT_EQ(latency, 2444u);
    EXPECT_EQ(latency, rig.tessaly->GetHarmonizer().GetEngine().GetLatency(Side::kAudio));
    const Signal input = PulseVoice(16000, 3);
    // 32 calls of 500 cover all 16000 frames, and bypassAt 0 switches before the first of them.
    const Signal output = rig.Process(input, std::vector<uint32_t>(32, 500), 0);
    for (size_t c = 0; c < 2; ++c) {
        // The crossfade takes 4410 frames at this rate, and one more call of 500 is allowed as
        // margin. Starting at 4910 also keeps n - latency from going below zero. From there on
        // only the dry line is heard, so the samples must match exactly.
        for (size_t n = 4410 + 500; n < output[c].size(); ++n)
            ASSERT_EQ(output[c][n], input[c][n - latency]) << c << " " << n;
    }
}

TEST(TessalyWithGenerator, TheSameOutputForAnySplitOfTheInput) {
    const Signal input = PulseVoice(12000, 9);
    RealRig whole;
    const Signal reference = whole.Process(input, {12000});
    RealRig split;
    // The comparison is exact, so no state may depend on where a call ends. BYPASS stays off,
    // which makes this a test of the processed path, in calls of random length against a single
    // one of 12000.
    EXPECT_EQ(split.Process(input, DSP::Testing::RandomCallSizes(12000, 1500, 17)), reference);
}

TEST(TessalyWithGenerator, ProcessingAllocatesNothing) {
    RealRig rig;
    Signal audio = PulseVoice(8192, 1);
    float* channels[] = {audio[0].data(), audio[1].data()};
    // A first call before counting starts, so that only steady processing is measured.
    rig.tessaly->Process(512, channels);
    DSP::Testing::StartCountingAllocations();
    rig.tessaly->Process(4096, channels);
    rig.tessaly->Process(1, channels);
    // Switched while counting, so the setter and the crossfade that follows must not allocate
    // either.
    rig.tessaly->SetBoolParamValue(Side::kAudio, TessalyParam::BYPASS, true);
    rig.tessaly->Process(4096, channels);
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
}

// The shelves sit in the generator's mixer: they act on the summed doubles and leave the lead alone.
TEST(TessalyWithGenerator, TheShelvesActOnTheVoicesOnly) {
    const Signal input = PulseVoice(16000, 5);
    // Renders the same input through a new rig each time. The shelves are set on the harmonizer
    // itself, as none of the five macros controls them.
    const auto render = [&](float shelfGain, bool solo, bool voices) {
        RealRig rig;
        auto& harmonizer = rig.tessaly->GetHarmonizer();
        harmonizer.SetFloatParamValue(Side::kAudio, 64, shelfGain);  // "Low Shelf Gain"
        harmonizer.SetFloatParamValue(Side::kAudio, 66, shelfGain);  // "High Shelf Gain"
        rig.tessaly->SetBoolParamValue(Side::kAudio, TessalyParam::SOLO, solo);
        harmonizer.SetBoolParamValue(Side::kAudio, 26, voices);  // "Voice Enable 1"
        harmonizer.SetBoolParamValue(Side::kAudio, 27, voices);
        return rig.Process(input, std::vector<uint32_t>(32, 500));
    };
    const Signal flat = render(0.0f, true, true);
    const Signal cut = render(-15.0f, true, true);
    for (size_t c = 0; c < 2; ++c) {
        // Leaves out the first 8000 frames, half the signal, so that latency and onset do not
        // weigh on the level. A negative result means the shelves made the doubles quieter.
        const double drop = 20.0 * std::log10(Rms(cut[c], 8000) / Rms(flat[c], 8000));
        std::printf("channel %zu: both shelves at -15 dB take the doubles %.2f dB down\n", c, drop);
        // A loose limit: shelves cut the two ends of the spectrum, so the whole signal falls by
        // less than the 15 dB set.
        EXPECT_LT(drop, -3.0) << c;
    }
    // With the doubles silenced (-60 dB) the shelves leave the lead as it was, within what the silenced
    // voices still add.
    const Signal leadFlat = render(0.0f, false, false);
    const Signal leadCut = render(-15.0f, false, false);
    for (size_t c = 0; c < 2; ++c) {
        // 2e-3 is about -54 dB relative to full scale.
        for (size_t n = 0; n < leadFlat[c].size(); ++n)
            ASSERT_NEAR(leadCut[c][n], leadFlat[c][n], 2e-3f) << c << " " << n;
    }
}

// On a sung "ah" at 220 Hz with the defaults, the doubles alone (SOLO) follow the pitch; their level is
// what AMOUNT 100 gives.
TEST(TessalyWithGenerator, TheDoublesFollowASungPhrase) {
    DSP::Testing::VoiceSpec spec;
    spec.seconds = 1.5;
    const auto sung = DSP::Testing::MakeVoice(spec);
    const Signal input{sung.samples, sung.samples};
    RealRig rig;
    rig.tessaly->SetBoolParamValue(Side::kAudio, TessalyParam::SOLO, true);
    // Only whole calls are run: 1.5 s at 44100 Hz is 66150 frames, which gives 129 calls or 66048
    // frames. The pitch window below ends at 38434, well inside them.
    const Signal output = rig.Process(input, std::vector<uint32_t>(input[0].size() / 512, 512));
    // Starts half a second in, long after the 2444 frames of latency.
    const size_t from = 22050, n = 16384;
    for (size_t c = 0; c < 2; ++c) {
        const double levelDb = 20.0 * std::log10(Rms(output[c], from) / Rms(input[c], from));
        const double hz = DSP::Testing::MeasureFrequency(output[c].data() + from, n, 44100.0, 220.0, 20.0);
        const double cents = DSP::Testing::Cents(hz, 220.0);
        std::printf("channel %zu: doubles %.2f dB against the input, pitch %.2f Hz (%.2f cents)\n", c,
                    levelDb, hz, cents);
        // The doubles are tuned 5 cents up and 5 cents down and mix in both channels at the
        // default width, so the limit has to leave room for that detune.
        EXPECT_LT(std::abs(cents), 10.0) << c;
        // Guards against doubles that are missing or far too quiet, which a pitch reading alone
        // might not reveal.
        EXPECT_GT(levelDb, -20.0) << c;
    }
}

}  // namespace
