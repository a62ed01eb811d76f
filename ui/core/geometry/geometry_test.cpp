#include "ui/core/geometry/geometry.h"

#include <limits>

#include <gtest/gtest.h>

namespace UI {
namespace {

struct RectScaleCase {
    const char* name;
    Rect rect;
    float factor;
    Rect expected;
};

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
    EXPECT_EQ(RoundHalfAway(1e20f), INT32_MAX);
    EXPECT_EQ(RoundHalfAway(-1e20f), INT32_MIN);
    EXPECT_EQ(RoundHalfAway(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(RoundHalfAway(-0.5f), -1);
}

struct CenterOnCase {
    const char* name;
    Rect rect;
    Point centre;
    Rect expected;
};

const CenterOnCase kCenterOnCases[] = {
    {"10 x 5", {0, 9, 0, 4}, {100, 50}, {95, 104, 48, 52}},
    {"single pixel", {7, 7, 3, 3}, {-4, 11}, {-4, -4, 11, 11}},
    {"empty keeps its size", {0, -1, 0, -1}, {10, 10}, {10, 9, 10, 9}},
};

TEST(RectCenterOn, KeepsTheSizeAndPutsTheMiddleOnThePoint) {
    for (const auto& c : kCenterOnCases) {
        SCOPED_TRACE(c.name);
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
