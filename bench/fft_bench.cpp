// Real FFTs through the pool (state lookup, packed layout, inverse scaling) against a plain FFTW plan of
// the same size and rigor: the cost of our layer on top of FFTW.

#include <cstring>
#include <random>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include "dsp/framework/kernels/fft_pool.h"
#include "platform/sigkit/memory.h"

namespace {

constexpr std::uint32_t kFirstOrder = 8, kLastOrder = 13;

struct Signal {
    explicit Signal(std::size_t n)
        : samples(SigKit::MallocFloat(n + 2)),
          spectrum(SigKit::MallocFloat(n + 2)),
          output(SigKit::MallocFloat(n + 2)) {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        for (std::size_t i = 0; i < n + 2; ++i)
            samples[i] = uniform(random);
    }
    SigKit::AlignedPtr<float[]> samples, spectrum, output;
};

void PoolForward(benchmark::State& state) {
    const auto order = static_cast<std::uint32_t>(state.range(0));
    Util::FFTPool pool(String("BenchFFTPool"));
    pool.Prepare(order);
    Signal signal(std::size_t{1} << order);
    for (auto _ : state) {
        pool.Get(order)->Forward(signal.samples.get(), signal.spectrum.get(), pool.GetWorkBuffer());
        benchmark::ClobberMemory();
    }
}

void FftwForward(benchmark::State& state) {
    const auto order = static_cast<std::uint32_t>(state.range(0));
    const int n = 1 << order;
    Signal signal(static_cast<std::size_t>(n));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(
        n, signal.output.get(), reinterpret_cast<fftwf_complex*>(signal.spectrum.get()), FFTW_MEASURE);
    for (auto _ : state) {
        fftwf_execute_dft_r2c(plan, signal.samples.get(),
                              reinterpret_cast<fftwf_complex*>(signal.spectrum.get()));
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
}

void PoolInverse(benchmark::State& state) {
    const auto order = static_cast<std::uint32_t>(state.range(0));
    Util::FFTPool pool(String("BenchFFTPool"));
    pool.Prepare(order);
    Signal signal(std::size_t{1} << order);
    pool.Get(order)->Forward(signal.samples.get(), signal.spectrum.get(), pool.GetWorkBuffer());
    for (auto _ : state) {
        pool.Get(order)->Inverse(signal.spectrum.get(), signal.output.get(), pool.GetWorkBuffer());
        benchmark::ClobberMemory();
    }
}

// What a caller of plain FFTW writes for the same contract: the complex-to-real transform overwrites its
// input, so it runs on a copy of the spectrum, and the result is divided by N.
void FftwInverse(benchmark::State& state) {
    const auto order = static_cast<std::uint32_t>(state.range(0));
    const int n = 1 << order;
    Signal signal(static_cast<std::size_t>(n));
    SigKit::AlignedPtr<float[]> copy{SigKit::MallocFloat(static_cast<std::size_t>(n) + 2)};
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(
        n, signal.output.get(), reinterpret_cast<fftwf_complex*>(signal.spectrum.get()), FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(copy.get()),
                                               signal.output.get(), FFTW_MEASURE);
    fftwf_execute_dft_r2c(forward, signal.samples.get(),
                          reinterpret_cast<fftwf_complex*>(signal.spectrum.get()));
    const float scale = 1.0f / static_cast<float>(n);
    for (auto _ : state) {
        std::memcpy(copy.get(), signal.spectrum.get(), (static_cast<std::size_t>(n) + 2) * sizeof(float));
        fftwf_execute_dft_c2r(inverse, reinterpret_cast<fftwf_complex*>(copy.get()), signal.output.get());
        for (int i = 0; i < n; ++i)
            signal.output[i] *= scale;
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(inverse);
    fftwf_destroy_plan(forward);
}

// Each size runs ours and FFTW's back to back, so that drift in the machine's load or clock hits both alike.
const bool kRegistered = [] {
    for (std::uint32_t order = kFirstOrder; order <= kLastOrder; ++order) {
        benchmark::RegisterBenchmark("PoolForward", PoolForward)->Arg(order);
        benchmark::RegisterBenchmark("FftwForward", FftwForward)->Arg(order);
    }
    for (std::uint32_t order = kFirstOrder; order <= kLastOrder; ++order) {
        benchmark::RegisterBenchmark("PoolInverse", PoolInverse)->Arg(order);
        benchmark::RegisterBenchmark("FftwInverse", FftwInverse)->Arg(order);
    }
    return true;
}();

}  // namespace
