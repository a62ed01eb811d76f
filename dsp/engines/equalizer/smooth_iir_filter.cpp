#include "dsp/engines/equalizer/smooth_iir_filter.h"

#include <algorithm>

namespace DSP {

SmoothIIRFilter::SmoothIIRFilter(float sampleRate, std::uint32_t orderIn, const double* coefficients,
                                 std::uint32_t sectionsIn)
    : order(orderIn),
      sections(sectionsIn),
      size((2 * orderIn + 2) * sectionsIn),
      rampIncrement(sampleRate == 0.0f ? 1.0 : 1.0 / (0.02f * sampleRate)),
      requested(size, 0.0),
      state(4 * std::size_t{sectionsIn}, 0.0) {
    active.reserve(2 * std::size_t{size});
    pending.reserve(size);
    SetCoefficients(coefficients);
}

void SmoothIIRFilter::SetCoefficients(const double* coefficients) noexcept {
    const std::uint32_t stride = 2 * order + 2;
    pending.resize(size);  // within the capacity reserved at construction
    if (coefficients == nullptr) {
        std::fill(pending.begin(), pending.end(), 0.0);
        for (std::uint32_t s = 0; s < sections; ++s) {
            pending[s * stride] = 1.0;
            pending[s * stride + order + 1] = 1.0;
        }
    } else {
        std::copy_n(coefficients, size, pending.begin());
        for (std::uint32_t s = 0; s < sections; ++s) {
            double* section = pending.data() + s * stride;
            const double a0 = section[order + 1];
            if (a0 == 0.0) continue;  // never read by the recursion: stored as given
            for (std::uint32_t i = 0; i < stride; ++i) {
                if (i != order + 1) section[i] /= a0;
            }
            section[order + 1] = 1.0;
        }
    }
    std::copy(pending.begin(), pending.end(), requested.begin());
}

bool SmoothIIRFilter::Start() noexcept {
    if (active.empty() && !pending.empty()) {
        active.resize(2 * std::size_t{size});
        for (std::uint32_t i = 0; i < size; ++i)
            active[2 * i] = active[2 * i + 1] = pending[i];
    }
    return !active.empty();
}

void SmoothIIRFilter::TakeOver() noexcept {
    for (std::uint32_t i = 0; i < size; ++i) {
        active[2 * i + 1] = active[2 * i];
        active[2 * i] = pending[i];
    }
    for (std::uint32_t s = 0; s < sections; ++s) {
        double* st = state.data() + 4 * s;
        st[1] = st[0];
        st[3] = st[2];
        st[0] = st[2] = 0.0;  // the new path settles from silence
    }
    ramp = -1.0;
    pending.clear();
}

bool SmoothIIRFilter::PassesThrough() const noexcept {
    if (order != 2) return true;  // Process filters nothing
    if (active.empty() || !pending.empty()) return active.empty() && pending.empty();
    if (ramp < 1.0) return false;
    // (new, old) pairs of b0 b1 b2 a0 a1 a2: b0 = 1 and b1 = b2 = a1 = a2 = 0 make w = x and y = w, and
    // the states they multiply by 0 never reach the output, not even once a new set is taken over.
    for (std::uint32_t s = 0; s < sections; ++s) {
        const double* c = active.data() + std::size_t{2 * kStride} * s;
        if (c[0] != 1.0 || c[1] != 1.0) return false;
        for (const std::uint32_t k : {2u, 3u, 4u, 5u, 8u, 9u, 10u, 11u}) {
            if (c[k] != 0.0) return false;
        }
    }
    return true;
}

void SmoothIIRFilter::Process(std::size_t count, double* samples) noexcept {
    // The recursion reads the six values of a second-order section at fixed places.
    if (active.empty() || count == 0 || order != 2) return;
    const bool canTakeOver = active.size() == 2 * std::size_t{size};
    for (std::size_t n = 0; n < count; ++n) {
        if (!pending.empty() && ramp >= 1.0 && canTakeOver) TakeOver();
        double yNew = samples[n];
        double yOld = yNew;
        const double* c = active.data();
        double* st = state.data();
        for (std::uint32_t s = 0; s < sections; ++s, c += 2 * kStride, st += 4) {
            // Pairs (new, old) of b0 b1 b2 a0 a1 a2; a0 is 1 and not read.
            const double wNew = yNew - c[8] * st[0] - c[10] * st[2];
            yNew = c[0] * wNew + c[2] * st[0] + c[4] * st[2];
            st[2] = st[0];
            st[0] = wNew;
            const double wOld = yOld - c[9] * st[1] - c[11] * st[3];
            yOld = c[1] * wOld + c[3] * st[1] + c[5] * st[3];
            st[3] = st[1];
            st[1] = wOld;
        }
        samples[n] = std::max(ramp, 0.0) * (yNew - yOld) + yOld;
        ramp = std::min(ramp + rampIncrement, 1.0);
    }
}

void SmoothIIRFilter::Reset() noexcept {
    if (!active.empty()) {
        if (pending.empty()) {
            pending.resize(size);
            for (std::uint32_t i = 0; i < size; ++i)
                pending[i] = active[2 * i];
        }
        active.clear();
    }
    ramp = 1.0;
    std::fill(state.begin(), state.end(), 0.0);
}

}  // namespace DSP
