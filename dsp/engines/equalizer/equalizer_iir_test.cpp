/*
 * Checks the equalizer element through its public interface, with a test host standing in for the
 * audio engine. The fixture sets audio-side values directly, then judges the result by exact
 * sample comparison or by the level change of a sine. Tests of GUI edits first run one block and
 * switch the host to live, so that commands stay pending until the next Process call and can be
 * counted in between. Cases that need other settings or several fresh instances build their own
 * host and element.
 */
#include "dsp/engines/equalizer/equalizer_iir.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/equalizer/equalizer_commands.h"
#include "dsp/engines/equalizer/filter_test_support.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::Shared::EqualizerIIR {
namespace {

// LiftDb and the impulse test write one second as 44100 frames, so they depend on this rate.
constexpr float kIirRate = 44100.0f;
constexpr int kStereo = 1;  // the "Stereo" layout code

// The product's configuration: two bands used as a low and a high shelf.
Settings ProductSettings() {
    Settings s;
    // Two bands give 3 + 8 · 2 = 19 parameters, and the index numbers expected below follow from
    // that.
    s.bandCount = 2;
    s.defaultQRange = {0.2f, 12.0f};
    s.gainRange = {-30.0f, 15.0f};
    s.frequencyRange = {20.0f, 20000.0f};
    // Keeps shape edits out of the band commands; the test that needs the other path sets this to
    // true itself.
    s.shapeChangesAsBandCommands = false;
    return s;
}

// The phase is computed from n each time, so no error builds up along the signal.
std::vector<float> IirSine(std::size_t frames, double hz, double amplitude = 0.5) {
    std::vector<float> x(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        x[n] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * n / kIirRate));
    }
    return x;
}

// Narrows the double noise to float. The split test needs the same seed to give the same samples
// in each run.
std::vector<float> NoiseF(std::size_t frames, std::uint32_t seed) {
    const std::vector<double> d = Testing::Noise(frames, seed);
    return {d.begin(), d.end()};
}

// Level of the frames from `from` up to but not including `to`, as 10 · log10 of the mean square.
// A sine of amplitude 0.5 over whole cycles has a mean square of 0.125, about -9.03 dB. The range
// must not be empty, as its length is the divisor.
double RmsDb(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t n = from; n < to; ++n)
        sum += double{x[n]} * x[n];
    return 10 * std::log10(sum / static_cast<double>(to - from));
}

class EqualizerTest : public testing::Test {
protected:
    // Processing side: set a parameter as the audio side would.
    void SetAudio(std::uint32_t index, float value) { eq.SetFloatParamValue(kAudioSide, index, value); }
    // The argument's type picks the overload: 12.0f sets a float parameter and true a bool one,
    // while a plain 12 or 12.0 would be ambiguous.
    void SetAudio(std::uint32_t index, bool value) { eq.SetBoolParamValue(kAudioSide, index, value); }
    void SetAudioShape(std::uint32_t band, Shape shape) {
        eq.SetEnumParamValue(kAudioSide, eq.GetBandParamIndex(BandParam::kShape, band),
                             static_cast<unsigned>(shape));
    }
    // The harmonizer's set-up of its shelf equalizer, on the processing side.
    void SetUpShelves(float lowGain, float highGain) {
        SetAudio(EqualizerIIR::kBypassIndex, false);
        for (std::uint32_t b = 0; b < 2; ++b) {
            SetAudio(eq.GetBandParamIndex(BandParam::kEnable, b), true);
            // 12 is the top of the Q range in ProductSettings.
            SetAudio(eq.GetBandParamIndex(BandParam::kQ, b), 12.0f);
        }
        SetAudioShape(0, Shape::kLowShelf);
        SetAudioShape(1, Shape::kHighShelf);
        // The corners lie far apart, so 40 Hz and 16 kHz each sit on the plateau of one shelf with
        // little influence from the other.
        SetAudio(eq.GetBandParamIndex(BandParam::kFrequency, 0), 200.0f);
        SetAudio(eq.GetBandParamIndex(BandParam::kFrequency, 1), 4000.0f);
        SetAudio(eq.GetBandParamIndex(BandParam::kGain, 0), lowGain);
        SetAudio(eq.GetBandParamIndex(BandParam::kGain, 1), highGain);
    }
    // Processes `count` frames in place, starting at frame `from` of both channels, so a signal
    // can be fed in pieces.
    void Process(std::vector<float>& left, std::vector<float>& right, std::size_t from, std::size_t count) {
        float* buffers[] = {left.data() + from, right.data() + from};
        eq.Process(static_cast<std::uint32_t>(count), buffers);
    }
    void Process(std::vector<float>& left, std::vector<float>& right) {
        Process(left, right, 0, left.size());
    }
    // One first block (which configures the bands), then a live host: GUI-side commands wait for Process.
    void GoLive() {
        std::vector<float> left(64), right(64);
        Process(left, right);
        // Set only after the block, so that the commands counted later come from the test's own
        // edits and the bands are already configured.
        host.live = true;
    }
    // A silent block whose sole purpose is to let the waiting commands take their audio steps.
    void RunCommands() {
        std::vector<float> left(64), right(64);
        Process(left, right);
    }
    // Level change of a sine at `hz` through the equalizer, over the second half of one second.
    double LiftDb(double hz) {
        // Both channels get the same sine and the left one is measured. Skipping the first 22050
        // frames leaves out the start-up fade and the filters' settling; the remaining half second
        // holds whole cycles at the frequencies used here, for example 20 at 40 Hz.
        const std::vector<float> x = IirSine(44100, hz);
        std::vector<float> left = x, right = x;
        Process(left, right);
        return RmsDb(left, 22050, 44100) - RmsDb(x, 22050, 44100);
    }
    // The index must belong to a registered parameter, because the result of FindAny is used
    // unchecked.
    [[nodiscard]] std::int32_t InFlight(std::uint32_t index) const {
        return eq.GetDispatchList().FindAny(index)->GetCommandsInFlight();
    }

