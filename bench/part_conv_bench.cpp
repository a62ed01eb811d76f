// Zero-latency partitioned convolution of a 2-second response at 128-frame blocks against a uniformly
// partitioned FFT convolver with the same block (partitions of 128 taps through one frequency-domain delay
// line): what the non-uniform partitions, or the staged convolver's doubling stages, save per frame. Items
// are frames.

#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "dsp/framework/kernels/fft_pool.h"
#include "dsp/framework/kernels/part_conv.h"
#include "dsp/framework/kernels/part_conv_no_lock.h"
#include "platform/sigkit/complex.h"
#include "platform/sigkit/memory.h"
#include "platform/sigkit/vector.h"

namespace {

// Three convolvers take turns on one long noise response, each fed the same input buffer again and
// again, with all setup outside the timed loop. UniformConvolver is the yardstick: its constructor
// transforms the response once, slice by slice, and each Process call then transforms one input
// block, files the spectrum in a ring and sums its products with the response slices. The other
// two benchmarks drive the library's convolvers through their own preparation calls before timing
// starts.
constexpr std::uint32_t kBlock = 128;
constexpr std::uint32_t kResponse = 96000;  // 2 s at 48 kHz

using Buffer = std::vector<float, SigKit::AlignedAllocator<float>>;

// Seeding the generator per call makes the samples repeatable, so every benchmark that asks for
// Noise(kResponse, 1) convolves with the same response.
Buffer Noise(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    Buffer samples(n);
    for (float& s : samples)
        s = uniform(random);
    return samples;
}

/// Uniform partitions of the block size, overlap-save at twice the block.
class UniformConvolver {
public:
    // The response must hold at least one sample, because the partition count is the modulus of
    // the ring index in Process.
    UniformConvolver(const Buffer& ir, std::uint32_t block)
        : block(block), pool(String("BenchUniformFFTPool")) {
        const std::uint32_t order = IPP::OrderForSize(2 * block);
        pool.Prepare(order);
        fft = pool.Get(order);
        // Rounds up so that a short tail gets its own partition: 300 taps at block 128 give 3, and
        // the 96000 used here give exactly 750.
        partitions = (static_cast<std::uint32_t>(ir.size()) + block - 1) / block;
        // In floats: a real transform of 2 * block points has block + 1 complex bins, so 258
        // floats for 129 bins at block 128.
        spectrumLength = 2 * block + 2;
        irSpectra.assign(std::size_t{partitions} * spectrumLength, 0.0f);
        delayLine.assign(std::size_t{partitions} * spectrumLength, 0.0f);
        time.assign(2 * block, 0.0f);
        accumulator.assign(spectrumLength, 0.0f);
        output.assign(2 * block, 0.0f);
        for (std::uint32_t p = 0; p < partitions; ++p) {
            // Clears what the previous partition left, since the upper half must stay zero and a
            // short last partition (44 taps of 300) fills only part of the lower half.
            std::fill(time.begin(), time.end(), 0.0f);
            const std::size_t taps = std::min<std::size_t>(block, ir.size() - std::size_t{p} * block);
            std::copy_n(ir.begin() + std::size_t{p} * block, taps, time.begin());
            fft->Forward(time.data(), irSpectra.data() + std::size_t{p} * spectrumLength,
                         pool.GetWorkBuffer());
        }
        // The same buffer serves Process as input history, so the last partition's taps must not
        // pass for an earlier block.
        std::fill(time.begin(), time.end(), 0.0f);
    }

    void Process(const float* in, float* out) noexcept {
        // The previous block has to move down before the new one overwrites the upper half.
        SigKit::Move(time.data() + block, time.data(), block);
        SigKit::Copy(in, time.data() + block, block);
        float* slot = delayLine.data() + std::size_t{position} * spectrumLength;
        fft->Forward(time.data(), slot, pool.GetWorkBuffer());
        const std::uint32_t bins = block + 1;
        // This product overwrites the accumulator, so it needs no clearing before the loop adds
        // the older partitions.
        SigKit::ComplexMul(irSpectra.data(), slot, accumulator.data(), bins);
        for (std::uint32_t p = 1; p < partitions; ++p) {
            // Adding partitions keeps the unsigned difference from wrapping below zero: at
            // position 2, p = 5 of 750 reads slot 747, the block from five calls ago.
            const std::uint32_t older = (position + partitions - p) % partitions;
            SigKit::ComplexAddProduct(irSpectra.data() + std::size_t{p} * spectrumLength,
                                      delayLine.data() + std::size_t{older} * spectrumLength,
                                      accumulator.data(), bins);
        }
        fft->Inverse(accumulator.data(), output.data(), pool.GetWorkBuffer());
        // Only the second half is free of circular wrap-around; the first half is discarded.
        SigKit::Copy(output.data() + block, out, block);
        position = (position + 1) % partitions;
    }

private:
    std::uint32_t block;
    Util::FFTPool pool;
    const IPP::FFTState_Float* fft = nullptr;
    // position is the slot that the next block's spectrum replaces, which by then holds the oldest
    // one.
    std::uint32_t partitions = 0, spectrumLength = 0, position = 0;
    Buffer irSpectra, delayLine, time, accumulator, output;
};

// Process visits all 750 partitions from the first call, even while the delay line is still zero,
// so the loop needs no warm-up.
void Uniform(benchmark::State& state) {
    const Buffer ir = Noise(kResponse, 1);
    UniformConvolver conv(ir, kBlock);
    const Buffer input = Noise(kBlock, 2);
    Buffer output(kBlock);
    for (auto _ : state) {
        conv.Process(input.data(), output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(Uniform);

// Argument: the order of the largest partition (the first is the block, 2^7).
void PartConvNoLock(benchmark::State& state) {
    const Buffer ir = Noise(kResponse, 1);
    // The literal 7 has to follow kBlock if that changes.
    DSP::PartConvNoLock conv(kResponse, 1, 7, static_cast<std::uint32_t>(state.range(0)));
    conv.SetImpulseResponseLength(kResponse);
    conv.Plan();
    conv.LoadImpulseResponse(kResponse, ir.data());
    conv.Reset();
    const Buffer input = Noise(kBlock, 2);
    Buffer output(kBlock);
    const float* in[1] = {input.data()};
    float* out[1] = {output.data()};
    for (auto _ : state) {
        conv.Process(kBlock, in, out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(PartConvNoLock)->DenseRange(7, 15, 2)->Arg(14);

// The staged convolver with its head at the block size; argument: 1 for calls of 100 frames, which end
// inside blocks.
void StagedPartConv(benchmark::State& state) {
    const Buffer ir = Noise(kResponse, 1);
    PartConv conv;
    conv.Prepare(1, 48000, kBlock);
    const float* irs[1] = {ir.data()};
    (void)conv.SetImpulseResponse(irs, kResponse, 1);
    // With 100 frames the second call covers samples 100 to 199 and so crosses the block boundary
    // at 128.
    const std::uint32_t frames = state.range(0) != 0 ? 100 : kBlock;
    Buffer input = Noise(frames, 2);
    Buffer output(frames);
    float* in[1] = {input.data()};
    float* out[1] = {output.data()};
    for (auto _ : state) {
        conv.Process(in, frames, out);
        benchmark::ClobberMemory();
    }
    // Counts the frames really passed per call, which keeps the 100-frame and 128-frame rates
    // comparable.
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(StagedPartConv)->Arg(0)->Arg(1);

}  // namespace
