/*
 * Checks the render range against hand-computed margins for rectangles and a triangle, and the
 * filterbank size on its own. Each table row builds a one-loop region.
 */
#include "dsp/framework/kernels/region_render_range.h"

#include <gtest/gtest.h>

namespace DSP {
namespace {

RegionVertexList RectangleRegion(double t0, double t1, double f0, double f1) {
    return {{t0, f0}, {t0, f1}, {t1, f1}, {t1, f0}, {t0, f0}};
}

// In the first row the fade of 480 samples is limited to half of 100, so the margin is 25 and the
// range runs from 975 to 1124.
TEST(GetRegionRenderRange, MarginsCoverFadesAndTransitions) {
    struct Case {
        const char* name;
        bool rectangle;
        double t0, t1;
        float fadeMs;
        std::uint64_t total;
        std::int64_t first, last;
    };
    // 48 kHz, analysis 0.1 s: N = 4096 (0.7 × 4800 = 3360), R = 512.
    constexpr Case kCases[] = {
        {"rectangle, fade beyond half its length", true, 1000, 1099, 10.0f, 100000, 975, 1124},
        {"rectangle, short fade", true, 1000, 1099, 0.5f, 100000, 988, 1111},  // fade 24, margin 12
        {"rectangle at the recording's edges", true, 10, 1099, 10.0f, 1100, 0, 1099},
        {"other shape, no fade", false, 1000, 1999, 0.0f, 100000, 744, 2255},    // p 0: margin 256
        {"other shape, fade", false, 10000, 19999, 10.0f, 100000, 9232, 20767},  // m 480, p 4: margin 768
        {"negative fade", true, 1000, 1099, -5.0f, 100000, 1000, 1099},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The triangle's list has four vertices instead of five, so it fails the rectangle test
        // and takes the hop-based margin.
        const Region region =
            c.rectangle ? Region({{0, {}}}, {RectangleRegion(c.t0, c.t1, 100, 200)}, c.fadeMs)
                        : Region({{0, {}}}, {{{c.t0, 0}, {c.t1, 50}, {c.t0, 100}, {c.t0, 0}}}, c.fadeMs);
        const RenderRange range = GetRegionRenderRange(region, c.total, 48000.0, 0.1);
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.last, c.last);
    }
}

TEST(RenderFftSize, IsAPowerOfTwoOfAtLeastEight) {
    EXPECT_EQ(RenderFftSize(0.1, 48000.0), 4096u);
    EXPECT_EQ(RenderFftSize(0.0, 48000.0), 8u);
    // The request comes to 1024, already a power of two, and must not be doubled again.
    EXPECT_EQ(RenderFftSize(1.0 / 0.7, 1024.0), 1024u);
}

}  // namespace
}  // namespace DSP
