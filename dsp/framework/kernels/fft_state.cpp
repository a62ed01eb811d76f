/*
 * Plans a real FFT inside a zeroed buffer from the kit's allocator and pairs it with a work buffer
 * for users that own their transform; a refused order or a failed block comes back as null from
 * the factory and as std::bad_alloc from the constructor.
 */
#include "dsp/framework/kernels/fft_state.h"

#include <cstring>
#include <new>

namespace IPP {
namespace {

SigKit::AlignedPtr<unsigned char[]> ZeroedBytes(std::uint32_t bytes) {
    SigKit::AlignedPtr<unsigned char[]> block{static_cast<unsigned char*>(SigKit::Malloc(bytes))};
    if (block) std::memset(block.get(), 0, bytes);
    return block;
}

}  // namespace

std::unique_ptr<FFTState_Float> CreateFFTState(std::uint32_t order, SigKit::FftDirections directions) {
    const auto sizes = SigKit::QueryRealFftSizes(order);
    if (!sizes) return nullptr;
    auto state = std::make_unique<FFTState_Float>();
    state->setupBuffer = ZeroedBytes(sizes->setupBytes);
    // Needed only while InitRealFft runs, so it is freed on return; setupBuffer must live as long
    // as the setup inside it.
    const auto init = ZeroedBytes(sizes->initBytes);
    if (!state->setupBuffer || !init) return nullptr;
    state->setup = SigKit::InitRealFft(order, state->setupBuffer.get(), init.get(), directions);
    if (state->setup == nullptr) return nullptr;
    state->workSize = sizes->workBytes;
    return state;
}

FFTImpl<FFTState_Float, float>::FFTImpl(std::uint32_t size)
    : order(OrderForSize(size)), state(CreateFFTState(order)) {
    if (!state) throw std::bad_alloc();
    work.reset(static_cast<unsigned char*>(SigKit::Malloc(state->workSize)));
    if (!work) throw std::bad_alloc();
}

}  // namespace IPP
