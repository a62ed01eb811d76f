/*
 * Works out which samples to render for a region by widening its sample range on both sides and
 * clamping it to the recording. The margin comes from the fade, limited by the region's length,
 * and for shapes other than rectangles also from the hop, an eighth of the filterbank size.
 */
#include "dsp/framework/kernels/region_render_range.h"

#include <algorithm>
#include <cmath>

namespace DSP {

std::uint32_t RenderFftSize(double analysisSeconds, double sampleRate) noexcept {
    const double wanted = 0.7 * analysisSeconds * sampleRate;
    std::uint32_t n = 8;
    // The size bound keeps the doubling from overflowing for huge requests. A NaN request fails
    // the comparison and gives 8.
    while (n < (1u << 26) && n < wanted)
        n *= 2;
    return n;
}

std::int64_t FadeTimeSamples(const Region& region, double sampleRate) noexcept {
    const double fadeSamples = region.GetFadeTime() * 0.001 * sampleRate;
    // The cap keeps llround within the 64-bit range.
    return std::isfinite(fadeSamples) && fadeSamples > 0.0 ? std::llround(std::min(fadeSamples, 1e15)) : 0;
}

std::int64_t RegionFadeSamples(const Region& region, double sampleRate) noexcept {
    const Region::SampleRange samples = region.GetSampleRange();
    const std::int64_t fade = FadeTimeSamples(region, sampleRate);
    const std::uint64_t length = samples.last < samples.first ? 0 : samples.last - samples.first + 1;
    return std::min<std::int64_t>(fade,
                                  static_cast<std::int64_t>(std::min<std::uint64_t>(length / 2, INT64_MAX)));
}

std::int64_t RegionEdgeQuarterHops(std::int64_t fadeSamples, std::uint32_t hop) noexcept {
    return std::llround(4.0 * static_cast<double>(fadeSamples) / static_cast<double>(hop)) + 2;
}

RenderRange GetRegionRenderRange(const Region& region, std::uint64_t totalLength, double sampleRate,
                                 double analysisSeconds) noexcept {
    const Region::SampleRange samples = region.GetSampleRange();
    // Halving the limit leaves room to add the margin and 1 without signed overflow.
    const auto s = static_cast<std::int64_t>(std::min<std::uint64_t>(samples.first, INT64_MAX / 2));
    const auto e = static_cast<std::int64_t>(std::min<std::uint64_t>(samples.last, INT64_MAX / 2));
    const std::int64_t m = RegionFadeSamples(region, sampleRate);
    std::int64_t margin = 0;
    if (region.IsRectangle()) {
        margin = m / 2;
    } else {
        const std::uint32_t hop = RenderFftSize(analysisSeconds, sampleRate) / 8;
        // Multiplying before dividing keeps the quarter: a fade of 480 at hop 512 is 3.75 quarter
        // hops, rounded to 4, plus 2, so 512 × 6 / 4 = 768.
        margin = hop * RegionEdgeQuarterHops(m, hop) / 4;
    }
    const auto total = static_cast<std::int64_t>(std::min<std::uint64_t>(totalLength, INT64_MAX / 2));
    // The end is clamped as an exclusive bound, then made inclusive, so an empty recording gives a
    // last of -1.
    return {std::max<std::int64_t>(0, s - margin), std::min(total, e + 1 + margin) - 1};
}

}  // namespace DSP
