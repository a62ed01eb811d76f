#include "editor/visualization/sprite_coverage.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using UI::Circle::AlphaImage;
using UI::Circle::Box;
using UI::Circle::QuadPlacement;

// Rows from the top: '.' transparent, '+' half, '#' opaque.
struct Picture {
    explicit Picture(const std::vector<std::string>& rows)
        : width(static_cast<int32_t>(rows.front().size())), height(static_cast<int32_t>(rows.size())) {
        for (const std::string& row : rows)
            for (const char c : row)
                pixels.push_back(c == '#' ? 0xFF102030u : c == '+' ? 0x80102030u : 0x00102030u);
    }
    [[nodiscard]] AlphaImage Alphas() const { return {width, height, pixels}; }

    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;
};

TEST(SpriteCoverage, ShownAndClearTexels) {
    const Picture ring({
        "........",
        "..####..",
        ".#+..+#.",
        ".#....#.",
        ".#....#.",
        "..####..",
    });
    EXPECT_EQ(UI::Circle::ShownTexels(ring.Alphas()), (Box{1, 6, 1, 5}));
    // Two clear rectangles of 8 texels, the top row and the inside below the half texels (columns 2 … 5, rows
    // 3 … 4); the first found from the top is kept.
    EXPECT_EQ(UI::Circle::ClearTexels(ring.Alphas()), (Box{0, 7, 0, 0}));

    const Picture empty({"...", "..."});
    EXPECT_TRUE(UI::Circle::ShownTexels(empty.Alphas()).Empty());
    EXPECT_EQ(UI::Circle::ClearTexels(empty.Alphas()), (Box{0, 2, 0, 1}));
    const Picture solid({"##", "##"});
    EXPECT_TRUE(UI::Circle::ClearTexels(solid.Alphas()).Empty());
    // Fewer pixels than the size says: nothing is known, so the sprite is drawn whole.
    EXPECT_TRUE(UI::Circle::ShownTexels({4, 4, solid.pixels}).Empty());
}

TEST(SpriteCoverage, HidesOnlyWhatEverySampleFindsUnderOpaqueTexels) {
    const Picture under({
        "......",
        "..#...",
        "......",
        "......",
    });
    struct Case {
        const char* name;
        std::vector<std::string> cover;
        bool hides;
    };
    const Case cases[] = {
        {"opaque everywhere", {"######", "######", "######", "######"}, true},
        {"a clear texel two away", {"######", "######", "######", "####.#"}, true},
        // A sample between the shown texel and its diagonal neighbour reads both.
        {"a clear diagonal neighbour", {"######", "######", "#.####", "######"}, false},
        {"a half cover beside it", {"##+###", "######", "######", "######"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UI::Circle::Hides(Picture(c.cover).Alphas(), under.Alphas()), c.hides);
    }
    // Clamping: the texel at the edge is its own neighbour beyond it, and the cover's edge texel is opaque.
    EXPECT_TRUE(UI::Circle::Hides(Picture({"##", "##"}).Alphas(), Picture({"#.", ".."}).Alphas()));
    EXPECT_FALSE(UI::Circle::Hides(Picture({"####", "####"}).Alphas(), Picture({"#.", ".."}).Alphas()))
        << "another size";
    EXPECT_FALSE(UI::Circle::Hides(AlphaImage{}, under.Alphas())) << "no cover";
}

// A quad over the whole 8 × 8 viewport from an 8 × 8 image: pixel centres fall on texel centres, and a
// sample at texel coordinate u counts as reading texels floor(u - 0.5) and the one after it. Pixel rows
// count from the bottom: texel row j is pixel row 7 - j.
TEST(SpriteCoverage, PixelsReachingAndWithinAQuadOneToOne) {
    const AlphaImage size{8, 8, {}};
    const QuadPlacement whole{-1, -1, 1, 1, 8, 8};
    // Columns 2 … 3 are read by the pixels of columns 1 … 3; rows 1 … 2 from the top by texel rows 0 … 2,
    // pixel rows 5 … 7. Grown by one, clipped to the viewport.
    EXPECT_EQ(UI::Circle::PixelsReaching({2, 3, 1, 2}, size, whole), (Box{0, 4, 4, 7}));
    // Columns 1 … 5 alone are read by the pixels of columns 1 … 4; rows 1 … 5 by texel rows 1 … 4, pixel
    // rows 3 … 6. Shrunk by one.
    EXPECT_EQ(UI::Circle::PixelsWithin({1, 5, 1, 5}, size, whole), (Box{2, 3, 4, 5}));
    EXPECT_TRUE(UI::Circle::PixelsReaching({}, size, whole).Empty());
    EXPECT_TRUE(UI::Circle::PixelsWithin({3, 3, 3, 3}, size, whole).Empty())
        << "one texel: every sample reads two";

    // The same image on the quad's left half (x -1 … 0) of a 16 × 8 viewport: its texels are one pixel wide
    // again, rows as before.
    const QuadPlacement left{-1, -1, 0, 1, 16, 8};
    EXPECT_EQ(UI::Circle::PixelsReaching({2, 3, 1, 2}, size, left), (Box{0, 4, 4, 7}));
    // Halved about the centre (x and y -0.5 … 0.5) of a 16 × 16 viewport, from pixel 4: the same boxes
    // moved by 4.
    const QuadPlacement middle{-0.5f, -0.5f, 0.5f, 0.5f, 16, 16};
    EXPECT_EQ(UI::Circle::PixelsReaching({2, 3, 1, 2}, size, middle), (Box{4, 8, 8, 12}));
    EXPECT_EQ(UI::Circle::PixelsWithin({1, 5, 1, 5}, size, middle), (Box{6, 7, 8, 9}));
}

TEST(SpriteCoverage, SubtractLeavesTheBandsAroundTheHole) {
    const Box outer{0, 7, 0, 7};
    struct Case {
        const char* name;
        Box hole;
        std::vector<Box> parts;
    };
    const Case cases[] = {
        {"inside", {3, 4, 2, 5}, {{0, 7, 0, 1}, {0, 7, 6, 7}, {0, 2, 2, 5}, {5, 7, 2, 5}}},
        {"past the right and top", {5, 9, 6, 9}, {{0, 7, 0, 5}, {0, 4, 6, 7}}},
        {"outside", {9, 10, 0, 7}, {outer}},
        {"empty", {}, {outer}},
        {"everything", {-1, 8, -1, 8}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UI::Circle::Subtract(outer, c.hole), c.parts);
    }
}

}  // namespace
