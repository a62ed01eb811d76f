// The pitch engine at 44.1 kHz mono in 512-frame calls, with 2 and with 12 audible voices on each of its
// synthesizers, and its estimator alone, one analysis frame per iteration. Items are input samples
// (frames for the estimator), so items per second over the rate is the real-time factor on one core.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/engines/pitch/dyn_prog_cached.h"
#include "dsp/engines/pitch/granular_synth.h"
#include "dsp/engines/pitch/orvane.h"
#include "dsp/engines/pitch/orvane_test_support.h"
#include "dsp/engines/pitch/pitch_estimator.h"
#include "dsp/engines/pitch/pitch_test_signals_test_support.h"
#include "dsp/engines/pitch/resampler.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/kernels/instruction_set.h"
#include "platform/sigkit/stats.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr std::uint32_t kBlock = 512;

void EngineBench(benchmark::State& state) {
    const auto voices = static_cast<unsigned>(state.range(0));
    const bool preserve = state.range(1) != 0;
    DSP::TestElementHost host;
    DSP::Orvane::Testing::FixedVoices delegate;
    for (unsigned v = 0; v < voices; ++v) {
        delegate.enabled[v] = true;
        delegate.ratio[v] = 1.0f + 0.03f * static_cast<float>(v + 1);
        delegate.delay[v] = 20.0f * static_cast<float>(v);
    }
    DSP::Orvane::Orvane engine(&host, kRate, 0, &delegate, DSP::Orvane::DefaultMaxVoiceDelay(kRate), nullptr);
    engine.SetBoolParamValue(DSP::kAudioSide, DSP::Orvane::Orvane::kFormantPreservation, preserve);
    const auto input = DSP::Testing::MakeVoice({kRate, 4.0, 150.0, 450.0, 5.0, 40.0, 40.0}).samples;
    std::vector<float> block(kBlock);
    std::size_t at = 0;
    for (auto _ : state) {
        if (at + kBlock > input.size()) at = 0;
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at), kBlock, block.begin());
        float* channel = block.data();
        engine.Process(kBlock, &channel);
        benchmark::DoNotOptimize(block.data());
        at += kBlock;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
    // Seconds of audio per second of processing: the real-time factor.
    state.counters["realtime_x"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
// Arguments: audible voices, formant preservation (1 grains, 0 the two-head shifter).
BENCHMARK(EngineBench)
    ->Args({2, 1})
    ->Args({12, 1})
    ->Args({2, 0})
    ->Args({12, 0})
    ->Unit(benchmark::kMicrosecond);

void EstimatorBench(benchmark::State& state) {
    // The engine's "Tenor/Alto" set-up at 44.1 kHz: lags 13 … 110 of 11025 Hz, 64 frames of look-ahead.
    DSP::Orvane::PitchEstimator estimator(13, 110, 11025.0f, true, 4);
    estimator.SetLookahead(64);
    estimator.SetCandidateCount(state.range(0) != 0 ? 4 : 1);
    estimator.SetDynamicProgramming(state.range(0) != 0);
    estimator.SetCostSmoother(64);
    estimator.ConfigureLags(13, 110, 32);
    const auto voice = DSP::Testing::MakeVoice({11025.0, 4.0, 150.0, 450.0, 5.0, 40.0}).samples;
    std::vector<float> ring(11640, 0.0f);
    std::uint32_t write = 0;
    std::size_t at = 0;
    for (auto _ : state) {
        for (int k = 0; k < 8; ++k) {
            ring[write] = voice[at];
            write = (write + 1) % ring.size();
            at = (at + 1) % voice.size();
        }
        estimator.Estimate(ring.data(), static_cast<std::uint32_t>(ring.size()), write);
        benchmark::DoNotOptimize(estimator.GetPeriod());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(EstimatorBench)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The estimator's path search alone, one frame per iteration, as the estimator drives it: four candidates
// (a vibrato's pitch, two other peaks, the octave above), 65 frames, re-patched every `patches` frames.
void PathSearchBench(benchmark::State& state) {
    const bool wide = state.range(1) != 0;
    if (!wide) DSP::LimitInstructionSet(DSP::InstructionSet::kSse2);
    DP::DynProgCached search;
    DSP::LimitInstructionSet(DSP::InstructionSet::kAvx2);
    search.Reserve(4, 65);
    search.SetPatchPeriod(static_cast<std::uint32_t>(state.range(0)));
    search.Reset();
    constexpr float kOctave = 22.18071f;  // 32 ln 2
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<std::array<DP::Candidate, 4>> frames(4096);
    for (std::size_t t = 0; t < frames.size(); ++t) {
        const float truth = 160.0f + 1.5f * std::sin(0.02f * static_cast<float>(t));
        const float o = 0.5f + 0.5f * unit(random);
        frames[t][0] = {truth, 1.0f - o, o};
        for (std::size_t k = 1; k < 3; ++k) {
            const float other = 0.6f * unit(random);
            frames[t][k] = {truth + 60.0f * (unit(random) - 0.5f), 1.0f - other, other};
        }
        frames[t][3] = {truth + kOctave, 1.0f - 0.5f * o, 0.5f * o};
        if (unit(random) < 0.2f) std::swap(frames[t][0], frames[t][1]);  // now and then a stronger peak
    }
    std::size_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search.Step(frames[t], {9.6f, 0.25f}));
        t = (t + 1) & (frames.size() - 1);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
// Arguments: patch period (the engine's default is 4), AVX2 (1) or the baseline (0).
BENCHMARK(PathSearchBench)->Args({4, 1})->Args({4, 0})->Args({1, 1})->Args({64, 1});

// The granular synthesizers' two shared resampler banks, as the first engine of a process makes them (the
// last engine frees them, so each iteration designs both anew).
void BM_ResamplerBanks(benchmark::State& state) {
    for (auto _ : state) {
        const DSP::Orvane::SharedResamplers banks = DSP::Orvane::MakeResamplers();
        benchmark::DoNotOptimize(banks[1].get());
    }
}
BENCHMARK(BM_ResamplerBanks)->Unit(benchmark::kMicrosecond);

// Grain reads as the synthesizer makes them: one channel of a 46560-sample ring, runs of 256 outputs at a
// speed just off 1 from scattered starts. Arguments: the bank's half width, AVX2 (1) or SSE2 (0).
void BM_ResamplerRun(benchmark::State& state) {
    const auto instructions = state.range(1) != 0 ? DSP::InstructionSet::kAvx2 : DSP::InstructionSet::kSse2;
    if (!DSP::IsSupported(instructions)) {
        state.SkipWithError("this processor lacks the instruction set");
        return;
    }
    DSP::Resampler resampler(DSP::Orvane::kSharedBankPhases, instructions);
    resampler.Design(static_cast<float>(state.range(0)), 1.0f, 1.0f);
    constexpr std::uint32_t kRing = 46560, kRun = 256;
    const std::vector<float> ring = DSP::Testing::Noise(kRing, 3);
    const float* input = ring.data();
    std::vector<float> out(kRun);
    float* output = out.data();
    double start = 100.37;
    for (auto _ : state) {
        resampler.ReadRun(&input, 1, kRing, start, &output, kRun, 1.00028884, 0);
        benchmark::DoNotOptimize(out.data());
        start += 7919.61;
        if (start > kRing - 2 * kRun) start -= kRing - 3 * kRun;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRun);
}
BENCHMARK(BM_ResamplerRun)->Args({8, 1})->Args({3, 1})->Args({8, 0})->Args({3, 0});

// The estimator's peak search: the first largest of the smoothed lags, over a lag range of the given length
// (98 is the engine's "Tenor/Alto" range above its first lag), in the SSE2 (0) or the AVX2 (1) form.
void BM_PeakSearch(benchmark::State& state) {
    const std::vector<float> lags = DSP::Testing::Noise(static_cast<std::size_t>(state.range(0)), 1);
    const bool avx2 = state.range(1) != 0;
    if (avx2 && !DSP::IsSupported(DSP::InstructionSet::kAvx2)) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(avx2 ? SigKit::MaxIndexAvx2(lags.data(), lags.size())
                                      : SigKit::MaxIndex(lags.data(), lags.size()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PeakSearch)->ArgsProduct({{98, 300, 1000}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
