#include "dsp/framework/kernels/fir.h"

#include <algorithm>
#include <new>

#include "dsp/framework/kernels/windows.h"

void Fir::Prepare(std::uint32_t n) {
    largestPreparedSize = std::max(largestPreparedSize, n);
    if (!states.contains(n)) {
        std::shared_ptr<IPP::FFTState_Float> state = IPP::CreateFFTState(IPP::OrderForSize(n));
        if (!state) throw std::bad_alloc();
        if (workBuffer.size() < state->workSize) workBuffer.resize(state->workSize);
        states.emplace(n, std::move(state));
    }
    const std::size_t transformSize = std::size_t{1} << IPP::OrderForSize(n);
    if (spectrum.size() < transformSize + 2) spectrum.resize(transformSize + 2);
}

bool Fir::DesignFromMagnitude(std::span<const float> magnitudes, std::uint32_t n, double beta,
                              std::span<float> out) {
    const auto found = states.find(n);
    if (found == states.end() || n < 2 || found->second->GetSize() != n) return false;
    if (magnitudes.size() < n / 2 + 1 || out.size() < n) return false;

    // Zero phase: the inverse transform is real and even, circularly centred on sample 0.
    for (std::uint32_t k = 0; k <= n / 2; ++k) {
        spectrum[2 * k] = magnitudes[k];
        spectrum[2 * k + 1] = 0.0f;
    }
    float* t = spectrum.data();
    found->second->Inverse(t, t, workBuffer.data());

    // Fold the circular response into n − 1 taps around c; the averages keep the result exactly
    // symmetric whatever the transform's rounding.
    const std::uint32_t c = n / 2 - 1;
    out[c] = t[0];
    for (std::uint32_t k = 1; k <= c; ++k)
        out[c - k] = out[c + k] = (t[k] + t[n - k]) / 2.0f;
    out[n - 1] = 0.0f;
    DSP::KaiserWindow(out.first(n - 1), beta, false);
    return true;
}
