/*
 * Checks rectangle, point and range arithmetic, and the conversions to and from the window and
 * raster rectangles, against fixed expected values. The table-driven tests wrap each row in
 * SCOPED_TRACE so that a failure names its case, and EXPECT lets the remaining rows run. A UI Rect
 * is written left, right, top, bottom but a Windowing one x, y, width, height, so the same box
 * reads differently in the two forms.
 */
#include "ui/core/geometry/geometry.h"

#include <limits>

#include <gtest/gtest.h>

#include "ui/core/geometry/rect_conversions.h"

namespace UI {
namespace {

constexpr int32_t kMax = INT32_MAX;
constexpr int32_t kMin = INT32_MIN;

struct RectFromSizeCase {
    const char* name;
    int32_t x, y, width, height;
    Rect expected;
};

// In the first row, x 10 and width 30 end at 10 + 30 - 1 = 39, and y 20 and height 40 end at 59.
const RectFromSizeCase kRectFromSizeCases[] = {
    {"ordinary", 10, 20, 30, 40, {10, 39, 20, 59}},
    {"one pixel", -3, 7, 1, 1, {-3, -3, 7, 7}},
    {"no width or height is empty", 5, 6, 0, 0, {5, 4, 6, 5}},
    // x + width passes INT32_MAX although the last pixel does not: 32-bit arithmetic would overflow.
    {"ends on the last 32-bit pixel", kMax - 9, kMax - 4, 10, 5, {kMax - 9, kMax, kMax - 4, kMax}},
    {"starts on the first 32-bit pixel", kMin, kMin, 1, 2, {kMin, kMin, kMin, kMin + 1}},
};

TEST(RectFromXYWH, LastColumnAndRowAreInsideTheSize) {
    for (const auto& c : kRectFromSizeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rect::FromXYWH(c.x, c.y, c.width, c.height), c.expected);
    }
}

TEST(RectFromEdges, RightAndBottomAreTheFirstOutside) {
    EXPECT_EQ(Rect::FromEdges(10, 40, 20, 60), (Rect{10, 39, 20, 59}));
    EXPECT_EQ(Rect::FromEdges(5, 5, 6, 6), (Rect{5, 4, 6, 5})) << "equal edges hold no pixel";
    // INT32_MIN - 1 is formed in 64 bits and wraps to INT32_MAX when narrowed, so the result does
    // hold pixels.
    EXPECT_EQ(Rect::FromEdges(0, kMin, 0, kMin), (Rect{0, kMax, 0, kMax}))
        << "wraps as the window layer's conversion does";
}

struct WindowingCase {
    const char* name;
    Rect rect;
    Windowing::Rect expected;
};

// Inverted input keeps its left and top and loses only its size. For the full range, the size of
// 2^32 is expected to be cut to INT32_MAX.
const WindowingCase kWindowingCases[] = {
    {"ordinary", {10, 39, 20, 59}, {10, 20, 30, 40}},
    {"one pixel", {-3, -3, 7, 7}, {-3, 7, 1, 1}},
    {"empty", {0, -1, 0, -1}, {0, 0, 0, 0}},
    // The window layer's sizes are pixel counts: an inverted rect has none, never a negative one.
    {"inverted", {10, 2, 10, 5}, {10, 10, 0, 0}},
    // right - left + 1 is 2^32: computed in 32 bits it would wrap to 0.
    {"full range", {kMin, kMax, kMin, kMax}, {kMin, kMin, kMax, kMax}},
};

TEST(RectConversions, ToWindowingRectGivesSizesWithinTheRange) {
    for (const auto& c : kWindowingCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToWindowingRect(c.rect), c.expected);
    }
}

TEST(RectConversions, WindowingRectsComeBackAsTheyWent) {
    // No negative sizes are listed: an inverted rect converts to size 0, so such a value could not
    // come back unchanged. The last entry has the largest size, whose final pixel from 0 is
    // INT32_MAX - 1.
    for (const Windowing::Rect& r : {Windowing::Rect{10, 20, 30, 40}, Windowing::Rect{-5, -6, 1, 1},
                                     Windowing::Rect{3, 4, 0, 0}, Windowing::Rect{0, 0, kMax, kMax}}) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.width << "x" << r.height);
        EXPECT_EQ(ToWindowingRect(FromWindowingRect(r)), r);
    }
}

TEST(RectConversions, Raster2DEdgesLieOnePastTheLastPixel) {
    // The expected values read left, top, right, bottom with exclusive ends, so 39 becomes 40 and
    // 59 becomes 60.
    EXPECT_EQ(ToRaster2DRect({10, 39, 20, 59}), (Raster2D::Rect{10, 20, 40, 60}));
    // The library sorts the edges it is given: an inverted rect must come as no area, not as its mirror.
    EXPECT_EQ(ToRaster2DRect({10, 2, 10, 5}), (Raster2D::Rect{10, 10, 10, 10}));
}

struct RectScaleCase {
    const char* name;
    Rect rect;
    float factor;
    Rect expected;
};

