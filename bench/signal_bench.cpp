// Emission cost on the UI thread: parameters and reporters announce every change through a signal.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "vnbase/util/signal.h"

namespace {

struct Receiver : Trackable {};

void EmitToReceivers(benchmark::State& state) {
    Signal<float> signal;
    std::vector<std::unique_ptr<Receiver>> receivers;
    float sum = 0.0f;
    for (int64_t i = 0; i < state.range(0); ++i) {
        receivers.push_back(std::make_unique<Receiver>());
        signal.Connect(*receivers.back(), [&sum](float value) { sum += value; });
    }
    for (auto _ : state) {
        signal.Emit(1.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(EmitToReceivers)->Arg(1)->Arg(8)->Arg(64);

// A receiver that re-emits once: the queued path, which allocates the pending list.
void EmitReentrant(benchmark::State& state) {
    Signal<int> signal;
    Receiver receiver;
    int calls = 0;
    signal.Connect(receiver, [&](int value) {
        ++calls;
        if (value == 0) signal.Emit(1);
    });
    for (auto _ : state) {
        signal.Emit(0);
        benchmark::DoNotOptimize(calls);
    }
}
BENCHMARK(EmitReentrant);

// Receivers that die between emissions: each delivery purges their entries first.
void ConnectEmitDestroy(benchmark::State& state) {
    Signal<int> signal;
    int calls = 0;
    for (auto _ : state) {
        {
            Receiver receiver;
            signal.Connect(receiver, [&calls](int) { ++calls; });
            signal.Emit(1);
        }
        benchmark::DoNotOptimize(calls);
    }
}
BENCHMARK(ConnectEmitDestroy);

}  // namespace
