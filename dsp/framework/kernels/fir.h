#pragma once

// Linear-phase FIR design by frequency sampling: a zero-phase magnitude response, one inverse FFT, a fold
// into a symmetric filter and a Kaiser window. The designer keeps the FFT states it prepared, keyed by the
// exact size. Everything here runs while filters are set up, never on the audio path.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "dsp/framework/kernels/fft_state.h"
#include "platform/sigkit/memory.h"

class Fir {
public:
    /// Makes a transform of 2^OrderForSize(n) points available under `n`, with a work buffer and scratch
    /// large enough for it. Plans and allocates; throws std::bad_alloc when the kit cannot make it.
    void Prepare(std::uint32_t n);

    /// Writes `n` taps from the n/2 + 1 linear gains of bins 0 … n/2: a symmetric filter of n − 1 taps
    /// centred at n/2 − 1 (its delay), windowed by a Kaiser window of parameter `beta` (peak 1, no
    /// renormalisation), and a last tap of 0. Writes nothing and returns false unless a transform of
    /// exactly n points was prepared under n (n a power of two, at least 2) and both spans are long enough.
    [[nodiscard]] bool DesignFromMagnitude(std::span<const float> magnitudes, std::uint32_t n, double beta,
                                           std::span<float> out);

    [[nodiscard]] std::uint32_t GetLargestPreparedSize() const noexcept { return largestPreparedSize; }

private:
    using Buffer = std::vector<float, SigKit::AlignedAllocator<float>>;

    std::map<std::uint32_t, std::shared_ptr<IPP::FFTState_Float>> states;
    std::vector<unsigned char, SigKit::AlignedAllocator<unsigned char>> workBuffer;
    Buffer spectrum;  // n + 2 floats of the largest prepared size
    std::uint32_t largestPreparedSize = 0;
};
