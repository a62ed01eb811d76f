/*
 * Runs the pitch engine on synthetic voices and noise, and checks its sizes, latency, output
 * samples, detected pitch and heap use. A Fixture joins a test host, a FixedVoices delegate and a
 * Probe element. Parameters are set first, audio is then processed in place through Process or the
 * bare ProcessBlock, and results are read from the buffer, the element's getters or the delegate's
 * record of pitches. Several tests render one input along two paths and demand identical samples,
 * so both renders must start from equal state with equal settings.
 */
#include "dsp/engines/pitch/orvane.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/pitch/orvane_test_support.h"
#include "dsp/engines/pitch/pitch_test_signals_test_support.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/kernels/section_design.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::Orvane {
namespace {

using DSP::Testing::Cents;
using Testing::FixedVoices;
using Testing::RunMono;

// The element's own accessors for tests: the block hook without the framework around it.
class Probe : public Orvane {
public:
    using Orvane::Orvane;
    using Orvane::ProcessBlock;
    using Orvane::ResetState;
};

// `records` is the room for detected pitches: FixedVoices drops values once its reserved capacity
// is full, so tests that read `voices.detected` must pass a count. Layout 0 goes with one channel
// pointer, layout 1 with two.
struct Fixture {
    explicit Fixture(float rate, std::size_t records = 0, int layout = 0)
        : voices(records),
          element(
              std::make_unique<Probe>(&host, rate, layout, &voices, DefaultMaxVoiceDelay(rate), nullptr)) {}

    // The argument's type picks the setter, so it must be exactly float, bool or unsigned. A plain
    // int or double literal is ambiguous between the three and does not compile.
    void Set(std::uint32_t index, float value) { element->SetFloatParamValue(kAudioSide, index, value); }
    void Set(std::uint32_t index, bool value) { element->SetBoolParamValue(kAudioSide, index, value); }
    void Set(std::uint32_t index, unsigned value) { element->SetEnumParamValue(kAudioSide, index, value); }

