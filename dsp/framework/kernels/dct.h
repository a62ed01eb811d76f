#pragma once

// The unnormalised type-I discrete cosine transform of n + 1 points, through one real FFT of n points:
//   y[k] = ½ (f[0] + (−1)^k f[n]) + Σ_{j=1}^{n−1} f[j] cos(π j k / n),  k = 0 … n.
// Applied twice it returns n/2 times the input. Setup runs while the user prepares (it plans and
// allocates); Transform runs on the user's processing thread, allocates nothing and serves one call at a
// time (the spectrum and work buffer are the object's own).

#include <cstdint>
#include <vector>

#include "dsp/framework/kernels/fft_holder.h"
#include "dsp/framework/kernels/instruction_set.h"
#include "platform/sigkit/memory.h"

class DCT {
public:
    DCT() = default;
    DCT(const DCT&) = delete;
    DCT& operator=(const DCT&) = delete;
    virtual ~DCT() = default;

    /// Prepares the transform of `pointCount` = n + 1 points, n a power of two of at least 2 (the MFCC
    /// meter's 33 bands give n = 32). False, leaving the object as it was, for any other count: the FFT
    /// underneath only covers powers of two. Allocates.
    [[nodiscard]] bool Setup(std::uint32_t pointCount);

    /// Transforms n + 1 floats of `source` into n + 1 floats of `destination`, which may be the same
    /// buffer. Does nothing before a successful Setup.
    void Transform(const float* source, float* destination) noexcept;
    /// The transform of the magnitudes of n + 1 complex values (re, im interleaved, as in the packed
    /// spectrum of a real FFT of 2n points), with the bits of SigKit::Magnitude followed by Transform, of
    /// which only the first `count` (at most n + 1) outputs are written. `destination` may overlap the
    /// source. Does nothing before a successful Setup.
    void TransformMagnitudes(const float* complexPoints, float* destination, std::uint32_t count) noexcept;

    [[nodiscard]] std::uint32_t GetPointCount() const noexcept { return pointCount; }

private:
    using AlignedFloats = std::vector<float, SigKit::AlignedAllocator<float>>;

    template <class Points>
    void TransformBody(Points points, float* destination, std::uint32_t count) noexcept;
    void TransformBaseline(const float* source, float* destination) noexcept;
    [[gnu::target("avx2")]] void TransformAvx2(const float* source, float* destination) noexcept;
    void TransformMagnitudesBaseline(const float* complexPoints, float* destination,
                                     std::uint32_t count) noexcept;
    [[gnu::target("avx2")]] void TransformMagnitudesAvx2(const float* complexPoints, float* destination,
                                                         std::uint32_t count) noexcept;

    bool wide = DSP::FastestInstructionSet() == DSP::InstructionSet::kAvx2;  // the AVX2 build of the folds

    std::uint32_t pointCount = 0;
    std::uint32_t n = 0;
    IPP::FFTHolder fft;
    AlignedFloats folded;  // n: the FFT's input, aligned so that it needs no copy
    AlignedFloats spectrum;
    AlignedFloats sineTable;    // sin(π j / n), j < n/2
    AlignedFloats cosineTable;  // cos(π j / n), j < n/2
};
