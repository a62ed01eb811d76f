#include "dsp/engines/pitch/granular_synth_lent.h"
#include "dsp/engines/pitch/granular_synth_psola.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/pitch/pitch_test_signals_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::Orvane {
namespace {

using Testing::Cents;

constexpr double kRate = 44100.0;
constexpr std::uint32_t kMinPeriod = 67;   // 44100 / 650
constexpr std::uint32_t kMaxPeriod = 980;  // 44100 / 45
constexpr std::uint32_t kBlock = 64;
constexpr std::uint32_t kVoices = 2;

const SharedResamplers& Banks() {
    static const SharedResamplers banks = MakeResamplers();
    return banks;
}

// The engine's side of the synthesizers: an input ring written one sample at a time, analysed at the
// write position (no latency), rendered in blocks.
struct Rig {
    explicit Rig(std::uint32_t frames) : ring(frames, 0.0f), channel(ring.data()) {}

    InputRing Input() { return {&channel, 1, static_cast<std::uint32_t>(ring.size())}; }

    /// Runs `x` through `synth`; `perSample` sets the voices before each Analyze. Answers voice `voice`.
    template <typename PerSample>
    std::vector<float> Run(GranularSynth& synth, const std::vector<float>& x, PerSample&& perSample,
                           std::uint32_t voice = 0) {
        std::vector<std::vector<float>> buffers(kVoices, std::vector<float>(block));
        std::vector<float*> channels(kVoices);
        std::vector<float* const*> voices(kVoices);
        for (std::uint32_t v = 0; v < kVoices; ++v) {
            channels[v] = buffers[v].data();
            voices[v] = &channels[v];
        }
        std::vector<float> out;
        out.reserve(x.size());
        for (std::size_t start = 0; start < x.size(); start += block) {
            const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, x.size() - start));
            for (std::uint32_t k = 0; k < frames; ++k) {
                ring[write] = x[start + k];
                perSample(synth);
                synth.Analyze(write);
                write = (write + 1) % ring.size();
            }
            synth.Synthesize(frames, voices.data());
            out.insert(out.end(), buffers[voice].begin(), buffers[voice].begin() + frames);
        }
        return out;
    }

    std::vector<float> ring;
    float* channel;
    std::uint32_t write = 0;
    std::uint32_t block = kBlock;  // frames a Synthesize call renders
};

std::unique_ptr<GranularSynth> Make(bool lent, Rig& rig) {
    if (lent)
        return std::make_unique<GranularSynthLent>(rig.Input(), kVoices, kMinPeriod, kMaxPeriod, 9261.0f,
                                                   4.0f, Banks());
    return std::make_unique<GranularSynthPSOLA>(rig.Input(), kVoices, kMinPeriod, kMaxPeriod, Banks());
}

void EnableVoice(GranularSynth& synth, float ratio, float delay) {
    synth.SetVoiceGain(0, 1.0f);
    synth.SetVoiceEnabled(0, true);
    synth.SetVoiceRatio(0, ratio);
    synth.SetVoiceDelay(0, delay);
}

TEST(GranularSynthLent, UnitRatioPassesTheInputDelayed) {
    for (const std::uint32_t quality : {0u, 2u}) {
        SCOPED_TRACE(quality);
        Rig rig(46560);
        auto synth = Make(true, rig);
        synth->SetQuality(quality);
        const auto x = Testing::Noise(20000, 3, 0.3f);
        const std::uint32_t delay = 300;
        const auto y = rig.Run(*synth, x, [&](GranularSynth& s) { EnableVoice(s, 1.0f, delay); });
        // The first grain rises over one maximum period; from there on the overlap-add sums to one.
        for (std::size_t t = 2 * kMaxPeriod + delay; t < x.size(); ++t) {
            ASSERT_NEAR(y[t], x[t - delay], quality == 0 ? 1e-6 : 2e-6 + 2e-6 * std::fabs(x[t - delay])) << t;
        }
    }
}

