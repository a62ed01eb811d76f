#include "platform/sigkit/iir.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <new>

namespace SigKit {

// Layout inside the caller's buffer: the header, then the normalised taps, then the delay line. The
// header is placed at the first suitably aligned byte, so the buffer may come from any allocator.
struct IirState {
    IirKind kind = IirKind::kDirectForm;
    std::uint32_t order = 0;
    double* taps = nullptr;
    double* delay = nullptr;
};

namespace {

constexpr std::uint32_t kMaxOrder = 1u << 20;

std::size_t TapCount(IirKind kind, std::uint32_t order) noexcept {
    switch (kind) {
        case IirKind::kDirectForm:
            return 2 * std::size_t{order} + 2;
        case IirKind::kBiquadCascade:
            return 6 * std::size_t{order};
    }
    return 0;
}

std::size_t DelayCount(IirKind kind, std::uint32_t order) noexcept {
    switch (kind) {
        case IirKind::kDirectForm:
            return order;
        case IirKind::kBiquadCascade:
            return 2 * std::size_t{order};
    }
    return 0;
}

bool ValidKind(IirKind kind) noexcept {
    return kind == IirKind::kDirectForm || kind == IirKind::kBiquadCascade;
}

template <class Tap>
IirState* Init(IirKind kind, std::uint32_t order, const Tap* taps, const double* delayLine,
               void* buffer) noexcept {
    if (taps == nullptr || buffer == nullptr || !ValidKind(kind) || order == 0 || order > kMaxOrder)
        return nullptr;
    const std::size_t tapCount = TapCount(kind, order);
    const std::size_t delayCount = DelayCount(kind, order);

    void* place = buffer;
    std::size_t space = IirBufferSize(kind, order);
    if (std::align(alignof(IirState), sizeof(IirState), place, space) == nullptr) return nullptr;
    auto* state = new (place) IirState{kind, order, nullptr, nullptr};
    state->taps = reinterpret_cast<double*>(state + 1);
    state->delay = state->taps + tapCount;

    switch (kind) {
        case IirKind::kDirectForm: {
            const double a0 = taps[order + 1];
            if (a0 == 0.0) return nullptr;
            for (std::size_t i = 0; i < tapCount; ++i)
                state->taps[i] = static_cast<double>(taps[i]) / a0;
            break;
        }
        case IirKind::kBiquadCascade:
            for (std::size_t s = 0; s < order; ++s) {
                const double a0 = taps[6 * s + 3];
                if (a0 == 0.0) return nullptr;
                for (std::size_t i = 0; i < 6; ++i)
                    state->taps[6 * s + i] = static_cast<double>(taps[6 * s + i]) / a0;
            }
            break;
    }
    if (delayLine != nullptr) {
        std::copy_n(delayLine, delayCount, state->delay);
    } else {
        std::fill_n(state->delay, delayCount, 0.0);
    }
    return state;
}

// One biquad from its taps (b0 b1 b2 a0 a1 a2, a0 already divided out) and two delays.
IirSection LoadSection(const double* c, const double* delay) noexcept {
    return {c[0], c[1], c[2], c[4], c[5], delay[0], delay[1]};
}

void StoreDelays(const IirSection& section, double* delay) noexcept {
    delay[0] = section.z0;
    delay[1] = section.z1;
}

void FilterSection(double* samples, std::size_t count, const double* c, double* delay) noexcept {
    IirSection section = LoadSection(c, delay);
    for (std::size_t t = 0; t < count; ++t)
        samples[t] = section.Step(samples[t]);
    StoreDelays(section, delay);
}

// Two biquads in turn, each sample through the first and then the second: the operations of two
// FilterSection passes, value for value, but the second section's chain of dependent multiply-adds runs
// beside the first one's instead of after the whole block.
void FilterSectionPair(double* samples, std::size_t count, const double* c, double* delay) noexcept {
    IirSection first = LoadSection(c, delay), second = LoadSection(c + 6, delay + 2);
    for (std::size_t t = 0; t < count; ++t)
        samples[t] = second.Step(first.Step(samples[t]));
    StoreDelays(first, delay);
    StoreDelays(second, delay + 2);
}

void FilterDirectForm(double* samples, std::size_t count, IirState& state) noexcept {
    const std::uint32_t n = state.order;
    // Second order has the biquad's taps and delays in the same places: the same operations, in registers.
    if (n == 2) {
        FilterSection(samples, count, state.taps, state.delay);
        return;
    }
    const double* b = state.taps;
    const double* a = state.taps + n + 1;
    double* z = state.delay;
    for (std::size_t t = 0; t < count; ++t) {
        const double x = samples[t];
        const double y = b[0] * x + z[0];
        for (std::uint32_t i = 0; i + 1 < n; ++i)
            z[i] = b[i + 1] * x - a[i + 1] * y + z[i + 1];
        z[n - 1] = b[n] * x - a[n] * y;
        samples[t] = y;
    }
}

void FilterCascade(double* samples, std::size_t count, IirState& state) noexcept {
    // Two sections at a time over the whole block, then a last single one: each loop keeps its delays in
    // registers.
    std::uint32_t s = 0;
    for (; s + 2 <= state.order; s += 2)
        FilterSectionPair(samples, count, state.taps + 6 * std::size_t{s}, state.delay + 2 * std::size_t{s});
    if (s < state.order)
        FilterSection(samples, count, state.taps + 6 * std::size_t{s}, state.delay + 2 * std::size_t{s});
}

}  // namespace

std::size_t IirBufferSize(IirKind kind, std::uint32_t order) noexcept {
    if (!ValidKind(kind) || order == 0 || order > kMaxOrder) return 0;
    return alignof(IirState) - 1 + sizeof(IirState) +
           (TapCount(kind, order) + DelayCount(kind, order)) * sizeof(double);
}

IirState* IirInit(IirKind kind, std::uint32_t order, const double* taps, const double* delayLine,
                  void* buffer) noexcept {
    return Init(kind, order, taps, delayLine, buffer);
}

IirState* IirInit(IirKind kind, std::uint32_t order, const float* taps, const double* delayLine,
                  void* buffer) noexcept {
    return Init(kind, order, taps, delayLine, buffer);
}

std::uint32_t IirDelayLineLength(const IirState& state) noexcept {
    return static_cast<std::uint32_t>(DelayCount(state.kind, state.order));
}

void IirSetDelayLine(IirState& state, const double* values) noexcept {
    const std::size_t count = DelayCount(state.kind, state.order);
    if (values != nullptr) {
        std::copy_n(values, count, state.delay);
    } else {
        std::fill_n(state.delay, count, 0.0);
    }
}

std::uint32_t IirSectionCount(const IirState& state) noexcept {
    switch (state.kind) {
        case IirKind::kDirectForm:
            return state.order == 2 ? 1 : 0;
        case IirKind::kBiquadCascade:
            return state.order;
    }
    return 0;
}

IirSection IirGetSection(const IirState& state, std::uint32_t index) noexcept {
    assert(index < IirSectionCount(state));
    return LoadSection(state.taps + 6 * std::size_t{index}, state.delay + 2 * std::size_t{index});
}

void IirSetSectionDelays(IirState& state, std::uint32_t index, const IirSection& section) noexcept {
    assert(index < IirSectionCount(state));
    StoreDelays(section, state.delay + 2 * std::size_t{index});
}

void IirFilterInPlace(double* samples, std::size_t count, IirState& state) noexcept {
    switch (state.kind) {
        case IirKind::kDirectForm:
            FilterDirectForm(samples, count, state);
            return;
        case IirKind::kBiquadCascade:
            FilterCascade(samples, count, state);
            return;
    }
}

}  // namespace SigKit
