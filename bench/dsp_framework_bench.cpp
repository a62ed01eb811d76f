// ProcessStream of a pass-through stereo element with 16 commands applied per block: the framework's own
// cost per frame (command drain, rebuffering, chunking, and optionally the metering copy), without any
// processing of the element's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "dsp/framework/test_element.h"
#include "dsp/framework/test_element_host.h"

namespace {

// A command that asks for another cycle every time, so the same 16 objects circulate without allocation.
class CyclingCommand : public DSP::DSPCommand {
public:
    bool ExecuteOnDSP() override {
        benchmark::DoNotOptimize(++steps);
        return true;
    }
    bool ExecuteOnGUI() override { return true; }

private:
    uint64_t steps = 0;
};

// range(0): frames per block; range(1): 1 with metering on (latency-aligned input copy through the delay
// lines, meter hooks, bypass state).
void BM_ProcessStreamPassThrough(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    DSP::TestElementHost host;
    host.live = true;
    DSP::TestElement element(&host, "PassThrough", 48000.0f, 1);
    element.maxLatency = 64;
    if (state.range(1) != 0) element.SetMeteringEnabled(true);
    element.Reset();
    std::vector<float> left(frames, 0.25f), right(frames, -0.25f);
    float* buffers[] = {left.data(), right.data()};
    for (int i = 0; i < 16; ++i)
        element.PostCommand(new CyclingCommand);
    for (auto _ : state) {
        // Only the audio call is timed; the GUI side's idle puts the 16 commands back between blocks.
        const auto start = std::chrono::steady_clock::now();
        element.Process(frames, buffers);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        element.Idle();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ProcessStreamPassThrough)
    ->ArgNames({"frames", "metering"})
    ->ArgsProduct({{32, 256, 8192}, {0, 1}})
    ->UseManualTime();

}  // namespace