TEST(GranularSynthPSOLA, UnitRatioPassesTheInputAtAConstantDelay) {
    for (const std::uint32_t quality : {0u, 2u}) {
        SCOPED_TRACE(quality);
        Rig rig(46560);
        auto synth = Make(false, rig);
        synth->SetQuality(quality);
        synth->SetPeriod(400.0f);  // the band [F + delay, M + F + period + 1] is then non-empty
        const auto x = Testing::Noise(20000, 4, 0.3f);
        const auto y = rig.Run(*synth, x, [&](GranularSynth& s) { EnableVoice(s, 1.0f, 300.0f); });
        // After the jumps settle the head's lag stays inside the band the jumps keep it in.
        const auto& heads = static_cast<GranularSynthPSOLA&>(*synth).GetHeads(0);
        const std::uint32_t last = (rig.write + rig.ring.size() - 1) % rig.ring.size();
        const std::uint32_t lag =
            (last + rig.ring.size() - static_cast<std::uint32_t>(heads.headA) + 1) % rig.ring.size();
        const std::uint32_t fade = static_cast<GranularSynthPSOLA&>(*synth).GetCrossfadeLength();
        EXPECT_GE(lag, fade + 300);
        EXPECT_LE(lag, synth->ResamplerMargin() + fade + 400 + 1);
        for (std::size_t t = 10000; t < x.size(); ++t) {
            ASSERT_NEAR(y[t], x[t - lag], quality == 0 ? 1e-6 : 2e-6 + 2e-6 * std::fabs(x[t - lag])) << t;
        }
    }
}

struct DetuneCase {
    const char* name;
    bool lent;
    double cents;
};

TEST(GranularSynth, DetunesByTheRatioWithinOneCent) {
    const DetuneCase cases[] = {
        {"lent +5", true, 5.0},     {"lent -5", true, -5.0},     {"lent +20", true, 20.0},
        {"lent -20", true, -20.0},  {"psola +5", false, 5.0},    {"psola -5", false, -5.0},
        {"psola +20", false, 20.0}, {"psola -20", false, -20.0},
    };
    const double hz = 220.0;
    const auto voice = Testing::MakeVoice({kRate, 1.5, hz, hz});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(46560);
        auto synth = Make(c.lent, rig);
        synth->SetPeriod(static_cast<float>(kRate / hz));
        synth->SetVoicing(1.0f);
        const auto ratio = static_cast<float>(std::pow(2.0, c.cents / 1200.0));
        const auto y = rig.Run(*synth, voice.samples, [&](GranularSynth& s) { EnableVoice(s, ratio, 0.0f); });
        const std::size_t skip = 16384;
        const double measured = Testing::MeasureFrequency(y.data() + skip, y.size() - skip, kRate, hz, 10.0);
        std::printf("%-10s output %.3f cents (target %.1f)\n", c.name, Cents(measured, hz), c.cents);
        EXPECT_NEAR(Cents(measured, hz), c.cents, 1.0);
    }
}

TEST(GranularSynthLent, FormantSpeedLeavesThePitch) {
    const double hz = 220.0;
    const auto voice = Testing::MakeVoice({kRate, 1.5, hz, hz});
    for (const float factor : {0.8f, 1.25f}) {
        SCOPED_TRACE(factor);
        Rig rig(46560);
        GranularSynthLent synth(rig.Input(), kVoices, kMinPeriod, kMaxPeriod, 9261.0f, 4.0f, Banks());
        synth.SetPeriod(static_cast<float>(kRate / hz));
        synth.SetVoicing(1.0f);
        synth.GetVoice(0).formantFactor = factor;
        const auto y = rig.Run(synth, voice.samples, [&](GranularSynth& s) { EnableVoice(s, 1.0f, 0.0f); });
        const std::size_t skip = 16384;
        const double measured = Testing::MeasureFrequency(y.data() + skip, y.size() - skip, kRate, hz, 10.0);
        EXPECT_NEAR(Cents(measured, hz), 0.0, 1.0);
    }
}

struct CompanyCase {
    const char* name;
    std::size_t enableAt;           // voice 1 is enabled from here on
    std::size_t pauseAt, resumeAt;  // but disabled in between (equal: never)
    float ratio;
};

