// ProcessStream of a pass-through stereo element with 16 commands applied per block: the framework's own
// cost per frame (command drain, rebuffering, chunking, and optionally the metering copy), without any
// processing of the element's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "dsp/framework/dispatch/element_dispatcher.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/elements/element_test_support.h"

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

namespace {

// A pass-through element with 16 float parameters; its processing reads none of them.
class SixteenParams : public DSP::ElementDispatcher {
public:
    explicit SixteenParams(DSP::ElementHost* host) : ElementDispatcher(host, "SixteenParams", 48000.0f, 1) {
        for (uint32_t i = 0; i < 16; ++i)
            RegisterFloatParam(i, String::Format("P{}", i), {0.0f, 1.0f}, 0.5f, &values[i]);
        FinishParamRegistration();
    }

    float values[16] = {};
};

// range(0): frames per block. Each block applies 16 parameter changes the GUI side queued before it; only
// the audio call is timed (posting allocates the commands on the GUI side, Idle deletes them there).
void BM_ProcessStreamParamChanges(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    DSP::TestElementHost host;
    host.live = true;
    SixteenParams element(&host);
    element.Reset();
    std::vector<float> left(frames, 0.25f), right(frames, -0.25f);
    float* buffers[] = {left.data(), right.data()};
    float value = 0.0f;
    for (auto _ : state) {
        value = value == 0.0f ? 1.0f : 0.0f;
        for (uint32_t i = 0; i < 16; ++i)
            element.SetFloatParamValue(DSP::kGuiSide, i, value);
        const auto start = std::chrono::steady_clock::now();
        element.Process(frames, buffers);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        element.Idle();
        element.DispatchParamChanges();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ProcessStreamParamChanges)->ArgName("frames")->Arg(32)->Arg(256)->Arg(8192)->UseManualTime();

}  // namespace