    // Declared before eq, which takes its address when built; members are destroyed in reverse
    // order, so the host also outlives the element.
    TestElementHost host;
    EqualizerIIR eq{&host, kIirRate, kStereo, ProductSettings()};
};

TEST_F(EqualizerTest, RegistersTheProductsNineteenParametersInIndexOrder) {
    EXPECT_EQ(eq.GetNumParams(), 19u);
    struct NameCase {
        std::uint32_t index;
        const char* name;
    };
    const NameCase kNames[] = {
        {0, "Boost/Flatten Gain"},
        {1, "Narrow/Widen Q"},
        {2, "Bypass"},
        {3, "Band 1 Frequency"},
        {4, "Band 2 Frequency"},
        {6, "Band 2 Gain"},
        {12, "Band 2 Shape"},
        {17, "Band 1 Saturation Asymmetry"},
        {18, "Band 2 Saturation Asymmetry"},
    };
    for (const auto& c : kNames) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eq.GetParamName(c.index), String(c.name));
    }
    // Kinds are grouped over the bands: 3 + (7 - 3) · 2 + 1 = 12.
    EXPECT_EQ(eq.GetBandParamIndex(BandParam::kShape, 1), 12u);
    // The same rule through the overload for plain numbers, for the last kind: 3 + (10 - 3) · 2 +
    // 0 = 17.
    EXPECT_EQ(eq.GetBandParamIndex(10u, 0), 17u);
    // 19 is the last of the twenty shape values, so this also catches a name table that is too
    // short or shifted.
    EXPECT_EQ(eq.FindEnumParam("Band 1 Shape")->GetValueName(19), String("Band Shelf"));
    EXPECT_EQ(eq.FindFloatParam("Band 1 Q")->GetDefault(), 0.707f);
}

TEST_F(EqualizerTest, IsBypassedWhenNewAndThenLeavesAudioUntouched) {
    EXPECT_FALSE(eq.IsActive(kAudioSide));
    EXPECT_FALSE(eq.IsActive(kGuiSide));
    // An enabled band with 12 dB of gain would change the noise, so equal output shows that bypass
    // is what keeps it intact.
    SetAudio(eq.GetBandParamIndex(BandParam::kEnable, 0), true);
    SetAudio(eq.GetBandParamIndex(BandParam::kGain, 0), 12.0f);
    std::vector<float> left = NoiseF(4096, 1), right = NoiseF(4096, 2);
    const std::vector<float> inLeft = left, inRight = right;
    Process(left, right);
    EXPECT_EQ(left, inLeft);
    EXPECT_EQ(right, inRight);
}

TEST_F(EqualizerTest, PassesAudioBitExactWithEveryBandDisabled) {
    // Bypass is off here, so the block gets past that check and the disabled bands themselves must
    // leave the samples alone.
    SetAudio(EqualizerIIR::kBypassIndex, false);
    std::vector<float> left = NoiseF(8192, 3), right = NoiseF(8192, 4);
    const std::vector<float> inLeft = left, inRight = right;
    Process(left, right);
    EXPECT_EQ(left, inLeft);
    EXPECT_EQ(right, inRight);
}