    // Declaration order matters: the element is given pointers to the host and the voices, so both
    // are built before it and destroyed after it.
    TestElementHost host;
    FixedVoices voices;
    std::unique_ptr<Probe> element;
};

struct RateCase {
    float rate;
    std::uint32_t decimation, hop, history, minLag, maxLag, latency, maxLatency;
};

// 44.1 kHz is the worked example; the others follow from the same single-precision formulas.
TEST(Orvane, SizesAndLatencyAtEachRate) {
    const RateCase cases[] = {
        {22050.0f, 1, 16, 23280, 25, 221, 1024, 1024},
        {44100.0f, 4, 32, 46560, 49, 441, 2444, 2930},
        {48000.0f, 4, 32, 50528, 53, 480, 2480, 3004},
        {96000.0f, 4, 64, 101056, 107, 960, 4960, 6014},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        Fixture f(c.rate);
        const EngineSizes& s = f.element->GetSizes();
        EXPECT_EQ(s.decimation, c.decimation);
        EXPECT_EQ(s.hop, c.hop);
        EXPECT_EQ(s.historyLength, c.history);
        EXPECT_EQ(f.element->GetMinLag(), c.minLag);
        EXPECT_EQ(f.element->GetMaxLag(), c.maxLag);
        EXPECT_EQ(f.element->GetLatency(kAudioSide), c.latency);
        EXPECT_EQ(f.element->GetMaxLatency(), c.maxLatency);
        EXPECT_EQ(f.element->GetEstimator().GetLookahead(), 64u);
    }
}

// The sizes are pure functions of the rate: even rates no instance accepts give finite, bounded sizes
// (1e30 once doubled a 32-bit hop to 0 and looped for ever).
TEST(Orvane, SizesStayBoundedForAnyRate) {
    for (const float rate : {1e30f, 1e7f, std::nanf(""), -1.0f, 0.0f, INFINITY}) {
        SCOPED_TRACE(rate);
        const EngineSizes s = ComputeEngineSizes(rate, DefaultMaxVoiceDelay(rate));
        EXPECT_GE(s.hop, 8u);
        EXPECT_LE(s.hop, 1u << 20);
        // The history must hold a whole number of hops, as 46560 = 1455 * 32 does at 44.1 kHz. The
        // latency call that follows only has to return; its value is not checked.
        EXPECT_EQ(s.historyLength % s.hop, 0u);
        (void)LatencyForLimit({1000, true}, rate, 0, s.hop, s.decimation);
    }
    // Converting an out-of-range or NaN float to an integer is undefined in C++, so the helpers
    // must clamp first: 3e9 lies above 2147483647 and 5e9 above 4294967295. NaN is defined to give
    // 0.
    EXPECT_EQ(RoundToNearestInt(3e9f), INT32_MAX);
    EXPECT_EQ(RoundToNearestInt(-3e9f), INT32_MIN);
    EXPECT_EQ(RoundToNearestInt(std::nanf("")), 0);
    EXPECT_EQ(SaturatingUnsigned(5e9f), UINT32_MAX);
}

TEST(Orvane, LatencyIsZeroWhenTheLookAheadIsOff) {
    // Each switch is tried alone on a new element, so one that fails to remove the latency can't
    // be hidden by another.
    for (const std::uint32_t param :
         {static_cast<std::uint32_t>(Orvane::kLowLatency), static_cast<std::uint32_t>(Orvane::kBypass),
          static_cast<std::uint32_t>(Orvane::kDisableDynamicProgramming)}) {
        SCOPED_TRACE(param);
        Fixture f(44100.0f);
        f.Set(param, true);
        EXPECT_EQ(f.element->GetLatency(kAudioSide), 0u);
        // Low latency is also checked to put the reading point right at the write point; for the
        // other two switches only the reported latency is compared.
        if (param == Orvane::kLowLatency) {
            EXPECT_EQ(f.element->GetReadPosition(), f.element->GetWritePosition());
        }
        // Switching back must restore the full latency at once, with no audio processed in
        // between.
        f.Set(param, false);
        EXPECT_EQ(f.element->GetLatency(kAudioSide), 2444u);
    }
}

TEST(Orvane, DefaultsAreAppliedAtConstruction) {
    Fixture f(44100.0f);
    // 8.16 ms at the decimated rate of 11025 Hz.
    EXPECT_FLOAT_EQ(f.element->GetLevelAverageCoefficient(),
                    static_cast<float>(1.0 - std::exp(-1.0 / (11025.0 * 0.00816))));
    // The estimator's lags count decimated samples and are rounded inward, up for the minimum and
    // down for the maximum: 52 / 4 = 13 and 441 / 4 = 110. Times 4 that is 52 to 440, still inside
    // the full-rate range of 49 to 441.
    EXPECT_EQ(f.element->GetEstimator().GetMinLag(), (49u + 3) / 4);
    EXPECT_EQ(f.element->GetEstimator().GetMaxLag(), 441u / 4);
    EXPECT_EQ(f.element->GetActiveSynth().GetQuality(), 2u);
    // The lent synthesizer is the one chosen while formant preservation is on, so this also pins
    // that parameter's default.
    EXPECT_EQ(&f.element->GetActiveSynth(), &f.element->GetLentSynth());
}

// Two voices a fifth apart and an octave down, 2 ms delayed, on a synthetic voice.
void ConfigureTwoVoices(FixedVoices& voices) {
    voices.enabled[0] = voices.enabled[1] = true;
    // An equal-tempered fifth, 2^(7/12).
    voices.ratio[0] = 1.4983071f;
    voices.ratio[1] = 0.5f;
    // The delay is in samples, so it is 2 ms only at 44.1 kHz; at 96 kHz the same 88 samples last
    // about 0.9 ms.
    voices.delay[1] = 88.0f;
}

// Answers that change every sample: voice 0 glides up a fifth and back every 3000 samples, voice 1's delay
// and formant swing with it, and voice 1 is off for a stretch every 5000 samples.
class GlidingVoices final : public CorrectionAmountDelegate {
public:
    // This count is the clock for the answers below. They depend on samples elapsed and not on
    // calls made, which is what lets differently split renders see the same sequence.
    void SetDetectedPitch(float, float) noexcept override { ++samples; }
    float GetVoiceRatio(unsigned v) noexcept override { return v == 0 ? 1.0f + 0.5f * Phase() : 0.75f; }
    float GetVoiceFormant(unsigned v) noexcept override { return v == 1 ? 1.0f + 0.2f * Phase() : 1.0f; }
    float GetVoiceDelay(unsigned v) noexcept override { return v == 1 ? 40.0f + 200.0f * Phase() : 0.0f; }
    // Voice 1 sounds for samples 0 to 3999 of each 5000 and is silent for the last 1000; voices
    // from 2 up stay off.
    bool IsVoiceEnabled(unsigned v) noexcept override { return v == 0 || (v == 1 && samples % 5000 < 4000); }
    void Reset() noexcept override { samples = 0; }

private:
    // A triangle between 0 and 1: sample 750 gives 0.5, 1500 gives 1, 2250 gives 0.5 again. The
    // remainder is taken on the integer, so a long run loses no float precision.
    [[nodiscard]] float Phase() const noexcept {
        const auto t = static_cast<float>(samples % 3000);
        return (t < 1500.0f ? t : 3000.0f - t) / 1500.0f;
    }
    std::uint64_t samples = 0;
};

// Whatever the calls' sizes, with either synthesizer, answers fixed or changing every sample, and with the
// synthesizer behind the analysis or (low latency) at it.
TEST(Orvane, AnySplitOfTheInputGivesTheSameOutput) {
    // One second gliding from 200 to 320 Hz, with a 5 Hz vibrato of 40 cents and noise at 30 dB,
    // so the pitch keeps moving across call boundaries.
    const auto input = DSP::Testing::MakeVoice({44100.0, 1.0, 200.0, 320.0, 5.0, 40.0, 30.0}).samples;
    struct Case {
        bool preserve, gliding, lowLatency;
    };
    for (const Case c : {Case{true, false, false}, Case{false, false, false}, Case{true, true, false},
                         Case{false, true, false}, Case{true, true, true}, Case{false, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.preserve << c.gliding << c.lowLatency);
        // Host, delegates and element are local to each call, so both renders start fresh and the
        // gliding voices' sample count starts at 0 both times.
        const auto render = [&](bool whole) {
            TestElementHost host;
            FixedVoices fixed;
            ConfigureTwoVoices(fixed);
            GlidingVoices gliding;
            CorrectionAmountDelegate* voices =
                c.gliding ? static_cast<CorrectionAmountDelegate*>(&gliding) : &fixed;
            Probe element(&host, 44100.0f, 0, voices, DefaultMaxVoiceDelay(44100.0f), nullptr);
            element.SetBoolParamValue(kAudioSide, Orvane::kFormantPreservation, c.preserve);
            element.SetBoolParamValue(kAudioSide, Orvane::kLowLatency, c.lowLatency);
            if (whole) return RunMono(element, input, static_cast<std::uint32_t>(input.size()));
            std::mt19937 rng(7);
            // With a hop of 32 samples at this rate, sizes from 1 to 700 give calls shorter than a
            // hop, calls spanning many, and calls ending in the middle of one.
            std::uniform_int_distribution<std::uint32_t> sizes(1, 700);
            std::vector<float> out(input);
            for (std::size_t start = 0; start < out.size();) {
                const auto frames =
                    static_cast<std::uint32_t>(std::min<std::size_t>(sizes(rng), out.size() - start));
                float* channel = out.data() + start;
                element.Process(frames, &channel);
                start += frames;
            }
            return out;
        };
        const auto reference = render(true);
        const auto out = render(false);
        // Equality is exact, with no tolerance. ASSERT stops at the first differing sample, whose
        // index shows where the two renders part.
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], reference[i]) << i;
    }
}

