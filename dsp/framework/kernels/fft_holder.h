#pragma once

// One FFT state that its owner re-creates whenever it needs a new size, with its work buffer. SetSize runs
// while the owner prepares (it plans and allocates); the transforms run on the owner's processing thread,
// one at a time (the work buffer serves one transform).

#include <cstdint>
#include <memory>

#include "dsp/framework/kernels/fft_state.h"
#include "platform/sigkit/memory.h"

namespace IPP {

class FFTHolder {
public:
    /// Makes the state for `size` points: nothing when `size` is the stored size; otherwise the old state
    /// and work buffer are released and, for a size other than 0, a state of order 1 (size ≤ 2) or of the
    /// smallest order with 2^order ≥ size is created (1000 and 1024 give 10, 1025 gives 11). Throws
    /// std::bad_alloc when the kit cannot make it, leaving the holder empty with size 0.
    /// With kForwardOnly no inverse is planned (Inverse then leaves the destination as it is); asking again
    /// for the stored size with other directions re-creates the state.
    void SetSize(std::uint32_t size, SigKit::FftDirections directions = SigKit::FftDirections::kBoth);

    /// The state, or null before the first SetSize (and after SetSize(0)).
    [[nodiscard]] const FFTState_Float* GetState() const noexcept { return state.get(); }
    [[nodiscard]] void* GetWorkBuffer() const noexcept { return work.get(); }
    [[nodiscard]] std::uint32_t GetSize() const noexcept { return size; }
    /// The transform's order, 0 without a state; the transform size is 2^order.
    [[nodiscard]] std::uint32_t GetOrder() const noexcept { return state ? state->GetOrder() : 0; }

    // processing thread; both do nothing without a state

    void Forward(const float* source, float* destination) const noexcept {
        if (state) state->Forward(source, destination, work.get());
    }
    void Inverse(const float* source, float* destination) const noexcept {
        if (state) state->Inverse(source, destination, work.get());
    }

private:
    std::uint32_t size = 0;
    SigKit::FftDirections directions = SigKit::FftDirections::kBoth;
    std::unique_ptr<FFTState_Float> state;
    SigKit::AlignedPtr<unsigned char[]> work;
};

}  // namespace IPP
