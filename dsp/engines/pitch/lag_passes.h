#pragma once

// The pitch estimator's passes over the lags of a frame: the sub-harmonic suppression, the lag smoothers
// with the prior's relaxation, the clearing of a peak, and the prior's bumps around a candidate. Those that
// take an instruction set run in an SSE2 form and in an AVX2 form (only where the processor has AVX2) with
// the same operations per lag in the same order, none fused: the same bits. Lags are in decimated samples.
// Nothing here allocates; any thread.

#include <array>
#include <cstdint>

#include "dsp/framework/kernels/instruction_set.h"

namespace DSP::Orvane {

/// A peak at 2T also answers a period T: for lags k = maxLag down to max(first, 1), r[k] −= q where
/// q = min((r[k/2] + r[(k+1)/2]) / 8, r[k] / 2) is above 0, every q from the values before the pass.
void SuppressSubharmonics(float* r, std::uint32_t first, std::uint32_t maxLag, InstructionSet set) noexcept;

/// The state the lag smoothers step, one value per lag in each row.
struct LagSmoothers {
    float* levels;
    float* prior;
    float* smoothed;
    float rise;   // the levels' coefficient toward a larger input
    float fall;   // and toward a smaller one
    float relax;  // the prior's pull back to 1 per frame
};

/// For lags 0 … count − 1: the level steps toward max(r, 0) and flushes to 0 under 1e-30, smoothed is the
/// level times the prior, then the prior relaxes toward 1.
void SmoothLags(const float* r, std::uint32_t count, const LagSmoothers& lags, InstructionSet set) noexcept;

/// Zeroes the peak of v at lag `peak`: down from it over lags 1 … peak, and up from it over lags
/// peak … end − 2, each way while within 5 lags of it or still descending away from it.
void ClearPeak(float* v, std::uint32_t peak, std::uint32_t end) noexcept;

/// The prior's raised-cosine bumps 0.5 cos(o π / width) + 0.5 around a candidate, o the whole offset of a lag
/// from the bump's period, tabulated for |o| ≤ kSpan.
class PriorBump {
public:
    static constexpr std::int32_t kSpan = 64;

    explicit PriorBump(std::uint32_t width) noexcept;

    /// For a candidate at lag `peak` of period t: raises prior[0 … count) around the peak (period t) to at
    /// least 1 + raise × shape, then lowers it around the half lag (peak / 2, 0.5 t) and the double lag
    /// (2 peak, 2 t) to at most 1 − cut × shape. A bump covers lags centre − width + 1 … centre + width − 1.
    void BendAround(float* prior, std::uint32_t count, std::uint32_t peak, float t, float raise, float cut,
                    InstructionSet set) const noexcept;

    [[nodiscard]] std::uint32_t GetWidth() const noexcept { return width; }

private:
    template <bool kWide>
    void BendAroundBody(float* prior, std::uint32_t count, std::uint32_t peak, float t, float raise,
                        float cut) const noexcept;
    [[gnu::target("avx2"), gnu::flatten]] void BendAroundAvx2(float* prior, std::uint32_t count,
                                                              std::uint32_t peak, float t, float raise,
                                                              float cut) const noexcept;
    template <bool kWide, bool kRaise>
    void Bend(float* prior, std::uint32_t count, std::int64_t centre, float at, float amount) const noexcept;

    // Eight lags read 16 entries from the first one's offset, up to 15 past the last offset tabulated.
    static constexpr std::int32_t kPastSpan = 15;

    std::uint32_t width;
    // The values the bump computes at offsets −kSpan … kSpan, computed once, then zeros.
    std::array<float, 2 * kSpan + 1 + kPastSpan> shapes{};
};

}  // namespace DSP::Orvane
