#pragma once

// Single-partition overlap-save convolution of several channels with several FIR filters of one length:
// every channel is convolved with every filter, one FFT of the input serving all filters. No added latency.
// Reset and SetFilter allocate and plan; Process runs on the processing thread and allocates nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/framework/kernels/fft_state.h"
#include "platform/sigkit/memory.h"

namespace DSP {

template <class Sample>
class Conv;

template <>
class Conv<float> {
public:
    Conv() = default;
    Conv(const Conv&) = delete;
    Conv& operator=(const Conv&) = delete;
    virtual ~Conv() = default;

    /// Sets the channel count and zero-fills every channel's history.
    void Reset(std::uint32_t channels);

    /// Makes the set `filterCount` filters of `length` taps and copies `taps` into filter `index`. A new
    /// length picks the FFT size N (the smallest power of two not below 2·length − 1, at least 8) and the
    /// hop N − length + 1, and clears the histories. False, changing nothing, for an index outside the set,
    /// a length of 0 or a null `taps`.
    [[nodiscard]] bool SetFilter(std::uint32_t index, const float* taps, std::uint32_t filterCount,
                                 std::uint32_t length);

    // processing thread

    /// Convolves `frames` frames of each channel with every filter: filter f of channel c goes to
    /// outputs[f · channels + c] from `outputOffset` on. An output may be its own channel's input.
    void Process(const float* const* inputs, std::uint32_t frames, float* const* outputs,
                 std::uint32_t outputOffset) noexcept;

    [[nodiscard]] std::uint32_t GetFftSize() const noexcept { return fftSize; }
    [[nodiscard]] std::uint32_t GetHop() const noexcept { return hop; }
    [[nodiscard]] std::uint32_t GetFilterLength() const noexcept { return filterLength; }

private:
    using Buffer = std::vector<float, SigKit::AlignedAllocator<float>>;

    void ComputeSpectrum(std::uint32_t index) noexcept;

    std::uint32_t channels = 0;
    std::uint32_t filterLength = 0;
    std::uint32_t fftSize = 0;
    std::uint32_t hop = 0;
    std::vector<Buffer> filters;
    std::vector<Buffer> spectra;    // fftSize + 2 floats each
    std::vector<Buffer> histories;  // per channel: filterLength − 1 saved samples, then the current hop
    Buffer time;
    Buffer inputSpectrum;
    Buffer product;
    std::unique_ptr<IPP::FFTImpl<IPP::FFTState_Float, float>> fft;
};

}  // namespace DSP
