// What one instance of the product costs on the audio path: a 512-frame stereo block of a sung voice at
// 44.1 kHz through the entry point (the whole instance: liveness stamp, transport copy, housekeeping,
// chunking, the product's transform), the time to build an instance and to rebuild it for a new rate, and
// the resident memory one mono instance adds at 44.1, 96 and 192 kHz once it has processed a second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <vector>

#include "platform/registry/scratch_hives.h"
#include "plugin/host/entry_point.h"
#include "plugin/host/host_harness_test_support.h"
#include "plugin/instance/plugin_test_support.h"

namespace {

constexpr uint32_t kFrames = 512;
constexpr float kRate = 44100.0f;

void BM_InstanceProcess512Stereo(benchmark::State& state) {
    Platform::Registry::ScratchHives hives;
    HostTest::Harness harness{&Host::PluginCoreCallback};
    void* core = harness.Create(kRate, 1).core;
    const std::vector<float> voice = InstanceTest::MakeVoice(kRate, 1u << 16);
    std::vector<std::vector<float>> audio(2, voice);
    uint32_t offset = 0;
    for (auto _ : state) {
        if (offset + kFrames > voice.size()) {
            audio.assign(2, voice);
            offset = 0;
        }
        benchmark::DoNotOptimize(harness.Process(core, audio, offset, kFrames));
        offset += kFrames;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    // Real-time factor: seconds of audio per second of processing.
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kRate,
                                                    benchmark::Counter::kIsRate);
    (void)harness.Delete(core);
}
BENCHMARK(BM_InstanceProcess512Stereo)->Unit(benchmark::kMicrosecond);

void BM_InstanceCreateAndDelete(benchmark::State& state) {
    Platform::Registry::ScratchHives hives;
    HostTest::Harness harness{&Host::PluginCoreCallback};
    for (auto _ : state) {
        const auto created = harness.Create(kRate, 1);
        benchmark::DoNotOptimize(created.core);
        (void)harness.Delete(created.core);
    }
}
BENCHMARK(BM_InstanceCreateAndDelete)->Unit(benchmark::kMillisecond);

void BM_InstanceRebuildForNewRate(benchmark::State& state) {
    Platform::Registry::ScratchHives hives;
    HostTest::Harness harness{&Host::PluginCoreCallback};
    void* core = harness.Create(kRate, 1).core;
    bool high = false;
    for (auto _ : state) {
        high = !high;
        benchmark::DoNotOptimize(harness.SetFormat(core, high ? 48000.0f : kRate, 1));
    }
    (void)harness.Delete(core);
}
BENCHMARK(BM_InstanceRebuildForNewRate)->Unit(benchmark::kMillisecond);

/// The process's resident bytes, from /proc/self/statm.
double ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(file);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

void BM_InstanceResidentSize(benchmark::State& state) {
    Platform::Registry::ScratchHives hives;
    HostTest::Harness harness{&Host::PluginCoreCallback};
    const auto rate = static_cast<float>(state.range(0));
    const auto frames = static_cast<uint32_t>(rate);
    const std::vector<float> voice = InstanceTest::MakeVoice(rate, frames);
    double added = 0.0;
    for (auto _ : state) {
        std::vector<std::vector<float>> audio(1, voice);
        const double before = ResidentBytes();
        void* core = harness.Create(rate, 0).core;
        for (uint32_t offset = 0; offset + kFrames <= frames; offset += kFrames)
            benchmark::DoNotOptimize(harness.Process(core, audio, offset, kFrames));
        added = ResidentBytes() - before;
        (void)harness.Delete(core);
    }
    state.counters["resident_MB"] = added / 1e6;
}
BENCHMARK(BM_InstanceResidentSize)->Arg(44100)->Arg(96000)->Arg(192000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