// Doubling 1 to 10 gives left 2 and width 20, so right is 2 + 20 - 1 = 21. For -3 to -1 at 1.5,
// left is -4.5 rounded to -5 and the width 4.5 rounded to 5, so right is -5 + 5 - 1 = -1. An empty
// rect at 2 keeps width 0, which puts right back at -1.
const RectScaleCase kRectScaleCases[] = {
    {"unchanged at 1", {3, 2, 5, 4}, 1.0f, {3, 2, 5, 4}},
    {"doubled", {1, 10, 1, 10}, 2.0f, {2, 21, 2, 21}},
    {"halved covers every touched pixel", {1, 10, 1, 10}, 0.5f, {0, 6, 0, 6}},
    // Above 1 the size rounds on its own, so two neighbours at 1.5 neither overlap nor leave a gap.
    {"1.5 left neighbour", {0, 2, 0, 0}, 1.5f, {0, 4, 0, 1}},
    {"1.5 right neighbour", {3, 5, 0, 0}, 1.5f, {5, 9, 0, 1}},
    {"negative rounds away from zero", {-3, -1, -3, -1}, 1.5f, {-5, -1, -5, -1}},
    {"empty stays empty at 2", {0, -1, 0, -1}, 2.0f, {0, -1, 0, -1}},
    {"NaN factor", {0, 9, 0, 9}, std::numeric_limits<float>::quiet_NaN(), {0, -1, 0, -1}},
    {"infinite factor", {0, 9, 0, 9}, std::numeric_limits<float>::infinity(), {0, -1, 0, -1}},
    {"zero factor", {0, 9, 0, 9}, 0.0f, {0, -1, 0, -1}},
};

TEST(RectScale, FollowsTheRoundingRules) {
    for (const auto& c : kRectScaleCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rect.Scale(c.factor), c.expected);
    }
}

struct PointScaleCase {
    const char* name;
    Point point;
    float factor;
    Point expected;
};

// At 1.5, 1 and 3 become 1.5 and 4.5 and round to 2 and 5. At 0.4, 1 and 2 become 0.4 and 0.8 and
// round to 0 and 1.
const PointScaleCase kPointScaleCases[] = {
    {"half rounds up", {1, 3}, 1.5f, {2, 5}},
    {"negative half rounds down", {-1, -3}, 1.5f, {-2, -5}},
    {"below one", {1, 2}, 0.4f, {0, 1}},
    {"NaN", {5, 5}, std::numeric_limits<float>::quiet_NaN(), {0, 0}},
};

TEST(PointScale, RoundsHalfAwayFromZero) {
    for (const auto& c : kPointScaleCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.point.Scale(c.factor), c.expected);
    }
}

TEST(RoundHalfAway, SaturatesInsteadOfOverflowing) {
    // Casting a float this large straight to int32_t would be undefined, so the limits are
    // expected instead.
    EXPECT_EQ(RoundHalfAway(1e20f), INT32_MAX);
    EXPECT_EQ(RoundHalfAway(-1e20f), INT32_MIN);
    EXPECT_EQ(RoundHalfAway(std::numeric_limits<float>::quiet_NaN()), 0);
    // Tells this rule from rounding half up or half to even, both of which would give 0.
    EXPECT_EQ(RoundHalfAway(-0.5f), -1);
}

struct CenterOnCase {
    const char* name;
    Rect rect;
    Point centre;
    Rect expected;
};

// The 10 x 5 case starts at 100 - 5 = 95 and 50 - 2 = 48. An empty rect has half a width of 0, so
// its left lands on the centre and right stays one below it.
const CenterOnCase kCenterOnCases[] = {
    {"10 x 5", {0, 9, 0, 4}, {100, 50}, {95, 104, 48, 52}},
    {"single pixel", {7, 7, 3, 3}, {-4, 11}, {-4, -4, 11, 11}},
    {"empty keeps its size", {0, -1, 0, -1}, {10, 10}, {10, 9, 10, 9}},
};

TEST(RectCenterOn, KeepsTheSizeAndPutsTheMiddleOnThePoint) {
    for (const auto& c : kCenterOnCases) {
        SCOPED_TRACE(c.name);
        // CenterOn changes the rectangle in place and the table is const, so each case works on a
        // copy.
        Rect r = c.rect;
        r.CenterOn(c.centre);
        EXPECT_EQ(r, c.expected);
    }
}

struct MapRangeCase {
    const char* name;
    int32_t value, fromLow, fromHigh, toLow, toHigh;
    int32_t expected;
};

// The first row is 5 / 10 * 3 = 1.5, rounded to 2. A reversed target has a negative span, so value
// 10 gives 1 * (0 - 100) + 100 = 0, and value 20 lies twice the source range out and gives 200.
constexpr MapRangeCase kMapRangeCases[] = {
    {"1.5 rounds up", 5, 0, 10, 0, 3, 2},
    {"-1.5 rounds away from zero", -5, 0, 10, 0, 3, -2},
    {"empty source range gives the low target", 7, 4, 4, 10, 20, 10},
    {"reversed target, low end", 0, 0, 10, 100, 0, 100},
    {"reversed target, high end", 10, 0, 10, 100, 0, 0},
    {"no clamping outside the source", 20, 0, 10, 0, 100, 200},
};

TEST(MapRangeRounded, MapsLinearlyAndRoundsHalfAwayFromZero) {
    for (const auto& c : kMapRangeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapRangeRounded(c.value, c.fromLow, c.fromHigh, c.toLow, c.toHigh), c.expected);
    }
}

}  // namespace
}  // namespace UI
