/*
 * Runs the pitch estimator over synthetic sung voices whose true fundamental is known, and checks
 * its accuracy, its behaviour on silence, after a reset and on a repeated configuration, and the
 * bit equality of its SSE2 and AVX2 builds. A voice made at 44.1 kHz is filtered and decimated by
 * four, written sample by sample into a ring and estimated once per frame step. The recorded track
 * is compared with the true pitch only after the estimator's delay has been taken off. Estimators
 * keep state from frame to frame, so every run starts from a newly built one.
 */
#include "dsp/engines/pitch/pitch_estimator.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/pitch/iir_filter.h"
#include "dsp/engines/pitch/pitch_test_signals_test_support.h"

namespace DSP::Orvane {
namespace {

using DSP::Testing::Cents;
using DSP::Testing::MakeVoice;
using DSP::Testing::VoiceSpec;

constexpr float kAnalysisRate = 11025.0f;  // the engine's analysis rate at 44.1 kHz
constexpr std::uint32_t kHop = 32;  // input samples per frame
constexpr std::uint32_t kDecimation = 4;
// 32 / 4 = 8 analysis samples between frames, about 1378 frames per second.
constexpr std::uint32_t kFrameStep = kHop / kDecimation;
// About 1.06 s of analysis signal, far more than the longest frame used here (1.8 × 245, about 441
// samples).
constexpr std::uint32_t kRing = 11640;

// The limits swap when turned into lags: highHz gives the shortest lag, lowHz the longest.
struct Range {
    float lowHz, highHz;
};

// Set up as the engine does for a vocal range at 44.1 kHz.
PitchEstimator MakeEstimator(Range range, bool dp) {
    const auto minLag = static_cast<std::uint32_t>(44100.0f / range.highHz + 0.5f);
    const auto maxLag = static_cast<std::uint32_t>(44100.0f / range.lowHz + 0.5f);
    // The longest lag is rounded up here but down in ConfigureLags below, so the two ranges can
    // differ: 100 Hz is 441 input samples, giving 111 here and 110 there.
    PitchEstimator e((minLag + 3) / kDecimation, (maxLag + kDecimation - 1) / kDecimation, kAnalysisRate,
                     true, 4);
    e.SetDynamicProgramming(dp);
    // Score takes the same 64 frames off as delay, so the two places must change together.
    e.SetLookahead(dp ? 64 : 0);
    e.SetCandidateCount(dp ? 4 : 1);
    e.SetCostSmoother(dp ? 64 : 0);
    // Rounding the shortest lag up and the longest down keeps the search inside the range: 100 to
    // 900 Hz is 49 to 441 input samples, so lags 13 to 110, or 52 to 440 input samples.
    e.ConfigureLags((minLag + 3) / kDecimation, maxLag / kDecimation, kHop);
    e.Reset();
    return e;
}

// The three vectors grow together, one entry per frame, so one index serves them all.
struct Track {
    std::vector<float> periods;  // per frame, decimated samples
    std::vector<float> confidences;
    std::vector<std::uint32_t> ends;  // the position each frame was estimated at
};

Track RunFrames(PitchEstimator& e, const std::vector<float>& signal) {
    std::vector<float> ring(kRing, 0.0f);
    Track track;
    for (std::uint32_t i = 0; i < signal.size(); ++i) {
        // The newest sample goes in before the estimate, because the frame ends just before the
        // position passed, i + 1.
        ring[i % kRing] = signal[i];
        if (i % kFrameStep == 0) {
            e.Estimate(ring.data(), kRing, (i + 1) % kRing);
            track.periods.push_back(e.GetPeriod());
            track.confidences.push_back(e.GetConfidence());
            // Not wrapped, unlike the position given to Estimate, so that Score can place frames
            // beyond the ring's length.
            track.ends.push_back(i + 1);
        }
    }
    return track;
}

DSP::Testing::TrackingFigures Score(const Track& track, const DSP::Testing::Voice& voice,
                                    const PitchEstimator& e, bool dp) {
    // A period describes the middle of its frame, and the path search answers 64 frames late. For
    // M = 110 that is 64 × 8 + 198 / 2 = 611 analysis samples.
    const double delay = (dp ? 64.0 * kFrameStep : 0.0) + e.GetFrameLength() / 2.0;
    std::vector<double> errors;
    for (std::size_t f = 0; f < track.periods.size(); ++f) {
        const double centre = track.ends[f] - delay;
        // Leaves out the first quarter second, where the estimator is still settling, and with it
        // the negative centres of the earliest frames (1 − 611), which must not reach the unsigned
        // cast below.
        if (centre < 0.25 * kAnalysisRate) continue;
        // The true pitch is stored per input sample, four for each analysis sample.
        const auto input = static_cast<std::size_t>(centre) * kDecimation;
        if (input >= voice.f0.size()) continue;
        errors.push_back(Cents(kAnalysisRate / track.periods[f], voice.f0[input]));
    }
    return DSP::Testing::Summarise(errors);
}

// The engine's analysis signal: 300 Hz lowpass at the input rate, sums of four, 100 Hz highpass.
std::vector<float> Decimate(const std::vector<float>& input) {
    IIRFilter low(1), high(1);
    const BiquadSection l = DesignPrefilterLowpass(44100.0, 300.0),
                        h = DesignPrefilterHighpass(kAnalysisRate, 100.0);
    low.SetCoefficients(std::span<const BiquadSection>(&l, 1));
    high.SetCoefficients(std::span<const BiquadSection>(&h, 1));
    std::vector<float> out;
    // An incomplete last block of up to three samples is dropped.
    for (std::size_t i = 0; i + kDecimation <= input.size(); i += kDecimation) {
        float block[kDecimation];
        // The lowpass works in place, so it gets a copy and the caller's voice stays intact.
        std::copy_n(&input[i], kDecimation, block);
        low.Process(kDecimation, block);
        out.push_back(
            static_cast<float>(high.ProcessSample(double{block[0]} + block[1] + block[2] + block[3])));
    }
    return out;
}

struct TrackCase {
    const char* name;
    VoiceSpec voice;
    Range range;
};

TEST(PitchEstimator, TracksSyntheticVoices) {
    const TrackCase cases[] = {
        {"bass 90 Hz", {44100.0, 2.0, 90.0, 90.0, 0.0, 0.0}, {45.0f, 650.0f}},
        {"tenor 220 Hz vibrato", {44100.0, 2.0, 220.0, 220.0, 5.5, 50.0}, {100.0f, 900.0f}},
        {"tenor glide 150-600 Hz", {44100.0, 2.0, 150.0, 600.0, 0.0, 0.0}, {100.0f, 900.0f}},
        {"soprano 1000 Hz", {44100.0, 2.0, 1000.0, 1000.0, 5.0, 30.0}, {170.0f, 1200.0f}},
    };
    for (const auto& c : cases) {
        for (const bool dp : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (dp ? " dp" : " no dp"));
            const auto voice = MakeVoice(c.voice);
            // Built anew for each mode, so that no history passes from one run to the next.
            auto e = MakeEstimator(c.range, dp);
            const auto track = RunFrames(e, Decimate(voice.samples));
            const auto figures = Score(track, voice, e, dp);
            std::printf("%-24s %-6s median %.2f cents, octave errors %.2f %% of %zu frames\n", c.name,
                        dp ? "dp" : "no dp", figures.medianCents, 100.0 * figures.octaveShare,
                        figures.frames);
            // Clean voices: the median stays under 5 cents and octave errors under 1 %.
            EXPECT_LT(figures.medianCents, 5.0);
            EXPECT_LT(figures.octaveShare, 0.01);
        }
    }
}

TEST(PitchEstimator, SilenceKeepsThePeriodAndDropsTheConfidence) {
    auto e = MakeEstimator({100.0f, 900.0f}, true);
    auto signal = Decimate(MakeVoice({44100.0, 1.5, 220.0, 220.0}).samples);
    const std::size_t voiced = signal.size();
    // 4000 zeros are 500 more frames: enough to flush the look-ahead and the frame, then let the
    // confidence decay.
    signal.resize(voiced + 4000, 0.0f);
    const auto track = RunFrames(e, signal);
    // After the look-ahead has passed the voice's end, every frame is silent: r0 = 0, confidence 0.
    const std::size_t firstSilent = (voiced + 64 * kFrameStep + e.GetFrameLength()) / kFrameStep + 1;
    // 1.5 s gives 16537 voiced samples, so firstSilent is (16537 + 512 + 198) / 8 + 1 = 2156 of
    // 2568 frames.
    ASSERT_LT(firstSilent + 10, track.periods.size());
    const float held = track.periods[firstSilent];
    // The held period must still be that of the voice; a constant but wrong value would pass the
    // loop below.
    EXPECT_NEAR(Cents(kAnalysisRate / held, 220.0), 0.0, 20.0);
    for (std::size_t f = firstSilent; f < track.periods.size(); ++f)
        ASSERT_EQ(track.periods[f], held) << f;
    EXPECT_LT(track.confidences.back(), 0.01f);
}

TEST(PitchEstimator, ResetReturnsToTheMinimumLag) {
    auto e = MakeEstimator({100.0f, 900.0f}, true);
    (void)RunFrames(e, Decimate(MakeVoice({44100.0, 0.5, 300.0, 300.0}).samples));
    e.Reset();
    EXPECT_EQ(e.GetPeriod(), static_cast<float>(e.GetMinLag()));
    EXPECT_EQ(e.GetConfidence(), 0.0f);
    EXPECT_EQ(e.GetBestPathCost(), 1e30f);
}

TEST(PitchEstimator, ConfiguringTheSameLagsChangesNothing) {
    auto e = MakeEstimator({100.0f, 900.0f}, true);
    (void)RunFrames(e, Decimate(MakeVoice({44100.0, 0.5, 300.0, 300.0}).samples));
    const float period = e.GetPeriod();
    // The look-ahead is not an argument of ConfigureLags, so changing it must not make the next
    // call count as a new configuration.
    e.SetLookahead(10);
    e.ConfigureLags(e.GetMinLag(), e.GetMaxLag(), kHop);
    EXPECT_EQ(e.GetPeriod(), period);  // a real reconfiguration would reset it to the minimum lag
}

// The AVX2 builds of the estimate and of the path search must give the SSE2 builds' periods and confidences
// bit for bit, with and without the path search, on a gliding voice with vibrato.
TEST(PitchEstimator, AvxPathGivesTheSseBits) {
    if (!IsSupported(InstructionSet::kAvx2)) GTEST_SKIP() << "this processor has no AVX2";
    struct RangeCase {
        const char* name;
        Range range;
    };
    // The sub-harmonic lanes start from the top lag M down, so its parity picks which lags they pair.
    const RangeCase ranges[] = {
        {"tenor, M = 110", {100.0f, 900.0f}},
        {"bass, M = 245", {45.0f, 650.0f}},
    };
    const auto voice = MakeVoice({44100.0, 1.0, 150.0, 400.0, 5.5, 40.0});
    const auto signal = Decimate(voice.samples);
    for (const auto& [name, range] : ranges) {
        for (const bool dp : {true, false}) {
            SCOPED_TRACE(std::string(name) + (dp ? " dp" : " no dp"));
            // The estimator picks its build once, at construction, so the limit has to be set
            // before each one is made; raising it afterwards leaves the narrow one as it is.
            LimitInstructionSet(InstructionSet::kSse2);
            auto narrow = MakeEstimator(range, dp);
            LimitInstructionSet(InstructionSet::kAvx2);
            auto wide = MakeEstimator(range, dp);
            const Track a = RunFrames(narrow, signal), b = RunFrames(wide, signal);
            ASSERT_EQ(a.periods.size(), b.periods.size());
            for (std::size_t f = 0; f < a.periods.size(); ++f) {
                // Compared as integers because float equality would let +0 and −0 pass as the
                // same.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(a.periods[f]),
                          std::bit_cast<std::uint32_t>(b.periods[f]))
                    << f;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(a.confidences[f]),
                          std::bit_cast<std::uint32_t>(b.confidences[f]))
                    << f;
            }
        }
    }
}

}  // namespace
}  // namespace DSP::Orvane
