// The whole product as the plug-in core runs it: the transform with its one element, "Tessaly", at 44.1 kHz
// stereo with the defaults, in 512-frame host blocks of a synthetic sung voice.
// Counters: "realtime", how many times faster than real time one core runs; "worst_block_ms", the slowest
// single block, against "budget_ms", the real-time length of one block.
// BM_ProductCreate: building and destroying that transform, as every instance (and every `tessaly process`)
// does before its first block. After the first round the heap hands back the memory the last one freed, so
// it shows the designs, plans and allocations more than the first touch of fresh pages.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/engines/pitch/pitch_test_signals_test_support.h"
#include "plugin/product/transform_test_support.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 512;

void BM_ProductTransform(benchmark::State& state) {
    DSP::Testing::TransformRig rig;
    rig.host.sampleRate = kRate;
    auto transform = rig.Make();
    const std::vector<float> voice =
        DSP::Testing::MakeVoice({kRate, 4.0, 180.0, 260.0, 5.0, 20.0, 40.0}).samples;
    std::vector<float> left(kBlock), right(kBlock);
    float* channels[] = {left.data(), right.data()};
    size_t position = 0;
    const auto next = [&] {
        if (position + kBlock > voice.size()) position = 0;
        std::copy_n(voice.begin() + static_cast<std::ptrdiff_t>(position), kBlock, left.begin());
        std::copy_n(voice.begin() + static_cast<std::ptrdiff_t>(position), kBlock, right.begin());
        position += kBlock;
    };
    // One second first, so that the tracker has locked and the doubles sound.
    for (int warm = 0; warm < 87; ++warm) {
        next();
        transform->ProcessBlock(kBlock, channels);
    }
    double worstSeconds = 0.0;
    for (auto _ : state) {
        next();
        const auto start = std::chrono::steady_clock::now();
        transform->ProcessBlock(kBlock, channels);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        worstSeconds = std::max(worstSeconds, took.count());
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(kBlock) / kRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["worst_block_ms"] = worstSeconds * 1000.0;
    state.counters["budget_ms"] = 1000.0 * kBlock / kRate;
}
BENCHMARK(BM_ProductTransform)->MinTime(3.0);

void BM_ProductCreate(benchmark::State& state) {
    DSP::Testing::TransformRig rig;
    rig.host.sampleRate = kRate;
    for (auto _ : state) {
        auto transform = rig.Make();
        benchmark::DoNotOptimize(transform.get());
    }
}
BENCHMARK(BM_ProductCreate)->Unit(benchmark::kMillisecond);

}  // namespace
