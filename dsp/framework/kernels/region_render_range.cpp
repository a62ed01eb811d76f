#include "dsp/framework/kernels/region_render_range.h"

#include <algorithm>
#include <cmath>

namespace DSP {

std::uint32_t RenderFftSize(double analysisSeconds, double sampleRate) noexcept {
    const double wanted = 0.7 * analysisSeconds * sampleRate;
    std::uint32_t n = 8;
    while (n < (1u << 26) && n < wanted)
        n *= 2;
    return n;
}

RenderRange GetRegionRenderRange(const Region& region, std::uint64_t totalLength, double sampleRate,
                                 double analysisSeconds) noexcept {
    const Region::SampleRange samples = region.GetSampleRange();
    const auto s = static_cast<std::int64_t>(std::min<std::uint64_t>(samples.first, INT64_MAX / 2));
    const auto e = static_cast<std::int64_t>(std::min<std::uint64_t>(samples.last, INT64_MAX / 2));
    const double fadeSamples = region.GetFadeTime() * 0.001 * sampleRate;
    const std::int64_t fade =
        std::isfinite(fadeSamples) && fadeSamples > 0.0 ? std::llround(std::min(fadeSamples, 1e15)) : 0;
    const std::int64_t length = e < s ? 0 : e - s + 1;
    const std::int64_t m = std::min(fade, length / 2);
    std::int64_t margin = 0;
    if (region.IsRectangle()) {
        margin = m / 2;
    } else {
        const std::int64_t hop = RenderFftSize(analysisSeconds, sampleRate) / 8;
        const std::int64_t p = std::llround(4.0 * static_cast<double>(m) / static_cast<double>(hop));
        margin = hop * (p + 2) / 4;
    }
    const auto total = static_cast<std::int64_t>(std::min<std::uint64_t>(totalLength, INT64_MAX / 2));
    return {std::max<std::int64_t>(0, s - margin), std::min(total, e + 1 + margin) - 1};
}

}  // namespace DSP
