#include "dsp/framework/kernels/part_conv_no_lock.h"

#include <algorithm>

#include "platform/sigkit/complex.h"
#include "platform/sigkit/fft.h"
#include "platform/sigkit/vector.h"

namespace DSP {
namespace {

// Partitions are transformed at twice their size.
constexpr std::uint32_t kLargestOrder = SigKit::kMaxFftOrder - 1;

std::uint32_t Log2(std::uint32_t powerOfTwo) noexcept {
    return IPP::OrderForSize(powerOfTwo);
}

/// Adds `count` samples into the circular accumulator of `length` (a power of two) from index `at`.
void AddWrapped(const float* source, float* accumulator, std::uint32_t length, std::uint32_t at,
                std::uint32_t count) noexcept {
    const std::uint32_t first = std::min(count, length - at);
    SigKit::AddInPlace(source, accumulator + at, first);
    SigKit::AddInPlace(source + first, accumulator, count - first);
}

}  // namespace

PartConvNoLock::PartConvNoLock(std::uint32_t irLength, std::uint32_t channelCount, std::uint32_t minimumOrder,
                               std::uint32_t maximumOrder)
    : pool(std::make_shared<Util::FFTPool>(String("PartConvNoLockLocalFFTPool"))),
      channels(channelCount),
      minOrder(std::min(minimumOrder, kLargestOrder)),
      maxOrder(std::clamp(maximumOrder, minOrder, kLargestOrder)),
      firstSize(1u << minOrder),
      largestSize(1u << maxOrder) {
    for (std::uint32_t order = minOrder + 1; order <= maxOrder + 1; ++order)
        pool->Prepare(order);
    work = pool->GetWorkBuffer();
    // Planning for the expected length first leaves every store with its capacity, so the user's later
    // re-plan to that length reuses the memory.
    this->irLength = std::max(irLength, 1u);
    Plan();
    const float unit = 1.0f;
    this->irLength = 1;
    Plan();
    LoadImpulseResponse(1, &unit);
    Reset();
}

IPP::FFTState_Float* PartConvNoLock::Transform(std::uint32_t size) const noexcept {
    return pool->Get(Log2(size));
}

void PartConvNoLock::Plan() {
    sizes.assign(1, firstSize);
    std::uint64_t total = firstSize;
    while (total < irLength) {
        const std::uint32_t next = sizes.size() == 1 ? firstSize : std::min(2 * sizes.back(), largestSize);
        sizes.push_back(next);
        total += next;
    }
    offsets.clear();
    scheduled.clear();
    std::size_t store = 0;
    tailCount = 0;
    tailFirst = sizes.size();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        offsets.push_back(store);
        store += 2 * std::size_t{sizes[i]} + 2;
        if (i == 0) continue;
        if (sizes[i] < largestSize) {
            scheduled.push_back(i);
        } else {
            tailFirst = std::min(tailFirst, i);
            ++tailCount;
        }
    }
    irSpectra.assign(store, 0.0f);

    inputLength = sizes.size() > 1 ? *std::max_element(sizes.begin() + 1, sizes.end()) : firstSize;
    const std::size_t m = largestSize;
    inputs.resize(channels);
    accumulators.resize(channels);
    delayLines.resize(channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        inputs[c].assign(inputLength, 0.0f);
        accumulators[c].assign(2 * m, 0.0f);
        delayLines[c].assign(tailCount * (2 * m + 2), 0.0f);
    }
    scratch.assign(2 * m, 0.0f);
    scratchSpectrum.assign(2 * m + 2, 0.0f);
    spectralAccumulator.assign(tailCount > 0 ? 2 * m + 2 : 0, 0.0f);
    Reset();
}

void PartConvNoLock::LoadImpulseResponse(std::uint32_t length, const float* ir) {
    Util::FFTPool temporary(String("TempPartConvFFTPool"));
    for (const std::uint32_t size : sizes)
        temporary.Prepare(Log2(2 * size));
    const std::uint32_t available = std::min(length, irLength);
    std::uint32_t start = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::uint32_t size = sizes[i];
        const std::uint32_t taps = start < available ? std::min(size, available - start) : 0;
        SigKit::Copy(ir + start, scratch.data(), taps);
        SigKit::Zero(scratch.data() + taps, 2 * size - taps);
        if (const IPP::FFTState_Float* fft = temporary.Get(Log2(2 * size)))
            fft->Forward(scratch.data(), irSpectra.data() + offsets[i], temporary.GetWorkBuffer());
        start += size;
    }
}

void PartConvNoLock::Reset() noexcept {
    for (std::uint32_t c = 0; c < channels; ++c) {
        SigKit::Zero(inputs[c].data(), inputs[c].size());
        SigKit::Zero(accumulators[c].data(), accumulators[c].size());
        SigKit::Zero(delayLines[c].data(), delayLines[c].size());
    }
    writePosition = 0;
    framePosition = 0;
    frameStart = 0;
    delayIndex = 0;
}

