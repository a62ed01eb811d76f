#include "dsp/framework/kernels/fft_holder.h"

#include <algorithm>
#include <new>

namespace IPP {

void FFTHolder::SetSize(std::uint32_t newSize, SigKit::FftDirections newDirections) {
    if (newSize == size && (newSize == 0 || newDirections == directions)) return;
    work.reset();
    state.reset();
    size = 0;
    // A size of 0 asks for no transform: nothing to plan (it would otherwise make an order-1 state).
    if (newSize == 0) return;
    auto created = CreateFFTState(std::max<std::uint32_t>(1, OrderForSize(newSize)), newDirections);
    if (!created) throw std::bad_alloc();
    SigKit::AlignedPtr<unsigned char[]> buffer{
        static_cast<unsigned char*>(SigKit::Malloc(created->workSize))};
    if (!buffer) throw std::bad_alloc();
    state = std::move(created);
    work = std::move(buffer);
    size = newSize;
    directions = newDirections;
}

}  // namespace IPP