TEST_F(EqualizerTest, ShelvesLiftByTwiceTheirGain) {
    SetUpShelves(6.0f, -4.0f);
    // A gain of 6 dB is expected to show as 12 dB on the plateau, and -4 dB as -8 dB.
    EXPECT_NEAR(LiftDb(40), 12.0, 0.15);
    EXPECT_NEAR(LiftDb(16000), -8.0, 0.15);
}

TEST_F(EqualizerTest, FirstBlockConfiguresBandsFromValuesSetBeforeIt) {
    // Values set on the processing side before the first block did not touch the filters; the first block
    // configures every band from them before any audio passes.
    SetUpShelves(6.0f, 0.0f);
    EXPECT_NEAR(LiftDb(40), 12.0, 0.15);
}

TEST_F(EqualizerTest, ABandEditTravelsAsOneBandCommandWithItsDesign) {
    SetUpShelves(0.0f, 0.0f);
    GoLive();
    const std::uint32_t gain = eq.GetBandParamIndex(BandParam::kGain, 0);
    eq.SetFloatParamValue(kGuiSide, gain, 6.0f);
    eq.SetFloatParamValue(kGuiSide, gain, 3.0f);
    // Each edit posts its own command; the second does not replace the first while that one is
    // waiting.
    EXPECT_EQ(InFlight(gain), 2);
    EXPECT_EQ(host.GetOutstandingCount(), 2u);
    // The GUI-side design of the second edit is cached for the band.
    EXPECT_EQ(eq.GetGuiDesign(0).inputs.gain, 3.0f);
    RunCommands();
    EXPECT_EQ(InFlight(gain), 0);
    // Both commands ran in the one block, and the later edit decides the value.
    EXPECT_EQ(eq.AudioBands().bands[0].gain, 3.0f);
    // Commands that have run still count as outstanding until Idle has dealt with them on the GUI
    // side.
    eq.Idle();
    EXPECT_EQ(host.GetOutstandingCount(), 0u);
    EXPECT_NEAR(LiftDb(40), 6.0, 0.15);
}

TEST_F(EqualizerTest, BandCommandDesignsOnTheAudioSideWhenItsInputsChangedMeanwhile) {
    SetUpShelves(0.0f, 0.0f);
    GoLive();
    eq.SetFloatParamValue(kGuiSide, eq.GetBandParamIndex(BandParam::kGain, 0), 6.0f);
    // The processing side moves the frequency before the command's audio step.
    SetAudio(eq.GetBandParamIndex(BandParam::kFrequency, 0), 1000.0f);
    RunCommands();
    // A 6 dB shelf at 1 kHz lifts 300 Hz by almost 12 dB; at 200 Hz it would lift it far less.
    EXPECT_GT(LiftDb(300), 10.0);
}

TEST_F(EqualizerTest, GlobalGainEditRedesignsEveryBandOnTheGuiSide) {
    SetUpShelves(6.0f, 6.0f);
    GoLive();
    // The GUI side mirrors the audio side once the dispatcher polled it.
    eq.DispatchParamChanges();
    eq.SetFloatParamValue(kGuiSide, EqualizerIIR::kGainScaleIndex, 50.0f);
    EXPECT_EQ(InFlight(EqualizerIIR::kGainScaleIndex), 1);
    for (std::uint32_t b = 0; b < 2; ++b) {
        EXPECT_EQ(eq.GetGuiDesign(b).inputs.gainScale, 50.0f);
        // Compares all inputs at once, in the order gain scale, Q scale, shape, frequency, gain,
        // Q. The shape is b + 1 because band 0 is the low shelf with value 1 and band 1 the high
        // shelf with value 2.
        EXPECT_EQ(eq.GetGuiDesign(b).inputs,
                  (DesignInputs{50, 100, b + 1u, b == 0 ? 200.0f : 4000.0f, 6, 12}));
    }
    RunCommands();
    EXPECT_EQ(InFlight(EqualizerIIR::kGainScaleIndex), 0);
    // Half the gain: a 3 dB shelf, 6 dB on its plateau.
    EXPECT_NEAR(LiftDb(40), 6.0, 0.15);
}

TEST_F(EqualizerTest, ShapeEditOfTheProductTravelsAsAPlainCommandAndDesignsOnTheAudioSide) {
    SetUpShelves(6.0f, 0.0f);
    GoLive();
    eq.SetEnumParamValue(kGuiSide, eq.GetBandParamIndex(BandParam::kShape, 0),
                         static_cast<unsigned>(Shape::kHighShelf));
    // No design travels with this command; the shape's audio-side listener makes it when the
    // command runs.
    EXPECT_EQ(host.GetOutstandingCount(), 1u);
    RunCommands();
    EXPECT_EQ(eq.AudioBands().bands[0].shape, static_cast<std::uint32_t>(Shape::kHighShelf));
    // Band 0 is now a high shelf that still has its 6 dB at 200 Hz, so 16 kHz rises by 12 dB,
    // while band 1 at 0 dB adds nothing.
    EXPECT_NEAR(LiftDb(16000), 12.0, 0.2);
}