void PartConvNoLock::Process(std::uint32_t frames, const float* const* in, float* const* out) noexcept {
    const IPP::FFTState_Float* first = Transform(2 * firstSize);
    const std::uint32_t firstBins = firstSize + 1;
    const std::uint32_t accumulatorLength = 2 * largestSize;
    std::uint32_t done = 0;
    while (done < frames) {
        // Chunks end at every multiple of s0, where the accumulators shift and segments complete.
        const std::uint32_t chunk = std::min(frames - done, firstSize - framePosition);
        const std::uint32_t added = std::min(2 * firstSize, accumulatorLength - framePosition);
        for (std::uint32_t c = 0; c < channels; ++c) {
            SigKit::Copy(in[c] + done, inputs[c].data() + writePosition, chunk);
            SigKit::Copy(inputs[c].data() + writePosition, scratch.data(), chunk);
            SigKit::Zero(scratch.data() + chunk, 2 * firstSize - chunk);
            first->Forward(scratch.data(), scratchSpectrum.data(), work);
            SigKit::ComplexMulInPlace(irSpectra.data() + offsets[0], scratchSpectrum.data(), firstBins);
            first->Inverse(scratchSpectrum.data(), scratch.data(), work);
            float* accumulator = accumulators[c].data();
            AddWrapped(scratch.data(), accumulator, accumulatorLength, frameStart + framePosition, added);
            // Frames start at multiples of s0, and 2M is one: a chunk's output never wraps.
            SigKit::Copy(accumulator + frameStart + framePosition, out[c] + done, chunk);
        }
        done += chunk;
        framePosition += chunk;
        writePosition += chunk;
        if (framePosition == firstSize) {
            // The finished frame is output: cleared, it becomes the accumulators' far end, which saves
            // shifting 2M samples per frame.
            for (std::uint32_t c = 0; c < channels; ++c)
                SigKit::Zero(accumulators[c].data() + frameStart, firstSize);
            frameStart = (frameStart + firstSize) & (accumulatorLength - 1);
            framePosition = 0;
            // A segment of size w completes whenever the input time reaches a multiple of w; the ring's
            // length is a multiple of every size in use, so its write position tells.
            for (const std::size_t index : scheduled)
                if (writePosition % sizes[index] == 0) ConvolveSegment(index);
            if (tailCount > 0 && writePosition % largestSize == 0) ConvolveTail();
        }
        if (writePosition == inputLength) writePosition = 0;
    }
}

void PartConvNoLock::ConvolveSegment(std::size_t index) noexcept {
    const std::uint32_t w = sizes[index];
    const IPP::FFTState_Float* fft = Transform(2 * w);
    const std::uint32_t start = writePosition - w;
    for (std::uint32_t c = 0; c < channels; ++c) {
        SigKit::Copy(inputs[c].data() + start, scratch.data(), w);
        SigKit::Zero(scratch.data() + w, w);
        fft->Forward(scratch.data(), scratchSpectrum.data(), work);
        SigKit::ComplexMulInPlace(irSpectra.data() + offsets[index], scratchSpectrum.data(), w + 1);
        fft->Inverse(scratchSpectrum.data(), scratch.data(), work);
        // The partition starts w taps into the response and the segment ended w samples ago: its
        // contribution begins at the current frame start.
        AddWrapped(scratch.data(), accumulators[c].data(), 2 * largestSize, frameStart, 2 * w);
    }
}

void PartConvNoLock::ConvolveTail() noexcept {
    const std::uint32_t m = largestSize;
    const std::size_t spectrumLength = 2 * std::size_t{m} + 2;
    const IPP::FFTState_Float* fft = Transform(2 * m);
    const std::uint32_t start = writePosition - m;
    for (std::uint32_t c = 0; c < channels; ++c) {
        float* delayLine = delayLines[c].data();
        SigKit::Copy(inputs[c].data() + start, scratch.data(), m);
        SigKit::Zero(scratch.data() + m, m);
        fft->Forward(scratch.data(), delayLine + delayIndex * spectrumLength, work);
        // Tail partition j starts (j + 1)·M taps in (every earlier partition together spans M) and
        // needs the segment j segments older than the newest.
        for (std::size_t j = 0; j < tailCount; ++j) {
            const std::size_t slot = (delayIndex + tailCount - j) % tailCount;
            const float* partition = irSpectra.data() + offsets[tailFirst + j];
            const float* segment = delayLine + slot * spectrumLength;
            if (j == 0)
                SigKit::ComplexMul(partition, segment, spectralAccumulator.data(), m + 1);
            else
                SigKit::ComplexAddProduct(partition, segment, spectralAccumulator.data(), m + 1);
        }
        fft->Inverse(spectralAccumulator.data(), scratch.data(), work);
        AddWrapped(scratch.data(), accumulators[c].data(), 2 * m, frameStart, 2 * m);
    }
    delayIndex = (delayIndex + 1) % static_cast<std::uint32_t>(tailCount);
}

}  // namespace DSP