// Without a per-sample callback the decimation runs ahead over each block, beside the input highpass;
// with one, each run decimates its own samples. Both must give the same bits, also where a block ends
// inside a group of d samples and new prefilter designs then clear their memories.
TEST(Orvane, PrefilteringAheadGivesTheBitsOfPrefilteringEachRun) {
    struct PrefilterCase {
        const char* name;
        float rate;
        std::uint32_t maxCall;  // call sizes are drawn from 1 … maxCall
        bool lowLatency, redesign;
    };
    constexpr PrefilterCase kCases[] = {
        {"44.1 kHz", 44100.0f, 700, false, false},
        {"44.1 kHz, short calls, new designs", 44100.0f, 7, false, true},
        {"44.1 kHz, low latency, new designs", 44100.0f, 300, true, true},
        {"22.05 kHz, no decimation", 22050.0f, 300, false, true},
        {"96 kHz", 96000.0f, 900, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto input = DSP::Testing::MakeVoice({c.rate, 0.4, 180.0, 300.0, 5.0, 40.0, 30.0}).samples;
        // The frequency is logged after each call as well, so a difference in the analysis shows
        // even where the rendered samples happen to agree.
        struct Render {
            std::vector<float> out;
            std::vector<float> frequencies;
        };
        // The callback's body is empty; merely being non-null is what selects the path that
        // decimates run by run.
        const auto render = [&](bool callback) {
            TestElementHost host;
            FixedVoices voices;
            ConfigureTwoVoices(voices);
            Probe element(&host, c.rate, 0, &voices, DefaultMaxVoiceDelay(c.rate),
                          callback ? Orvane::SampleCallback([](unsigned) {}) : nullptr);
            element.SetBoolParamValue(kAudioSide, Orvane::kLowLatency, c.lowLatency);
            // Both renders draw from the same seed and so split the input at the same places. The
            // frequency lists are compared call by call and the redesigns are tied to the call
            // number, so different splits would make the comparison meaningless.
            std::mt19937 rng(3);
            std::uniform_int_distribution<std::uint32_t> sizes(1, c.maxCall);
            Render r{input, {}};
            for (std::size_t start = 0, call = 0; start < r.out.size(); ++call) {
                const auto frames =
                    static_cast<std::uint32_t>(std::min<std::size_t>(sizes(rng), r.out.size() - start));
                // Calls 15, 31, 47, 63 and 79 give k = 0, 1, 2, 3 and 4, then it repeats. Each
                // redesign therefore really changes both cutoffs, the lowpass from 250 up to 410
                // Hz and the highpass from 90 to 110 Hz.
                if (c.redesign && call % 16 == 15) {
                    const auto k = static_cast<float>(call % 5);
                    element.SetFloatParamValue(kAudioSide, Orvane::kLowpassPrefilterFrequency,
                                               250.0f + 40.0f * k);
                    element.SetFloatParamValue(kAudioSide, Orvane::kHighpassPrefilterFrequency,
                                               90.0f + 5.0f * k);
                }
                float* channel = r.out.data() + start;
                element.ProcessBlock(frames, &channel);
                r.frequencies.push_back(element.GetFrequency());
                start += frames;
            }
            return r;
        };
        const Render reference = render(true);
        const Render ahead = render(false);
        // Guards against an empty success: two renders that never found a pitch would also agree.
        // The voice runs from 180 to 300 Hz, so a working analysis must exceed 100.
        ASSERT_GT(*std::max_element(reference.frequencies.begin(), reference.frequencies.end()), 100.0f);
        EXPECT_EQ(ahead.frequencies, reference.frequencies);
        for (std::size_t i = 0; i < ahead.out.size(); ++i)
            ASSERT_EQ(ahead.out[i], reference.out[i]) << i;
    }
}

// A reset clears only the ring positions written since the last one: after a short run and after one
// that wrapped the rings, the engine must render as a fresh one.
TEST(Orvane, AResetEngineRendersAsAFreshOne) {
    const std::uint32_t history = ComputeEngineSizes(44100.0f, DefaultMaxVoiceDelay(44100.0f)).historyLength;
    const auto second = DSP::Testing::Noise(128 * 40, 5, 0.2f);
    // Takes its input by value, so `second` stays intact for the next render. The length must be a
    // multiple of 128, because there is no shorter last block.
    const auto render = [&](Fixture& f, std::vector<float> x) {
        for (std::size_t start = 0; start < x.size(); start += 128) {
            float* p = x.data() + start;
            f.element->ProcessBlock(128, &p);
        }
        return x;
    };
    Fixture fresh(44100.0f);
    ConfigureTwoVoices(fresh.voices);
    const auto reference = render(fresh, second);
    // The first length is 1280 frames, far less than the history. The second is (363 + 20) * 128 =
    // 49024, which exceeds the history of 46560 and so wraps.
    for (const std::uint32_t firstFrames : {128u * 10, (history / 128 + 20) * 128}) {
        SCOPED_TRACE(firstFrames);
        Fixture used(44100.0f);
        ConfigureTwoVoices(used.voices);
        (void)render(used, DSP::Testing::Noise(firstFrames, 11, 0.2f));
        // Only the engine's state is cleared. FixedVoices merely counts a Reset(), so the ratios
        // and delays set above still apply to the second render.
        used.element->ResetState();
        const auto out = render(used, second);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], reference[i]) << i;
    }
}

