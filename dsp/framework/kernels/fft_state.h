#pragma once

// One prepared real FFT of the signal-processing kit, and the wrapper that convolvers use when they keep a
// transform of their own. States are created while a processor is set up (planning allocates and takes the
// kit's planner lock); their transforms run on the audio thread and allocate nothing.
//
// Spectra are packed: N + 2 floats, bins 0 … N/2 as (re, im), the imaginary parts of bins 0 and N/2 zero.
// The forward transform does not scale, the inverse divides by N.

#include <cstdint>
#include <memory>

#include "platform/sigkit/fft.h"
#include "platform/sigkit/memory.h"

namespace IPP {

/// The order of the smallest power of two that holds `size` values: 0 for a size of 0 or 1, 10 for 1000.
[[nodiscard]] constexpr std::uint32_t OrderForSize(std::uint32_t size) noexcept {
    std::uint32_t order = 0;
    while (order < 32 && (std::uint64_t{1} << order) < size)
        ++order;
    return order;
}

/// One planned transform: its setup buffer (from the kit's allocator) with the kit's transform description
/// inside, and the work-buffer size that one transform needs.
struct FFTState_Float {
    FFTState_Float() = default;
    // The setup points into its own buffer and its plans are released once: no copies, no moves.
    FFTState_Float(const FFTState_Float&) = delete;
    FFTState_Float& operator=(const FFTState_Float&) = delete;
    ~FFTState_Float() { SigKit::ReleaseRealFft(setup); }

    [[nodiscard]] std::uint32_t GetOrder() const noexcept { return SigKit::RealFftOrder(*setup); }
    [[nodiscard]] std::uint32_t GetSize() const noexcept { return 1u << GetOrder(); }

    // audio thread

    /// Real N samples to the packed N + 2 floats; `work` holds workSize bytes. Source and destination may be
    /// the same buffer.
    void Forward(const float* source, float* destination, void* work) const noexcept {
        SigKit::ForwardRealToPacked(source, destination, setup, work);
    }
    /// Packed N + 2 floats to N real samples, divided by N.
    void Inverse(const float* source, float* destination, void* work) const noexcept {
        SigKit::InverseRealFromPacked(source, destination, setup, work);
    }

    SigKit::AlignedPtr<unsigned char[]> setupBuffer;
    std::uint32_t workSize = 0;
    SigKit::RealFftSetup* setup = nullptr;
};

/// Creates the state of `order`: the kit's sizes, a zero-filled setup buffer, initialisation through a
/// zero-filled temporary buffer. Null when the kit cannot plan the order (above SigKit::kMaxFftOrder) or
/// its allocator fails. Not for the audio path.
/// A kForwardOnly state plans no inverse; its Inverse leaves the destination as it is.
[[nodiscard]] std::unique_ptr<FFTState_Float> CreateFFTState(
    std::uint32_t order, SigKit::FftDirections directions = SigKit::FftDirections::kBoth);

}  // namespace IPP

namespace DSP {

/// A transform owned by one user, known to its owner only through this interface.
template <class Sample>
class FFTImpl {
public:
    FFTImpl() = default;
    FFTImpl(const FFTImpl&) = delete;
    FFTImpl& operator=(const FFTImpl&) = delete;
    virtual ~FFTImpl() = default;
};

}  // namespace DSP

namespace IPP {

template <class State, class Sample>
class FFTImpl;

/// A real FFT with its own state and work buffer, for convolvers that keep a private transform.
template <>
class FFTImpl<FFTState_Float, float> final : public DSP::FFTImpl<float> {
public:
    /// Plans the transform of 2^OrderForSize(size) points. Throws std::bad_alloc when the kit cannot make
    /// it. Not for the audio path.
    explicit FFTImpl(std::uint32_t size);

    [[nodiscard]] std::uint32_t GetOrder() const noexcept { return order; }
    [[nodiscard]] std::uint32_t GetSize() const noexcept { return 1u << order; }

    // audio thread

    void Forward(const float* source, float* destination) noexcept {
        state->Forward(source, destination, work.get());
    }
    void Inverse(const float* source, float* destination) noexcept {
        state->Inverse(source, destination, work.get());
    }

private:
    std::uint32_t order;
    std::unique_ptr<FFTState_Float> state;
    SigKit::AlignedPtr<unsigned char[]> work;
};

}  // namespace IPP
