// Key learning, the harmony voices' pitch table with the voice mixer, the MFCC feature graph and the whole
// harmony generator (pitch engine included) at 44.1 kHz mono.
// Items are input samples; the "realtime" counter is how many times faster than real time one core runs.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/engines/features/feature_processor.h"
#include "dsp/engines/features/key_detector.h"
#include "dsp/engines/features/mfcc.h"
#include "dsp/engines/harmony/auto_harmonize.h"
#include "dsp/engines/harmony/harmony_delegate.h"
#include "dsp/engines/harmony/harmony_table.h"
#include "dsp/engines/harmony/harmony_voice_mixer.h"
#include "dsp/engines/harmony/scale_holder.h"
#include "dsp/engines/pitch/pitch_test_signals_test_support.h"
#include "dsp/framework/elements/element_host_test_support.h"

namespace {

constexpr float kRate = 44100.0f;

std::vector<float> Noise(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(n);
    for (float& s : samples)
        s = uniform(random);
    return samples;
}

void Report(benchmark::State& state, std::int64_t samplesPerIteration) {
    state.SetItemsProcessed(state.iterations() * samplesPerIteration);
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(samplesPerIteration) / kRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

// One analysis block (n/8 = 512 samples) of key learning: novelty spectra of 4096 and 512 points, chroma.
void BM_KeyDetectorAccumulate(benchmark::State& state) {
    DSP::TestElementHost host;
    host.Reserve(DSP::AutoHarmonize::KeyDetector::ScratchBytes(4096, 3));
    DSP::AutoHarmonize::KeyDetector detector(kRate, 4096, &host, 440.0f);
    const auto input = Noise(512, 1);
    for (auto _ : state) {
        detector.Accumulate(input.data(), 512);
        benchmark::ClobberMemory();
    }
    Report(state, 512);
}
BENCHMARK(BM_KeyDetectorAccumulate);

// Per-sample targets, smoothing, LFOs and ratio rings of all 12 voices (the delegate runs every voice),
// then the mixer on one 256-sample mono block with `voices` audible.
void BM_HarmonyVoices(benchmark::State& state) {
    const auto audible = static_cast<std::uint32_t>(state.range(0));
    constexpr std::uint32_t kBlock = 256;
    DSP::TestElementHost host;
    host.Reserve(kBlock * 4);
    DSP::AutoHarmonize::ScaleHolder holder;
    DSP::AutoHarmonize::HarmonyTable table(kRate);
    table.SetScale(holder.Rebuild(1, 0, 440.0f, nullptr));
    DSP::AutoHarmonize::HarmonyVoiceMixer mixer(kRate, 1, &host);
    for (std::uint32_t v = 0; v < 12; ++v) {
        table.SetInterval(v, v);
        table.SetCorrection(v, 100.0f);
        table.SetSmoothing(v, 40.0f);
        table.SetPitchLfoAmount(v, 10.0f);
        table.SetTimeLfoAmount(v, state.range(1) != 0 ? 5.0f : 0.0f);
        table.SetTimeLfoRate(v, 0.3f + 0.1f * static_cast<float>(v));
        mixer.SetVoiceGain(v, 0.25f);
    }
    mixer.SetActiveVoiceCount(audible);
    std::vector<std::vector<float>> voices;
    std::vector<float*> voicePointers;
    for (std::uint32_t v = 0; v < audible; ++v)
        voices.push_back(Noise(kBlock, 10 + v));
    for (auto& voice : voices)
        voicePointers.push_back(voice.data());
    auto lead = Noise(kBlock, 2);
    float* outputs[] = {lead.data()};
    float sink = 0.0f;
    std::uint32_t sample = 0;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kBlock; ++i) {
            table.SetDetectedPitch(220.0f + static_cast<float>((sample++ >> 6) & 15));
            for (std::uint32_t v = 0; v < 12; ++v)
                sink += table.GetVoiceRatio(v) + table.GetVoiceDelay(v);
        }
        mixer.MixVoices(kBlock, voicePointers, outputs);
        benchmark::DoNotOptimize(sink);
    }
    Report(state, kBlock);
}
BENCHMARK(BM_HarmonyVoices)->Arg(2)->Arg(12);

