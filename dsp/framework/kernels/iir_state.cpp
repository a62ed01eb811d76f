#include "dsp/framework/kernels/iir_state.h"

#include <new>
#include <utility>

namespace Util {

IIRState::IIRState(Kind kind, std::uint32_t order) : kind(kind), order(order) {
    const std::size_t bytes = SigKit::IirBufferSize(kind, order);
    if (bytes == 0) return;
    buffer.reset(static_cast<unsigned char*>(SigKit::Malloc(bytes)));
    if (!buffer) throw std::bad_alloc();
}

IIRState::IIRState(IIRState&& other) noexcept
    : kind(other.kind),
      order(other.order),
      buffer(std::move(other.buffer)),
      state(std::exchange(other.state, nullptr)) {}

IIRState& IIRState::operator=(IIRState&& other) noexcept {
    kind = other.kind;
    order = other.order;
    buffer = std::move(other.buffer);
    state = std::exchange(other.state, nullptr);
    return *this;
}

bool IIRState::Init(const double* taps) noexcept {
    state = buffer ? SigKit::IirInit(kind, order, taps, nullptr, buffer.get()) : nullptr;
    return state != nullptr;
}

bool IIRState::Init(const float* taps) noexcept {
    state = buffer ? SigKit::IirInit(kind, order, taps, nullptr, buffer.get()) : nullptr;
    return state != nullptr;
}

void IIRState::Clear() noexcept {
    if (state != nullptr) SigKit::IirSetDelayLine(*state, nullptr);
}

void IIRState::Process(double* samples, std::size_t count) noexcept {
    if (state != nullptr) SigKit::IirFilterInPlace(samples, count, *state);
}

}  // namespace Util
