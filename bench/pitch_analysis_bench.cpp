// The pitch engine's analysis kernels one at a time: the magnitude autocorrelation of one analysis frame
// (the "Tenor/Alto" set-up at 44.1 kHz: 198 samples, lags up to 110, FFTs of 512 and 256), the type-I
// cosine transform of 257 points, and the 40 Hz input highpass over one 512-sample block. Items are
// frames (samples for the filter).

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/engines/pitch/autocorr.h"
#include "dsp/engines/pitch/iir_filter.h"
#include "dsp/engines/pitch/pitch_test_signals_test_support.h"
#include "dsp/framework/kernels/dct.h"
#include "dsp/framework/kernels/section_design.h"

namespace {

void MagnitudeAutocorrelationBench(benchmark::State& state) {
    DSP::Autocorr autocorr;
    autocorr.Prepare(198, 110, 32);
    const std::vector<float> frame = DSP::Testing::Noise(198, 3);
    std::vector<float> out(198);
    for (auto _ : state) {
        autocorr.MagnitudeAutocorrelation(frame.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(MagnitudeAutocorrelationBench);

void CosineTransformBench(benchmark::State& state) {
    DCT dct;
    (void)dct.Setup(257);
    const std::vector<float> points = DSP::Testing::Noise(257, 5);
    std::vector<float> out(257);
    for (auto _ : state) {
        dct.Transform(points.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(CosineTransformBench);

void InputHighpassBench(benchmark::State& state) {
    constexpr std::uint32_t kBlock = 512;
    DSP::IIRFilter highpass(2);
    highpass.SetCoefficients(DSP::DesignButterworthHighpass(44100.0, 40.0));
    const std::vector<float> input = DSP::Testing::Noise(kBlock, 7);
    std::vector<float> block(kBlock);
    for (auto _ : state) {
        block = input;
        highpass.Process(kBlock, block.data());
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(InputHighpassBench);

}  // namespace

BENCHMARK_MAIN();
