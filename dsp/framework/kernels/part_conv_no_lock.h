#pragma once

// Zero-latency, non-uniformly partitioned convolution of several channels with one impulse response. The
// first partition (2^a samples) is convolved with every incoming chunk; later partitions double in size up
// to 2^b and are convolved whenever an input segment of their size completes; the 2^b-sized tail shares one
// forward and one inverse FFT per segment through a frequency-domain delay line. All work happens inside
// Process, so a call in which a large segment completes carries that segment's whole cost.
//
// Construction, SetImpulseResponseLength, Plan and LoadImpulseResponse allocate and plan; Reset and Process
// run on the processing thread and never do. One thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/framework/kernels/fft_pool.h"
#include "platform/sigkit/memory.h"

namespace DSP {

class PartConvNoLock {
public:
    /// Sizes the buffers for an impulse response of `irLength` samples and `channels` channels with
    /// partitions of 2^minOrder … 2^maxOrder samples (a maxOrder below minOrder counts as minOrder; orders
    /// are limited so that every transform of twice a partition can be planned), then loads a one-sample
    /// unit impulse: a fresh convolver passes its input through. Throws std::bad_alloc.
    PartConvNoLock(std::uint32_t irLength, std::uint32_t channels, std::uint32_t minOrder,
                   std::uint32_t maxOrder);
    PartConvNoLock(const PartConvNoLock&) = delete;
    PartConvNoLock& operator=(const PartConvNoLock&) = delete;

    /// Sets the impulse-response length; a new length needs Plan before the next load.
    void SetImpulseResponseLength(std::uint32_t length) noexcept { irLength = length; }
    [[nodiscard]] std::uint32_t GetImpulseResponseLength() const noexcept { return irLength; }

    /// Partitions the current length and sizes every store for it. Allocates.
    void Plan();
    /// Transforms every partition of `ir` (its first `length` samples, zero beyond) into the spectrum
    /// store. Allocates temporary transforms.
    void LoadImpulseResponse(std::uint32_t length, const float* ir);

    // processing thread

    /// Zeroes the input buffers, accumulators and delay line; every position back to 0.
    void Reset() noexcept;
    /// Convolves `frames` new frames of every channel: outputs[c] receives inputs[c] convolved with the
    /// impulse response, without delay. An output may be its own input.
    void Process(std::uint32_t frames, const float* const* inputs, float* const* outputs) noexcept;

    [[nodiscard]] const std::vector<std::uint32_t>& GetPartitionSizes() const noexcept { return sizes; }

private:
    using Buffer = std::vector<float, SigKit::AlignedAllocator<float>>;

    /// Convolves the complete segment of partition `index` (size w < M) into the accumulators.
    void ConvolveSegment(std::size_t index) noexcept;
    /// Transforms the complete M-sized segment into the delay line and convolves the whole tail with it.
    void ConvolveTail() noexcept;
    [[nodiscard]] IPP::FFTState_Float* Transform(std::uint32_t size) const noexcept;

    std::shared_ptr<Util::FFTPool> pool;
    void* work = nullptr;
    std::uint32_t channels;
    std::uint32_t minOrder;
    std::uint32_t maxOrder;
    std::uint32_t irLength = 1;
    std::uint32_t firstSize;    // s0
    std::uint32_t largestSize;  // M

    std::vector<std::uint32_t> sizes;    // per partition
    std::vector<std::size_t> offsets;    // per partition: its spectrum in irSpectra
    std::vector<std::size_t> scheduled;  // partitions of a size below M other than the first
    std::size_t tailFirst = 0;           // first M-sized partition served by the delay line
    std::size_t tailCount = 0;
    Buffer irSpectra;

    std::uint32_t inputLength = 0;     // the largest partition size in use
    std::vector<Buffer> inputs;        // per channel, circular
    std::vector<Buffer> accumulators;  // per channel, circular: 2M samples from the current frame start
    std::vector<Buffer> delayLines;    // per channel, tailCount spectra of 2M + 2 floats
    std::uint32_t writePosition = 0;
    std::uint32_t framePosition = 0;
    std::uint32_t frameStart = 0;  // index of the current frame in the accumulators
    std::uint32_t delayIndex = 0;
    Buffer scratch;              // 2M samples
    Buffer scratchSpectrum;      // 2M + 2 floats
    Buffer spectralAccumulator;  // 2M + 2 floats, one channel at a time
};

}  // namespace DSP