TEST(Orvane, TwoBlocksOf64EqualOneOf128) {
    const auto input = DSP::Testing::Noise(128 * 40, 11, 0.2f);
    Fixture a(44100.0f), b(44100.0f);
    ConfigureTwoVoices(a.voices);
    ConfigureTwoVoices(b.voices);
    std::vector<float> x(input), y(input);
    for (std::size_t start = 0; start < input.size(); start += 128) {
        float* p = x.data() + start;
        a.element->ProcessBlock(128, &p);
        float* q = y.data() + start;
        // ProcessBlock is called directly, so the equality is a property of the hook itself,
        // whatever the framework does around it.
        b.element->ProcessBlock(64, &q);
        float* r = y.data() + start + 64;
        b.element->ProcessBlock(64, &r);
    }
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(x[i], y[i]) << i;
}

TEST(Orvane, ProcessingTouchesNoHeapAtAnyRate) {
    for (const float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        for (const bool preserve : {true, false}) {
            SCOPED_TRACE(rate);
            Fixture f(rate);
            f.Set(Orvane::kFormantPreservation, preserve);
            // All voices run at once for the greatest load, one of them transposed and another
            // with a shifted formant.
            for (auto& e : f.voices.enabled)
                e = true;
            f.voices.ratio[3] = 1.3f;
            f.voices.formant[4] = 1.2f;
            const auto input = DSP::Testing::MakeVoice({rate, 0.5, 180.0, 400.0, 5.0, 50.0}).samples;
            std::vector<float> out(input);
            float* channel = out.data();
            f.element->Process(512, &channel);  // the first call settles the framework's own state
            // Counting starts only after the buffers, the element and the first call are done; the
            // loop itself creates nothing but pointers.
            DSP::Testing::StartCountingAllocations();
            // An incomplete last block is left out. At 22.05 kHz the 11025 samples hold 21 blocks
            // of 512, of which 20 are counted and 273 samples remain unused.
            for (std::size_t start = 512; start + 512 <= out.size(); start += 512) {
                channel = out.data() + start;
                f.element->Process(512, &channel);
            }
            EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
            EXPECT_EQ(f.element->GetLentSynth().GetSkippedGrainCount(), 0u);
        }
    }
}