// The pitch engine's questions for runs of 64 input samples, as it asks them: range(0) audible voices, each
// with its own delay, and with a time LFO when range(1) is 1, on a lead that moves every 32 samples.
void BM_HarmonyAnswers(benchmark::State& state) {
    using DSP::AutoHarmonize::HarmonyDelegate;
    using Answers = DSP::Orvane::CorrectionAmountDelegate::VoiceAnswers;
    constexpr std::uint32_t kRun = 64;
    const auto audible = static_cast<std::uint32_t>(state.range(0));
    DSP::TestElementHost host;
    HarmonyDelegate delegate(&host, kRate, 0, {});
    delegate.RebuildScale();
    DSP::AutoHarmonize::HarmonyTable& table = delegate.GetTable();
    std::vector<std::uint32_t> voices;
    for (std::uint32_t v = 0; v < audible; ++v) {
        voices.push_back(v);
        table.SetInterval(v, 8 + v);
        table.SetDelay(v, 2.0f * static_cast<float>(v));
        table.SetTimeLfoAmount(v, state.range(1) != 0 ? 5.0f : 0.0f);
        table.SetTimeLfoRate(v, 0.3f + 0.1f * static_cast<float>(v));
        table.SetPitchLfoAmount(v, 10.0f);
    }
    std::vector<float> frequencies(kRun), confidences(kRun, 1.0f);
    std::vector<Answers> answers(std::size_t{audible} * kRun);
    std::uint32_t sample = 0;
    for (auto _ : state) {
        for (float& f : frequencies)
            f = 220.0f + static_cast<float>((sample++ >> 5) & 15);
        delegate.AnswerBlock(frequencies, confidences, voices, answers.data(), kRun);
        benchmark::DoNotOptimize(answers.data());
    }
    Report(state, kRun);
}
BENCHMARK(BM_HarmonyAnswers)
    ->ArgNames({"voices", "timeLfo"})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({12, 0})
    ->Args({12, 1});

// The module-feature meter's frame: a 256-point power spectrum, 33 mel bands and their cosine transform.
void BM_MfccGraph(benchmark::State& state) {
    DSP::FeatureExtraction::FeatureProcessor processor;
    processor.SetFormat({1, 1, kRate, 256, 256, false});
    processor.Configure();
    DSP::FeatureExtraction::MFCC mfcc;
    processor.AddFeature(mfcc);
    std::vector<float> out(processor.GetResultSize());
    const auto input = Noise(256, 3);
    const float* channels[] = {input.data()};
    for (auto _ : state) {
        processor.Process(channels, {out.data(), out.size()});
        benchmark::ClobberMemory();
    }
    Report(state, 256);
}
BENCHMARK(BM_MfccGraph);

// The harmony generator in 512-frame calls on a synthetic voice: range(0) audible voices at 0 dB (the rest
// at -60 dB, so the engine skips them), range(1) key learning on.
void BM_AutoHarmonize(benchmark::State& state) {
    using DSP::AutoHarmonize::AutoHarmonize;
    constexpr std::uint32_t kBlock = 512;
    const auto voices = static_cast<unsigned>(state.range(0));
    DSP::TestElementHost host;
    AutoHarmonize element(&host, kRate, 0);
    element.SetEnumParamValue(DSP::kAudioSide, AutoHarmonize::kActiveVoices, voices);
    for (unsigned e = 0; e < voices; ++e) {
        element.SetFloatParamValue(DSP::kAudioSide, AutoHarmonize::VoiceParam(e, AutoHarmonize::kGain), 0.0f);
        element.SetEnumParamValue(DSP::kAudioSide, AutoHarmonize::VoiceParam(e, AutoHarmonize::kInterval),
                                  e < 6 ? 8 + e : 20 + (e - 6) % 5);
    }
    element.SetBoolParamValue(DSP::kAudioSide, AutoHarmonize::kLearnKey, state.range(1) != 0);
    const auto input = DSP::Testing::MakeVoice({kRate, 2.0, 180.0, 260.0, 5.0, 30.0, 40.0}).samples;
    std::vector<float> block(kBlock);
    std::size_t position = 0;
    for (auto _ : state) {
        if (position + kBlock > input.size()) position = 0;
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(position), kBlock, block.begin());
        position += kBlock;
        float* channel = block.data();
        element.Process(kBlock, &channel);
        benchmark::DoNotOptimize(block.data());
    }
    Report(state, kBlock);
}
BENCHMARK(BM_AutoHarmonize)
    ->ArgNames({"voices", "learn"})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({12, 0})
    ->Args({12, 1});

}  // namespace
