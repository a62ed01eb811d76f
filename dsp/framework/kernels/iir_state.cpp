/*
 * Keeps one filter of the kit in a buffer it owns: construction allocates, Init builds the kit's
 * state inside that buffer, and the audio calls work through the pointer Init left, which is null
 * while no filter is loaded.
 */
#include "dsp/framework/kernels/iir_state.h"

#include <cassert>
#include <new>
#include <utility>

namespace Util {

IIRState::IIRState(Kind kind, std::uint32_t order) : kind(kind), order(order) {
    const std::size_t bytes = SigKit::IirBufferSize(kind, order);
    // A size of 0 leaves the buffer null, so both Init overloads then return false.
    if (bytes == 0) return;
    buffer.reset(static_cast<unsigned char*>(SigKit::Malloc(bytes)));
    if (!buffer) throw std::bad_alloc();
}

// The state lives in the buffer, so both move together; the source's pointer is cleared, or it
// would go on filtering through memory it no longer owns.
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

// The result replaces state even on failure, so a refused load also drops the filter loaded
// before.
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

std::uint32_t IIRState::GetSectionCount() const noexcept {
    return state != nullptr ? SigKit::IirSectionCount(*state) : 0;
}

SigKit::IirSection IIRState::GetSection(std::uint32_t index) const noexcept {
    // With no filter loaded the count is 0 and no index is valid; state is dereferenced next, so a
    // successful Init must come first.
    assert(index < GetSectionCount());
    return SigKit::IirGetSection(*state, index);
}

void IIRState::SetSectionDelays(std::uint32_t index, const SigKit::IirSection& section) noexcept {
    assert(index < GetSectionCount());
    SigKit::IirSetSectionDelays(*state, index, section);
}

}  // namespace Util