TEST(EqualizerShapeCommands, CarryTheShapesDesignWhenConfiguredTo) {
    TestElementHost host;
    Settings settings = ProductSettings();
    settings.shapeChangesAsBandCommands = true;
    EqualizerIIR eq(&host, kIirRate, kStereo, settings);
    eq.SetBoolParamValue(kAudioSide, EqualizerIIR::kBypassIndex, false);
    std::vector<float> left(64), right(64);
    float* buffers[] = {left.data(), right.data()};
    // Run before the host goes live, so the first-block set-up is done and the next block has just
    // the shape command to handle.
    eq.Process(64, buffers);
    host.live = true;
    const std::uint32_t shape = eq.GetBandParamIndex(BandParam::kShape, 0);
    eq.SetEnumParamValue(kGuiSide, shape, static_cast<unsigned>(Shape::kBrickwallLowPass));
    EXPECT_EQ(eq.GetDispatchList().FindAny(shape)->GetCommandsInFlight(), 1);
    EXPECT_EQ(eq.GetGuiDesign(0).set.count, 36u);  // designed on the GUI side for the new shape
    eq.Process(64, buffers);
    EXPECT_EQ(eq.GetDispatchList().FindAny(shape)->GetCommandsInFlight(), 0);
    EXPECT_EQ(eq.AudioBands().bands[0].shape, static_cast<std::uint32_t>(Shape::kBrickwallLowPass));
}

TEST_F(EqualizerTest, DisablingABandDropsItsTail) {
    SetUpShelves(12.0f, 0.0f);
    SetAudio(eq.GetBandParamIndex(BandParam::kQ, 0), 1.0f);
    // A 12 dB bell at 60 Hz keeps ringing after the noise stops, which leaves a tail to be
    // dropped.
    SetAudioShape(0, Shape::kBell);
    SetAudio(eq.GetBandParamIndex(BandParam::kFrequency, 0), 60.0f);
    std::vector<float> left = NoiseF(4096, 5), right = NoiseF(4096, 6);
    Process(left, right);
    // No block runs between off and on, so it must be the disabling itself that clears the band.
    SetAudio(eq.GetBandParamIndex(BandParam::kEnable, 0), false);
    SetAudio(eq.GetBandParamIndex(BandParam::kEnable, 0), true);
    std::vector<float> silentLeft(256, 0.0f), silentRight(256, 0.0f);
    Process(silentLeft, silentRight);
    // Exact zeros are expected, since any state left in the filters would show in the output for
    // silent input.
    EXPECT_EQ(silentLeft, std::vector<float>(256, 0.0f));
}

// A coefficient change measured on the output: 20 ms of the old response while the new one settles, then
// 20 ms of crossfade.
TEST_F(EqualizerTest, ChangesSettleForTwentyMillisecondsThenFadeForTwenty) {
    const std::size_t settle = static_cast<std::size_t>(0.02f * kIirRate);  // 882
    // Runs one fresh element over 8000 frames and returns the left channel. Both variants are
    // identical up to frame 4000, where one of them switches band 0 from 6 dB to -6 dB, so any
    // later difference comes from that change.
    const auto run = [&](bool change) {
        TestElementHost ownHost;
        EqualizerIIR own(&ownHost, kIirRate, kStereo, ProductSettings());
        own.SetBoolParamValue(kAudioSide, EqualizerIIR::kBypassIndex, false);
        own.SetBoolParamValue(kAudioSide, own.GetBandParamIndex(BandParam::kEnable, 0), true);
        own.SetFloatParamValue(kAudioSide, own.GetBandParamIndex(BandParam::kGain, 0), 6.0f);
        std::vector<float> left = IirSine(8000, 440), right = IirSine(8000, 440);
        float* first[] = {left.data(), right.data()};
        own.Process(4000, first);  // long past the start-up fade
        if (change) own.SetFloatParamValue(kAudioSide, own.GetBandParamIndex(BandParam::kGain, 0), -6.0f);
        float* second[] = {left.data() + 4000, right.data() + 4000};
        own.Process(4000, second);
        return left;
    };
    const std::vector<float> unchanged = run(false), changed = run(true);
    // During the settling time the output still has to be the old response, bit for bit.
    for (std::size_t n = 4000; n < 4000 + settle; ++n)
        ASSERT_EQ(changed[n], unchanged[n]) << n;
    // Looks at frame 4000 + 882 + 441 = 5323, the middle of the crossfade.
    EXPECT_NE(changed[4000 + settle + settle / 2], unchanged[4000 + settle + settle / 2]);
    // From 40 ms on, the output is the new bell's: a −6 dB bell at 1 kHz lowers 440 Hz.
    EXPECT_LT(RmsDb(changed, 4000 + 2 * settle, 8000), RmsDb(unchanged, 4000 + 2 * settle, 8000) - 3.0);
}