TEST(Orvane, BypassLeavesTheInputWhileAnalysisRuns) {
    // Room for 30000 pitches covers the 22050 samples of input, so the last entry is the pitch at
    // the end of the signal.
    Fixture f(44100.0f, 30000);
    ConfigureTwoVoices(f.voices);
    f.Set(Orvane::kBypass, true);
    const auto input = DSP::Testing::MakeVoice({44100.0, 0.5, 220.0, 220.0}).samples;
    // The whole output must equal the input exactly, although two voices are enabled.
    EXPECT_EQ(RunMono(*f.element, input, 256), input);
    EXPECT_NEAR(Cents(f.voices.detected.back(), 220.0), 0.0, 20.0);
}

TEST(Orvane, StereoInputModeChoosesTheAnalysedChannel) {
    const auto left = DSP::Testing::MakeVoice({44100.0, 0.6, 220.0, 220.0}).samples;
    const auto right = DSP::Testing::MakeVoice({44100.0, 0.6, 330.0, 330.0}).samples;
    struct Case {
        unsigned mode;
        double expectedHz;
    };
    // The channels are a fifth apart, about 702 cents, so a tolerance of 10 cents can't mistake
    // one for the other.
    for (const Case c : {Case{0, 220.0}, Case{1, 330.0}}) {
        SCOPED_TRACE(c.mode);
        Fixture f(44100.0f, left.size(), 1);
        f.Set(Orvane::kStereoInputMode, c.mode);
        std::vector<float> l(left), r(right);
        for (std::size_t start = 0; start < l.size(); start += 256) {
            const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(256, l.size() - start));
            float* channels[] = {l.data() + start, r.data() + start};
            f.element->Process(frames, channels);
        }
        EXPECT_NEAR(Cents(f.voices.detected.back(), c.expectedHz), 0.0, 10.0);
    }
}