// Each voice keeps its own schedule: beside a playing voice 0, voice 1 sounds as it does alone.
TEST(GranularSynthLent, AVoiceSoundsAsItDoesAlone) {
    const CompanyCase cases[] = {
        {"from the start", 0, 0, 0, 0.8f},
        // Its first grain is due on the sample it is enabled, not when voice 0's next one is.
        {"enabled while the other plays", 5003, 0, 0, 1.25f},
        {"re-enabled", 0, 4000, 9001, 0.8f},
        {"unshifted", 3001, 0, 0, 1.0f},
    };
    const auto voice = Testing::MakeVoice({kRate, 0.5, 220.0, 260.0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> outputs[2];
        for (const bool company : {false, true}) {
            Rig rig(46560);
            GranularSynthLent synth(rig.Input(), kVoices, kMinPeriod, kMaxPeriod, 9261.0f, 4.0f, Banks());
            synth.SetPeriod(static_cast<float>(kRate / 220.0));
            synth.SetVoicing(1.0f);
            std::size_t t = 0;
            outputs[company] = rig.Run(
                synth, voice.samples,
                [&](GranularSynth& s) {
                    s.SetVoiceGain(0, 1.0f);
                    s.SetVoiceRatio(0, 1.1f);
                    s.SetVoiceEnabled(0, company);
                    s.SetVoiceGain(1, 1.0f);
                    s.SetVoiceRatio(1, c.ratio);
                    s.SetVoiceEnabled(1, t >= c.enableAt && !(t >= c.pauseAt && t < c.resumeAt));
                    ++t;
                },
                1);
        }
        double energy = 0.0;
        for (std::size_t t = 0; t < outputs[0].size(); ++t) {
            energy += double{outputs[0][t]} * outputs[0][t];
            // Only the order of the grains' sums may differ.
            ASSERT_NEAR(outputs[1][t], outputs[0][t], 1e-5f) << t;
        }
        EXPECT_GT(energy, 1.0);
    }
}

struct PathCase {
    const char* name;
    float ratio;
    float formantFactor;  // the grains' read speed
    float delay;
    std::uint32_t block = kBlock;
};

// The AVX2 grain renderer gives the baseline's bits. Both read through the same banks, so only the
// windowing and the sums differ in instructions.
TEST(GranularSynthLent, RendersTheBaselineBitsWithAvx2) {
    if (!IsSupported(InstructionSet::kAvx2)) GTEST_SKIP() << "no AVX2 on this processor";
    const PathCase cases[] = {
        {"unshifted", 1.0f, 1.0f, 300.0f},
        {"up a fifth", 1.5f, 1.0f, 0.0f},
        {"down an octave", 0.5f, 1.0f, 0.0f},
        {"formants down", 1.0f, 0.6f, 0.0f},
        // Read at 3.5 times real time, the last frames of a run lie past the window's end.
        {"formants up", 1.2f, 3.5f, 100.0f},
        // A grain's part of a long block is windowed in several runs, the last one rarely a multiple of 8.
        {"long blocks", 1.5f, 1.0f, 0.0f, 1000},
        {"long blocks, formants up", 1.2f, 2.0f, 0.0f, 777},
    };
    const auto voice = Testing::MakeVoice({kRate, 0.5, 180.0, 300.0, 5.0, 50.0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> outputs[2];
        for (const InstructionSet set : {InstructionSet::kSse2, InstructionSet::kAvx2}) {
            Rig rig(46560);
            rig.block = c.block;
            LimitInstructionSet(set);  // the synthesizer chooses its renderer when it is made
            GranularSynthLent synth(rig.Input(), kVoices, kMinPeriod, kMaxPeriod, 9261.0f, 4.0f, Banks());
            LimitInstructionSet(InstructionSet::kAvx2);
            synth.SetPeriod(static_cast<float>(kRate / 220.0));
            synth.SetVoicing(0.7f);
            synth.GetVoice(0).formantFactor = c.formantFactor;
            outputs[set == InstructionSet::kAvx2] =
                rig.Run(synth, voice.samples, [&](GranularSynth& s) { EnableVoice(s, c.ratio, c.delay); });
        }
        ASSERT_EQ(outputs[0].size(), outputs[1].size());
        EXPECT_EQ(std::memcmp(outputs[0].data(), outputs[1].data(), outputs[0].size() * sizeof(float)), 0);
    }
}

TEST(GranularSynthLent, AFullPoolSkipsGrainsWithoutAllocating) {
    Rig rig(8192);
    // One voice and equal periods: a pool of (8 + 16) × 8 = 192 grains.
    GranularSynthLent synth(rig.Input(), 1, 400, 400, 100.0f, 1.0f, Banks());
    ASSERT_EQ(synth.GetGrainCapacity(), 192u);
    synth.SetPeriod(400.0f);
    synth.SetVoicing(1.0f);
    synth.SetQuality(0);
    const auto x = Testing::Noise(8000, 5, 0.3f);
    std::vector<float> buffer(kBlock);
    float* channel = buffer.data();
    float* const* voice = &channel;
    DSP::Testing::StartCountingAllocations();
    for (std::size_t t = 0; t < x.size(); ++t) {
        rig.ring[t % rig.ring.size()] = x[t];
        // A ratio of 100 asks for a grain every 4 samples, each alive for about 1000.
        synth.SetVoiceGain(0, 1.0f);
        synth.SetVoiceEnabled(0, true);
        synth.SetVoiceRatio(0, 100.0f);
        synth.Analyze(static_cast<std::uint32_t>(t % rig.ring.size()));
        if ((t + 1) % kBlock == 0) synth.Synthesize(kBlock, &voice);
    }
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    EXPECT_GT(synth.GetSkippedGrainCount(), 0u);
    EXPECT_LE(synth.GetActiveGrainCount(), 192u);
}

TEST(GranularSynthPSOLA, ResetPlacesTheHeadsBehindTheFirstIndex) {
    Rig rig(4096);
    GranularSynthPSOLA synth(rig.Input(), kVoices, kMinPeriod, kMaxPeriod, Banks());
    synth.Analyze(1000);
    const auto& h = synth.GetHeads(0);
    const float margin = static_cast<float>(synth.ResamplerMargin());
    EXPECT_EQ(h.headA, 1000.0f - margin);
    EXPECT_EQ(h.headB, 1000.0f - margin);
    EXPECT_EQ(h.anchor, 1000.0f - margin - static_cast<float>(synth.GetCrossfadeLength()));
}

TEST(GranularSynth, DelayLimits) {
    Rig rig(4096);
    GranularSynthLent lent(rig.Input(), 1, kMinPeriod, kMaxPeriod, 500.0f, 4.0f, Banks());
    GranularSynthPSOLA psola(rig.Input(), 1, kMinPeriod, kMaxPeriod, Banks());
    lent.SetVoiceDelay(0, 800.0f);
    psola.SetVoiceDelay(0, 800.0f);
    EXPECT_EQ(lent.GetVoiceDelay(0), 500.0f);
    EXPECT_EQ(psola.GetVoiceDelay(0), 800.0f);
}

// Engines share one pair of banks per instruction set while any of them holds it; the last to let go frees
// it.
TEST(MakeResamplers, SharesTheBanksWhileAnyHoldsThem) {
    const SharedResamplers held = MakeResamplers();
    const SharedResamplers again = MakeResamplers();
    EXPECT_EQ(held[0], again[0]);
    EXPECT_EQ(held[1], again[1]);
    EXPECT_NE(held[0], held[1]);
    EXPECT_EQ(held[0]->GetPrototypeLength(), 24577u);  // half-width 3
    EXPECT_EQ(held[1]->GetPrototypeLength(), 65537u);  // half-width 8

    LimitInstructionSet(InstructionSet::kSse2);
    std::weak_ptr<const Resampler> baseline;
    {
        const SharedResamplers narrow = MakeResamplers();
        baseline = narrow[1];
        if (IsSupported(InstructionSet::kAvx2)) {
            EXPECT_NE(narrow[1], held[1]) << "each set has its own pair";
        }
    }
    LimitInstructionSet(InstructionSet::kAvx2);
    if (IsSupported(InstructionSet::kAvx2)) {
        EXPECT_TRUE(baseline.expired());
    }
    EXPECT_EQ(MakeResamplers()[1], held[1]);
}

}  // namespace
}  // namespace DSP::Orvane
