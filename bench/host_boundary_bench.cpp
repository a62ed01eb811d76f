// What the host boundary costs per call: the entry point's guards, its section and the block copies, for a
// 512-frame stereo process call and a host-parameter write, against calling the test instance directly.

#include <benchmark/benchmark.h>

#include <vector>

#include "plugin/host/entry_point.h"
#include "plugin/host/host_harness_test_support.h"
#include "plugin/host/test_plugin_test_support.h"

namespace {

constexpr uint32_t kFrames = 512;

struct Instance {
    Instance() : core(harness.Create(44100.0f, 1).core) {}
    ~Instance() {
        (void)harness.Delete(core);
        benchmark::DoNotOptimize(HostTest::TestPlugin::liveCount.load());  // none may be left behind
    }
    HostTest::Harness harness{&Host::PluginCoreCallback};
    void* core;
};

void BM_ProcessThroughEntryPoint(benchmark::State& state) {
    Instance instance;
    std::vector<std::vector<float>> audio(2, std::vector<float>(kFrames, 0.25f));
    for (auto _ : state) {
        benchmark::DoNotOptimize(instance.harness.Process(instance.core, audio, 0, kFrames));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ProcessThroughEntryPoint);

void BM_ProcessDirect(benchmark::State& state) {
    Instance instance;
    auto& plugin = *static_cast<Host::PluginCore*>(instance.core);
    std::vector<std::vector<float>> audio(2, std::vector<float>(kFrames, 0.25f));
    std::array<float*, 2> channels{audio[0].data(), audio[1].data()};
    std::array<std::byte, 136> transport{};
    for (auto _ : state) {
        plugin.Process(kFrames, channels.data(), transport.data(), false, false, 0, nullptr, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ProcessDirect);

void BM_SetHostParameter(benchmark::State& state) {
    Instance instance;
    float value = 0.0f;
    for (auto _ : state) {
        value = value >= 99.0f ? 0.0f : value + 1.0f;
        benchmark::DoNotOptimize(instance.harness.SetValue(instance.core, true, 0, 0, value));
    }
}
BENCHMARK(BM_SetHostParameter);

}  // namespace
