// Real FFTs through the pool (state lookup, packed layout, inverse scaling) against plain FFTW plans of the
// same size and rigor: the cost of our layer on top of FFTW. Both sides of a size run on the same arrays,
// so that heap placement (cache sets, 4K aliasing between input and output) cannot favour either. Also what
// a new process spends planning one instance's transforms, with the kit's built-in wisdom and searched.

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include "dsp/framework/kernels/fft_pool.h"
#include "platform/sigkit/fft.h"
#include "platform/sigkit/memory.h"

namespace {

constexpr std::uint32_t kFirstOrder = 8, kLastOrder = 13;

fftwf_complex* AsComplex(float* values) {
    return reinterpret_cast<fftwf_complex*>(values);
}

// One size's pool, its plain FFTW plans (same wisdom, hence the same algorithm) and its signal.
struct Bench {
    explicit Bench(std::uint32_t order) : n(1 << order) {
        const auto floats = static_cast<std::size_t>(n) + 2;
        for (auto* array : {&samples, &spectrum, &output, &copy})
            array->reset(SigKit::MallocFloat(floats));
        pool.Prepare(order);
        forward = fftwf_plan_dft_r2c_1d(n, output.get(), AsComplex(copy.get()), FFTW_MEASURE);
        inverse = fftwf_plan_dft_c2r_1d(n, AsComplex(copy.get()), output.get(), FFTW_MEASURE);
        std::mt19937 random(1);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        for (std::size_t i = 0; i < floats; ++i)
            samples[i] = uniform(random);
        fftwf_execute_dft_r2c(forward, samples.get(), AsComplex(spectrum.get()));
    }
    ~Bench() {
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
    }

    int n;
    Util::FFTPool pool{String("BenchFFTPool")};
    SigKit::AlignedPtr<float[]> samples, spectrum, output, copy;
    fftwf_plan forward = nullptr, inverse = nullptr;
};

Bench& For(std::uint32_t order) {
    static std::array<std::unique_ptr<Bench>, kLastOrder + 1> benches;
    if (!benches[order]) benches[order] = std::make_unique<Bench>(order);
    return *benches[order];
}

using Transform = void (*)(Bench&, std::uint32_t order);

void PoolForwardOnce(Bench& b, std::uint32_t order) {
    b.pool.Get(order)->Forward(b.samples.get(), b.output.get(), b.pool.GetWorkBuffer());
    benchmark::ClobberMemory();
}

void FftwForwardOnce(Bench& b, std::uint32_t) {
    fftwf_execute_dft_r2c(b.forward, b.samples.get(), AsComplex(b.output.get()));
    benchmark::ClobberMemory();
}

void PoolInverseOnce(Bench& b, std::uint32_t order) {
    b.pool.Get(order)->Inverse(b.spectrum.get(), b.output.get(), b.pool.GetWorkBuffer());
    benchmark::ClobberMemory();
}

// What a caller of plain FFTW writes for the same contract: the complex-to-real transform overwrites its
// input, so it runs on a copy of the spectrum, and the result is divided by N.
void FftwInverseOnce(Bench& b, std::uint32_t) {
    std::memcpy(b.copy.get(), b.spectrum.get(), (static_cast<std::size_t>(b.n) + 2) * sizeof(float));
    fftwf_execute_dft_c2r(b.inverse, AsComplex(b.copy.get()), b.output.get());
    const float scale = 1.0f / static_cast<float>(b.n);
    for (int i = 0; i < b.n; ++i)
        b.output[i] *= scale;
    benchmark::ClobberMemory();
}

// One transform per iteration, timed alone.
void Single(benchmark::State& state, Transform transform) {
    const auto order = static_cast<std::uint32_t>(state.range(0));
    Bench& b = For(order);
    for (auto _ : state)
        transform(b, order);
}

// Ours and FFTW's transform in alternating batches within one run, timed separately: on a shared machine
// (other builds, a busy hyper-thread sibling) this ratio is steadier than two separate runs.
void CostRatio(benchmark::State& state, Transform ours, Transform theirs) {
    const auto order = static_cast<std::uint32_t>(state.range(0));
    Bench& b = For(order);
    constexpr int kBatch = 32;
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, theirsTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            ours(b, order);
        const auto middle = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            theirs(b, order);
        const auto end = Clock::now();
        oursTime += middle - start;
        theirsTime += end - middle;
    }
    const double transforms = static_cast<double>(state.iterations()) * kBatch;
    const auto nanoseconds = [](Clock::duration d) {
        return std::chrono::duration<double, std::nano>(d).count();
    };
    state.counters["pool_ns"] = nanoseconds(oursTime) / transforms;
    state.counters["fftw_ns"] = nanoseconds(theirsTime) / transforms;
    state.counters["pool_over_fftw"] = nanoseconds(oursTime) / nanoseconds(theirsTime);
}

