#pragma once

// The stretch of a recording an element renders for a region: the region's samples plus a margin that
// covers the fades at its edges and the crossover's or filterbank's transitions.

#include <cstdint>

#include "dsp/framework/kernels/region.h"

namespace DSP {

struct RenderRange {
    std::int64_t first = 0;
    std::int64_t last = -1;  // inclusive; below first when nothing is to be rendered
};

/// The range to render for `region` within a recording of `totalLength` samples at `sampleRate`, where
/// `analysisSeconds` is the spectral resolution offline rendering chose for the region's loops. A
/// rectangle needs half its fade; any other shape a margin from the filterbank size the analysis time
/// gives. A non-finite or negative fade time counts as 0.
[[nodiscard]] RenderRange GetRegionRenderRange(const Region& region, std::uint64_t totalLength,
                                               double sampleRate, double analysisSeconds) noexcept;

/// A region's fade time in samples, rounded half away from zero; 0 for a non-finite or negative fade time.
[[nodiscard]] std::int64_t FadeTimeSamples(const Region& region, double sampleRate) noexcept;

/// The fade at a region's edges in samples: FadeTimeSamples, at most half the region's length.
[[nodiscard]] std::int64_t RegionFadeSamples(const Region& region, double sampleRate) noexcept;

/// How far, in quarter hops of `hop` samples, a shape other than a rectangle blends into the source on
/// either side of its edges: the fade in quarter hops, rounded, and two more.
[[nodiscard]] std::int64_t RegionEdgeQuarterHops(std::int64_t fadeSamples, std::uint32_t hop) noexcept;

/// The filterbank size for an analysis time: the smallest power of two not below 0.7 × seconds × rate,
/// at least 8 (and at most 2^26).
[[nodiscard]] std::uint32_t RenderFftSize(double analysisSeconds, double sampleRate) noexcept;

}  // namespace DSP