// No audio is processed between the switches, so the choice of synthesizer must take effect when
// the parameter is set.
TEST(Orvane, SwitchingTheSynthesizerTwiceEndsOnTheLastChoice) {
    Fixture f(44100.0f);
    f.Set(Orvane::kFormantPreservation, false);
    EXPECT_NE(&f.element->GetActiveSynth(), &f.element->GetLentSynth());
    f.Set(Orvane::kFormantPreservation, true);
    EXPECT_EQ(&f.element->GetActiveSynth(), &f.element->GetLentSynth());
}

// The input after the element's fixed 40 Hz highpass, which the voices are made from.
std::vector<float> Highpassed(const std::vector<float>& x, float rate) {
    IIRFilter filter(2);
    // The reference needs the same filter as the element, since the highpass shifts phase as well
    // as level; the raw input would not match within 1e-5.
    filter.SetCoefficients(DesignButterworthHighpass(rate, 40.0));
    std::vector<float> y(x);
    filter.Process(y.size(), y.data());
    return y;
}

TEST(Orvane, UnitRatioGivesTheInputDelayedByLatencyAndVoiceDelay) {
    for (const bool preserve : {true, false}) {
        SCOPED_TRACE(preserve);
        Fixture f(44100.0f);
        f.Set(Orvane::kFormantPreservation, preserve);
        f.voices.enabled[0] = true;
        f.voices.delay[0] = 100.0f;
        const auto input = DSP::Testing::MakeVoice({44100.0, 1.0, 150.0, 150.0}).samples;
        const auto out = RunMono(*f.element, input, 256);
        const auto reference = Highpassed(input, 44100.0f);
        if (preserve) {
            const std::size_t delay = 2444 + 100;
            // The first 3000 samples after the delay are skipped as start-up; from there each
            // sample must match at exactly 2544 samples of lag.
            for (std::size_t t = delay + 3000; t < out.size(); ++t)
                ASSERT_NEAR(out[t], reference[t - delay], 1e-5) << t;
        } else {
            // The shifter's heads settle at a constant lag of at least crossfade + delay behind.
            std::size_t best = 0;
            double bestError = 1e9;
            // The lag is found by trying 2444 to 4043 and keeping the one with the smallest summed
            // error over 4000 samples. The strict comparison keeps the shorter lag on a tie.
            for (std::size_t lag = 2444; lag < 2444 + 1600; ++lag) {
                double e = 0.0;
                for (std::size_t t = 30000; t < 34000; ++t)
                    e += std::fabs(out[t] - reference[t - lag]);
                if (e < bestError) {
                    bestError = e;
                    best = lag;
                }
            }
            // The check runs on past the 4000 samples used for the search, so a lag that drifts
            // later fails too.
            for (std::size_t t = 30000; t < out.size(); ++t)
                ASSERT_NEAR(out[t], reference[t - best], 1e-5) << t;
        }
    }
}