// The plans one instance at 44.1 kHz asks the kit for, each from a freshly made planner as in a new process:
// from the built-in wisdom, or searched (the wisdom forgotten after the kit's first plan took it).
void FirstPlansOfAnInstance(benchmark::State& state, bool searched) {
    using SigKit::FftDirections;
    constexpr std::pair<std::uint32_t, FftDirections> kAsks[] = {
        {8, FftDirections::kBoth},         {10, FftDirections::kForwardOnly},
        {9, FftDirections::kForwardOnly},  {7, FftDirections::kForwardOnly},
        {12, FftDirections::kForwardOnly}, {5, FftDirections::kForwardOnly}};
    const auto largest = SigKit::QueryRealFftSizes(12);
    const SigKit::AlignedPtr<void> init{SigKit::Malloc(largest->initBytes)};
    std::vector<SigKit::AlignedPtr<void>> setups;
    for (std::size_t i = 0; i <= std::size(kAsks); ++i)
        setups.emplace_back(SigKit::Malloc(largest->setupBytes));
    for (auto _ : state) {
        if (!SigKit::ReleasePlannerWhenIdle()) {
            state.SkipWithError("a plan of another benchmark is alive");
            break;
        }
        std::vector<SigKit::RealFftSetup*> planned{SigKit::InitRealFft(1, setups[0].get(), init.get())};
        if (searched) fftwf_forget_wisdom();
        for (std::size_t i = 0; i < std::size(kAsks); ++i)
            planned.push_back(
                SigKit::InitRealFft(kAsks[i].first, setups[i + 1].get(), init.get(), kAsks[i].second));
        for (SigKit::RealFftSetup* setup : planned)
            SigKit::ReleaseRealFft(setup);
    }
}

// Each size runs ours and FFTW's back to back, so that drift in the machine's load or clock hits both alike.
const bool kRegistered = [] {
    // First, while no other benchmark holds a plan.
    benchmark::RegisterBenchmark("FirstPlansOfAnInstance/wisdom", FirstPlansOfAnInstance, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FirstPlansOfAnInstance/searched", FirstPlansOfAnInstance, true)
        ->Unit(benchmark::kMillisecond);
    for (std::uint32_t order = kFirstOrder; order <= kLastOrder; ++order) {
        benchmark::RegisterBenchmark("PoolForward", Single, PoolForwardOnce)->Arg(order);
        benchmark::RegisterBenchmark("FftwForward", Single, FftwForwardOnce)->Arg(order);
    }
    for (std::uint32_t order = kFirstOrder; order <= kLastOrder; ++order) {
        benchmark::RegisterBenchmark("ForwardCostRatio", CostRatio, PoolForwardOnce, FftwForwardOnce)
            ->Arg(order);
        benchmark::RegisterBenchmark("InverseCostRatio", CostRatio, PoolInverseOnce, FftwInverseOnce)
            ->Arg(order);
    }
    for (std::uint32_t order = kFirstOrder; order <= kLastOrder; ++order) {
        benchmark::RegisterBenchmark("PoolInverse", Single, PoolInverseOnce)->Arg(order);
        benchmark::RegisterBenchmark("FftwInverse", Single, FftwInverseOnce)->Arg(order);
    }
    return true;
}();

}  // namespace