TEST_F(EqualizerTest, ReportsNoLatencyAndStartsItsResponseAtTheFirstSample) {
    SetUpShelves(6.0f, 6.0f);
    EXPECT_EQ(eq.GetLatency(kAudioSide), 0u);
    EXPECT_EQ(eq.GetTailLength(kAudioSide), 0u);
    std::vector<float> left(44100, 0.0f), right(44100, 0.0f);
    // One unit sample in each channel makes the output the impulse response itself.
    left[0] = right[0] = 1.0f;
    Process(left, right);
    // Minimum-phase sections: the impulse response starts at once and peaks at its first sample.
    const auto peak = std::max_element(left.begin(), left.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_EQ(peak - left.begin(), 0);
    // Ring-out of the shelves to 100 dB below the peak, reported in the summary.
    std::size_t ring = 0;
    // Keeps the last frame above 1e-5 of the first sample's magnitude, which is 100 dB below it
    // because 20 · log10(1e-5) = -100.
    for (std::size_t n = 0; n < left.size(); ++n) {
        if (std::abs(left[n]) > 1e-5f * std::abs(left[0])) ring = n;
    }
    EXPECT_LT(ring, 44100u);
    std::printf("ring-out to -100 dB: %zu samples at 44.1 kHz\n", ring);
}

TEST_F(EqualizerTest, GivesTheSameOutputForAnySplitAndAllocatesNothingWhileProcessing) {
    const std::size_t frames = 20000;
    const auto run = [&](std::uint32_t seed) {
        TestElementHost ownHost;
        EqualizerIIR own(&ownHost, kIirRate, kStereo, ProductSettings());
        own.SetBoolParamValue(kAudioSide, EqualizerIIR::kBypassIndex, false);
        for (std::uint32_t b = 0; b < 2; ++b) {
            own.SetBoolParamValue(kAudioSide, own.GetBandParamIndex(BandParam::kEnable, b), true);
        }
        own.SetEnumParamValue(kAudioSide, own.GetBandParamIndex(BandParam::kShape, 1),
                              static_cast<unsigned>(Shape::kBrickwallLowPass));
        own.SetFloatParamValue(kAudioSide, own.GetBandParamIndex(BandParam::kGain, 0), 5.0f);
        // Saturation makes ProcessBlock take its second, interleaved block, so that path falls
        // under the split comparison and the allocation count too.
        own.SetBoolParamValue(kAudioSide, own.GetBandParamIndex(BandParam::kSaturationEnable, 0), true);
        own.SetFloatParamValue(kAudioSide, own.GetBandParamIndex(BandParam::kSaturationAmount, 0), 2.0f);
        std::vector<float> left = NoiseF(frames, 7), right = NoiseF(frames, 8);
        {
            // Warm-up outside the count: the first block designs every band.
            float* buffers[] = {left.data(), right.data()};
            // Uses up one frame, which is why the remaining run covers frames - 1 and its pointers
            // start at offset 1.
            own.Process(1, buffers);
        }
        Testing::StartCountingAllocations();
        // Seed 0 passes the full length as block limit and serves as the reference; the other
        // seeds pass 3000.
        Testing::InRandomBlocks(frames - 1, seed == 0 ? frames : 3000, seed,
                                [&](std::size_t offset, std::size_t n) {
                                    float* buffers[] = {left.data() + 1 + offset, right.data() + 1 + offset};
                                    own.Process(static_cast<std::uint32_t>(n), buffers);
                                });
        // Counting has to stop before the return, because building the pair copies both vectors
        // and would allocate.
        EXPECT_EQ(Testing::StopCountingAllocations(), 0u);
        return std::pair(left, right);
    };
    const auto whole = run(0);
    // Compares both channels exactly, so filter, fade and saturation state must carry over block
    // borders without any rounding difference.
    for (std::uint32_t seed : {1u, 2u, 3u})
        EXPECT_EQ(run(seed), whole) << seed;
}

}  // namespace
}  // namespace DSP::Shared::EqualizerIIR