TEST(Orvane, DetuneAndFormantShiftAtTheOutput) {
    struct Case {
        const char* name;
        bool preserve;
        float cents;
        float formant;
    };
    const Case cases[] = {
        {"lent +5", true, 5.0f, 1.0f},          {"lent -5", true, -5.0f, 1.0f},
        {"lent +20", true, 20.0f, 1.0f},        {"lent -20", true, -20.0f, 1.0f},
        {"psola +5", false, 5.0f, 1.0f},        {"psola -20", false, -20.0f, 1.0f},
        {"lent formant 1.2", true, 0.0f, 1.2f}, {"lent formant 0.8 +20", true, 20.0f, 0.8f},
    };
    const double hz = 220.0;
    const auto input = DSP::Testing::MakeVoice({44100.0, 1.5, hz, hz}).samples;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(44100.0f);
        f.Set(Orvane::kFormantPreservation, c.preserve);
        f.voices.enabled[0] = true;
        // Cents become a ratio by 2^(cents / 1200): +20 gives 1.0116, which moves 220 Hz to about
        // 222.6 Hz. The formant is set separately and must leave the measured pitch alone.
        f.voices.ratio[0] = static_cast<float>(std::pow(2.0, c.cents / 1200.0));
        f.voices.formant[0] = c.formant;
        const auto out = RunMono(*f.element, input, 512);
        // Leaves out the latency and another 8192 samples, so the measurement sees only settled
        // output.
        const std::size_t skip = 2444 + 8192;
        const double measured =
            DSP::Testing::MeasureFrequency(out.data() + skip, out.size() - skip, 44100.0, hz, 10.0);
        std::printf("%-22s output %+.3f cents (target %+.1f)\n", c.name, Cents(measured, hz), c.cents);
        EXPECT_NEAR(Cents(measured, hz), c.cents, 1.0);
    }
}

struct VoiceCase {
    const char* name;
    double startHz, endHz, vibratoHz, vibratoCents;
    unsigned range;
};

// The engine's frequency at sample t belongs to the input the synthesizers read then, latency behind.
DSP::Testing::TrackingFigures TrackVoice(float rate, const VoiceCase& v, double snrDb) {
    const auto voice =
        DSP::Testing::MakeVoice({rate, 2.0, v.startHz, v.endHz, v.vibratoHz, v.vibratoCents, snrDb, 3});
    // Room for one pitch per input sample keeps the index into `detected` equal to the sample
    // number; dropped entries would cut the comparison short.
    Fixture f(rate, voice.samples.size());
    f.Set(Orvane::kVocalRange, v.range);
    (void)RunMono(*f.element, voice.samples, 512);
    const std::size_t latency = f.element->GetLatency(kAudioSide);
    std::vector<double> errors;
    // Skips the first 0.3 s of voice as well as the latency, which also keeps `t - latency` from
    // going below zero. Every 16th sample is then compared.
    for (std::size_t t = static_cast<std::size_t>(0.3 * rate) + latency; t < f.voices.detected.size();
         t += 16) {
        errors.push_back(Cents(f.voices.detected[t], voice.f0[t - latency]));
    }
    return DSP::Testing::Summarise(errors);
}

TEST(Orvane, TracksSyntheticVoices) {
    const VoiceCase voices[] = {
        {"80 Hz bass", 80.0, 80.0, 0.0, 0.0, 0},
        {"220 Hz vibrato", 220.0, 220.0, 5.5, 50.0, 1},
        {"glide 150-600 Hz", 150.0, 600.0, 0.0, 0.0, 1},
        {"1000 Hz soprano", 1000.0, 1000.0, 5.0, 30.0, 2},
    };
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        // 200 dB stands in for no noise at all; at 20 dB the noise is a tenth of the signal's
        // amplitude.
        for (const double snr : {200.0, 20.0}) {
            for (const auto& v : voices) {
                SCOPED_TRACE(v.name);
                const auto figures = TrackVoice(rate, v, snr);
                std::printf("%6.0f Hz %-6s %-18s median %5.2f cents, octave errors %5.2f %%\n", rate,
                            snr > 100.0 ? "clean" : "20 dB", v.name, figures.medianCents,
                            100.0 * figures.octaveShare);
                // Limits apply to the clean voices only; the noisy figures are printed for
                // information and can't fail the test.
                if (snr > 100.0) {
                    EXPECT_LT(figures.medianCents, 5.0);
                    EXPECT_LT(figures.octaveShare, 0.01);
                }
            }
        }
    }
}

}  // namespace
}  // namespace DSP::Orvane
