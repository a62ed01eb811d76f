#include "dsp/framework/kernels/fft_pool.h"

namespace Util {

FFTPool::FFTPool(const String& name) : name(name), lock(String("%1 Critical Section").Arg(name)) {}

// States release their plans and spec buffers, the work buffers free themselves.
FFTPool::~FFTPool() = default;

void FFTPool::Prepare(std::uint32_t order) {
    if (order >= kOrderCount || slots[order].load(std::memory_order_acquire) != nullptr) return;
    const Atomic::ScopedLock guard(lock);
    // Another thread may have created the state while this one waited for the lock.
    if (slots[order].load(std::memory_order_relaxed) == nullptr) {
        auto state = IPP::CreateFFTState(order);
        if (!state) return;
        GrowWorkBuffer(state->workSize);
        owned[order] = std::move(state);
        slots[order].store(owned[order].get(), std::memory_order_release);
    }
    // Set after the state is complete, so a reader that sees the bit sees the state.
    preparedMask.fetch_or(1u << order, std::memory_order_acq_rel);
}

IPP::FFTState_Float* FFTPool::Get(std::uint32_t order) const noexcept {
    if (order >= kOrderCount) return nullptr;
    return slots[order].load(std::memory_order_acquire);
}

std::uint8_t* FFTPool::GetWorkBuffer() const noexcept {
    return workBuffer.load(std::memory_order_acquire);
}

std::size_t FFTPool::GetWorkBufferSize() const noexcept {
    return workBufferSize.load(std::memory_order_acquire);
}

std::uint32_t FFTPool::GetPreparedMask() const noexcept {
    return preparedMask.load(std::memory_order_acquire);
}

void FFTPool::GrowWorkBuffer(std::size_t bytes) {
    if (bytes <= workBufferSize.load(std::memory_order_relaxed)) return;
    workBuffers.reserve(workBuffers.size() + 1);  // may throw before anything changes
    workBuffers.emplace_back(bytes, std::uint8_t{0});
    // Pointer first: a reader that sees the new size also sees a buffer of at least that size.
    workBuffer.store(workBuffers.back().data(), std::memory_order_release);
    workBufferSize.store(bytes, std::memory_order_release);
}

}  // namespace Util
