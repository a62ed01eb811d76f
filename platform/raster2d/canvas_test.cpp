/*
 * Draws on small surfaces through the canvas and checks the resulting pixels. Anti-aliased shapes
 * are compared, within a tolerance, with coverage counted from a mathematical description of the
 * same shape. Cases with a known answer, such as edges on whole pixels or unscaled images, must
 * match exactly. Bad input must leave the surface as it was, and extreme input must still give the
 * right pixels. Each case starts on a fresh surface, so no matrix, clip or pixel carries over.
 */
#include "platform/raster2d/canvas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/raster2d/raster2d_test_support.h"

namespace Raster2D {
namespace {

constexpr PMColor kWhite = 0xFFFFFFFF;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Shift 0 is blue, 8 green, 16 red and 24 alpha.
unsigned Channel(PMColor c, int shift) {
    return (c >> shift) & 0xFF;
}

// ---------------------------------------------------------------------------------------------------------
// Anti-aliased shapes against 16 × 16 supersampled analytic coverage.

using Inside = std::function<bool(double x, double y)>;  // local coordinates

// Left and top edges are in, right and bottom edges out, so two rectangles sharing an edge never
// both claim a sample.
Inside InRect(Rect r) {
    return [=](double x, double y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
}

Inside InOval(Rect r) {
    return [=](double x, double y) {
        // Moves the point to the oval's centre and divides by the radii, which turns the test into
        // one against the unit circle.
        const double rx = r.Width() / 2.0, ry = r.Height() / 2.0;
        const double u = (x - r.left - rx) / rx, v = (y - r.top - ry) / ry;
        return u * u + v * v <= 1;
    };
}

// Radii scaled down together by the tightest side, as the canvas promises.
Inside InRRect(RRect rr) {
    const Rect r = rr.rect;
    auto k = rr.radii;
    // The 1.0 keeps small radii from growing. Radii that add up to zero divide to infinity, which
    // the minimum passes over.
    const double scale =
        std::min({1.0, r.Width() / double(k[0].x + k[1].x), r.Width() / double(k[3].x + k[2].x),
                  r.Height() / double(k[0].y + k[3].y), r.Height() / double(k[1].y + k[2].y)});
    return [=](double x, double y) {
        if (!InRect(r)(x, y)) return false;
        // Centres of the four corner ellipses, in the order upper-left, upper-right, lower-right,
        // lower-left; the flags below use the same order.
        const double cx[4] = {r.left + k[0].x * scale, r.right - k[1].x * scale, r.right - k[2].x * scale,
                              r.left + k[3].x * scale};
        const double cy[4] = {r.top + k[0].y * scale, r.top + k[1].y * scale, r.bottom - k[2].y * scale,
                              r.bottom - k[3].y * scale};
        const bool left[4] = {true, false, false, true}, top[4] = {true, true, false, false};
        for (int i = 0; i < 4; ++i) {
            const double rx = k[i].x * scale, ry = k[i].y * scale;
            // A square corner cuts nothing off, and its zero radius would be a divisor below.
            if (rx <= 0 || ry <= 0) continue;
            // The ellipse matters only between its centre and the corner. Elsewhere the rectangle
            // test has already decided.
            const bool inCornerBox = (left[i] ? x < cx[i] : x > cx[i]) && (top[i] ? y < cy[i] : y > cy[i]);
            if (inCornerBox) {
                const double u = (x - cx[i]) / rx, v = (y - cy[i]) / ry;
                if (u * u + v * v > 1) return false;
            }
        }
        return true;
    };
}

// Splits the offset from the start into a distance along the line and one across it. Limiting the
// first to the length gives butt ends. The end points must differ, since the length is a divisor.
Inside InSegment(Point a, Point b, double width) {
    return [=](double x, double y) {
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        const double along = ((x - a.x) * dx + (y - a.y) * dy) / length;
        const double across = ((x - a.x) * -dy + (y - a.y) * dx) / length;
        return along >= 0 && along <= length && std::abs(across) <= width / 2;
    };
}

// A circle's stroke lies half inside and half outside its radius, so radius 13 and width 2.5 cover
// distances 11.75 to 14.25.
Inside InRing(Point c, double radius, double width) {
    return [=](double x, double y) { return std::abs(std::hypot(x - c.x, y - c.y) - radius) <= width / 2; };
}

// Pairs a canvas call with a predicate for the same shape. Both use local coordinates; the test
// applies scale and translation to each of them.
struct CoverageCase {
    const char* name;
    std::function<void(Canvas&, const Paint&)> draw;
    Inside inside;
    float scale;
    Point translate;  // applied before the scale: device = scale · (p + translate)
    Color color;
};

const Paint kStroke3 = [] {
    Paint p;
    p.style = Paint::Style::Stroke;
    p.strokeWidth = 3;
    return p;
}();

// Takes the paint by value, so the colour and anti-aliasing set by the test carry over and its own
// paint stays unchanged.
Paint WithStroke(Paint p, float width) {
    p.style = Paint::Style::Stroke;
    p.strokeWidth = width;
    return p;
}

// Radii that fit as they are: at most 12 on the width of 32 and 10 on the height of 27. The last
// corner is square, the second and third are elliptic.
const RRect kMixedRadii{{3, 3, 35, 30}, {Point{8, 8}, Point{2, 6}, Point{12, 4}, Point{0, 0}}};
// The height is the tightest side here: 15 + 2 = 17 on a side of 10 gives 10/17, about 0.59, below
// the 20/30 of the top side. A top radius of 15 ends up near 8.8.
const RRect kOversizeRadii{{5, 5, 25, 15}, {Point{15, 15}, Point{15, 15}, Point{2, 2}, Point{2, 2}}};

// The predicate in each entry repeats the numbers of its draw call, so the two must be changed
// together.
const CoverageCase kCoverageCases[] = {
    {"fractional rect",
     [](Canvas& c, const Paint& p) {
         c.DrawRect({3.3f, 4.6f, 20.2f, 15.5f}, p);
     },
     InRect({3.3f, 4.6f, 20.2f, 15.5f}),
     1,
     {0, 0},
     0xFF1E64C8},
    {"rect at 1.5, translated",
     [](Canvas& c, const Paint& p) {
         // The left edge lands on (2.2 + 1.25) · 1.5 = 5.175, so its pixel column is partly
         // covered.
         c.DrawRect({2.2f, 3.1f, 12.7f, 9.9f}, p);
     },
     InRect({2.2f, 3.1f, 12.7f, 9.9f}),
     1.5f,
     {1.25f, 0.75f},
     0xFF1E64C8},
    {"half-transparent rect",
     [](Canvas& c, const Paint& p) {
         // Paint alpha and edge coverage multiply here: a pixel half covered by this colour is
         // only about a quarter blended.
         c.DrawRect({3.7f, 2.2f, 30.4f, 11.9f}, p);
     },
     InRect({3.7f, 2.2f, 30.4f, 11.9f}),
     1,
     {0, 0},
     0x80C81E64},
    {"oval",
     [](Canvas& c, const Paint& p) {
         c.DrawOval({4, 5, 34, 25}, p);
     },
     InOval({4, 5, 34, 25}),
     1,
     {0, 0},
     0xFF1E64C8},
    {"oval at 2",
     [](Canvas& c, const Paint& p) {
         c.DrawOval({2.3f, 1.7f, 17.1f, 12.9f}, p);
     },
     InOval({2.3f, 1.7f, 17.1f, 12.9f}),
     2,
     {0, 0},
     0xFF1E64C8},
    {"rounded rect, mixed radii",
     [](Canvas& c, const Paint& p) { c.DrawRRect(kMixedRadii, p); },
     InRRect(kMixedRadii),
     1,
     {0, 0},
     0xFF1E64C8},
    {"rounded rect, mixed radii at 1.5, translated",
     [](Canvas& c, const Paint& p) { c.DrawRRect(kMixedRadii, p); },
     InRRect(kMixedRadii),
     1.5f,
     {-3.5f, -2.25f},
     0xFF1E64C8},
    // The top radii add up to 30 on a side of 20: all radii shrink by 2/3, the bottom ones too.
    {"rounded rect, radii past the sides",
     [](Canvas& c, const Paint& p) { c.DrawRRect(kOversizeRadii, p); },
     InRRect(kOversizeRadii),
     1.5f,
     {0, 0},
     0xFF1E64C8},
    {"thick diagonal line",
     [](Canvas& c, const Paint& p) {
         c.DrawLine({4, 6}, {33, 28}, WithStroke(p, 3));
     },
     InSegment({4, 6}, {33, 28}, 3),
     1,
     {0, 0},
     0xFF1E64C8},
    {"line at 2",
     [](Canvas& c, const Paint& p) {
         // The width is in local units, so 1.5 becomes 3 device pixels at scale 2.
         c.DrawLine({2, 3}, {17, 8}, WithStroke(p, 1.5f));
     },
     InSegment({2, 3}, {17, 8}, 1.5),
     2,
     {0, 0},
     0xFF1E64C8},
    {"point at 1.5",
     [](Canvas& c, const Paint& p) {
         // Half the width to each side of the point: 12.3 - 2.5 = 9.8 and 12.3 + 2.5 = 14.8
         // across, 12.3 to 17.3 down.
         c.DrawPoint({12.3f, 14.8f}, WithStroke(p, 5));
     },
     InRect({9.8f, 12.3f, 14.8f, 17.3f}),
     1.5f,
     {0, 0},
     0xFF1E64C8},
    {"stroked circle",
     [](Canvas& c, const Paint& p) {
         // The bounds 6..32 give the centre 19 and radius 13 that the ring below uses.
         c.DrawOval({6, 6, 32, 32}, WithStroke(p, 2.5f));
     },
     InRing({19, 19}, 13, 2.5),
     1,
     {0, 0},
     0xFF1E64C8},
    {"stroked rect",
     [](Canvas& c, const Paint& p) {
         c.DrawRect({6.5f, 6.5f, 30.5f, 24.5f}, WithStroke(p, 2));
     },
     [](double x, double y) {
         // The stroke reaches 1 to each side of the edge, so it is the outer rectangle without the
         // inner one. The outer corners are square, which also fixes how the stroke joins.
         return InRect({5.5f, 5.5f, 31.5f, 25.5f})(x, y) && !InRect({7.5f, 7.5f, 29.5f, 23.5f})(x, y);
     },
     1,
     {0, 0},
     0xFF1E64C8},
};

TEST(Canvas, AntiAliasedShapesMatchSupersampledCoverage) {
    constexpr int kSamples = 16;
    for (const CoverageCase& c : kCoverageCases) {
        SCOPED_TRACE(c.name);
        TestSurface surface(40, 40, kWhite);
        Canvas& canvas = surface.GetCanvas();
        // Scale comes before Translate because each call applies ahead of the matrix so far: the
        // translation acts first on a point and is then scaled.
        canvas.Scale(c.scale, c.scale);
        canvas.Translate(c.translate.x, c.translate.y);
        Paint paint;
        paint.antiAlias = true;
        paint.color = c.color;
        c.draw(canvas, paint);

        const double alpha = ColorGetA(c.color) / 255.0;
        // Premultiplied, and in the order blue, green, red so that index k matches the shift 8 · k
        // used below.
        const double source[3] = {ColorGetB(c.color) * alpha, ColorGetG(c.color) * alpha,
                                  ColorGetR(c.color) * alpha};
        int worst = 0, edgePixels = 0;
        double errorSum = 0;
        for (int y = 0; y < surface.height; ++y) {
            for (int x = 0; x < surface.width; ++x) {
                int hits = 0;
                for (int j = 0; j < kSamples; ++j) {
                    for (int i = 0; i < kSamples; ++i) {
                        // A sheared grid: its 256 samples fall on 256 distinct columns and rows, so an edge
                        // along an axis is resolved to 1/256 instead of 1/16.
                        const double dx = x + (i + (j + 0.5) / kSamples) / kSamples;
                        const double dy = y + (j + (i + 0.5) / kSamples) / kSamples;
                        // Takes the device sample back to local units by undoing the matrix: at
                        // scale 1.5 and translation 1.25, device 6 becomes 4 - 1.25 = 2.75.
                        hits += c.inside(dx / c.scale - c.translate.x, dy / c.scale - c.translate.y);
                    }
                }
                const double coverage = hits / double(kSamples * kSamples);
                const PMColor got = surface.At(x, y);
                int pixelError = 0;
                double channelErrors = 0;
                for (int k = 0; k < 3; ++k) {
                    // Source over on white, with coverage scaling both colour and alpha. For an
                    // opaque colour with blue 200 at half coverage this gives 100 + 127.5 = 227.5.
                    const double expected = source[k] * coverage + 255 * (1 - alpha * coverage);
                    const double error = std::abs(Channel(got, 8 * k) - expected);
                    pixelError = std::max(pixelError, int(std::lround(error)));
                    channelErrors += error / 3;
                }
                worst = std::max(worst, pixelError);
                // The mean is taken over partly covered pixels, because the many plain ones would
                // hide a poor edge. The worst error above is taken over the whole surface.
                if (coverage > 0 && coverage < 1) {
                    ++edgePixels;
                    errorSum += channelErrors;
                }
            }
        }
        // Also guards the division below, and fails a case that has no soft edge to measure.
        ASSERT_GT(edgePixels, 0);
        // One pixel may be off by 8 levels of 255, but edges may differ by no more than 1.5 on
        // average, so a steady bias fails even when each error is small.
        EXPECT_LE(worst, 8);
        EXPECT_LE(errorSum / edgePixels, 1.5);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Exact answers.

TEST(Color, PremultipliesAndBlendsSourceOverExactly) {
    struct Case {
        const char* name;
        Color color;
        PMColor premultiplied;
    };
    const Case cases[] = {
        {"opaque unchanged", 0xFF123456, 0xFF123456},
        {"half alpha rounds to nearest", 0x80FF8000, 0x80804000},  // 255·128/255 = 128, 128·128/255 = 64.25
        {"transparent is zero", 0x00FFFFFF, 0x00000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Premultiply(c.color), c.premultiplied);
    }
    // 0x80804000 over opaque blue: each channel s + d·127/255.
    EXPECT_EQ(SourceOver(0x80804000, 0xFF0000FF), 0xFF80407Fu);
    // The two limits of the blend: a transparent source leaves the destination alone, and an
    // opaque one replaces it.
    EXPECT_EQ(SourceOver(0x00000000, 0xFF0000FF), 0xFF0000FFu);
    EXPECT_EQ(SourceOver(0xFF123456, 0xFF0000FF), 0xFF123456u);
}

// The device rectangle holds the pixels that must change, with right and bottom excluded.
struct ExactRectCase {
    const char* name;
    Rect rect;
    Matrix matrix;
    Color color;
    bool antiAlias;
    IRect device;
};

// The matrix values run scaleX, skewX, transX, skewY, scaleY, transY, so {2, 0, 3, 0, 2, 1} takes
// x 1..4 to 5..11 and y 1..3 to 3..7. In the fractional case the left edge 1.4 covers 60% of pixel
// 1, which is in, while the top edge 2.6 covers 40% of row 2, which is out.
const ExactRectCase kExactRectCases[] = {
    {"opaque", {2, 3, 10, 7}, {}, 0xFF336699, false, {2, 3, 10, 7}},
    {"half alpha", {2, 3, 10, 7}, {}, 0x80FF8000, false, {2, 3, 10, 7}},
    {"scale 2 and translation", {1, 1, 4, 3}, {2, 0, 3, 0, 2, 1}, 0xFF336699, false, {5, 3, 11, 7}},
    {"anti-aliased on whole pixels", {1, 1, 4, 3}, {2, 0, 3, 0, 2, 1}, 0xC0336699, true, {5, 3, 11, 7}},
    // Without anti-aliasing a pixel belongs to a shape that covers at least half of it.
    {"fractional edges without anti-aliasing", {1.4f, 2.6f, 6.4f, 4.4f}, {}, 0xFF336699, false, {1, 3, 6, 4}},
    {"unsorted edges", {10, 7, 2, 3}, {}, 0xFF336699, false, {2, 3, 10, 7}},
    // Edges through pixel centres: a centre on a left or top edge is in, on a right or bottom edge out.
    {"side edges through pixel centres", {1.5f, 2, 6.5f, 4}, {}, 0xFF336699, false, {1, 2, 6, 4}},
    {"top and bottom edges through pixel centres", {1, 2.5f, 6, 4.5f}, {}, 0xFF336699, false, {1, 2, 6, 4}},
};

TEST(Canvas, RectOnWholePixelsIsExact) {
    constexpr PMColor kBackground = 0xFF0000FF;
    for (const ExactRectCase& c : kExactRectCases) {
        SCOPED_TRACE(c.name);
        TestSurface surface(16, 12, kBackground);
        surface.GetCanvas().SetMatrix(c.matrix);
        Paint paint;
        paint.color = c.color;
        paint.antiAlias = c.antiAlias;
        surface.GetCanvas().DrawRect(c.rect, paint);
        // Covered pixels must equal one blend of the full colour. Drawing a pixel twice would show
        // in the translucent cases.
        const PMColor inside = SourceOver(Premultiply(c.color), kBackground);
        for (int y = 0; y < surface.height; ++y) {
            for (int x = 0; x < surface.width; ++x) {
                const bool in =
                    x >= c.device.left && x < c.device.right && y >= c.device.top && y < c.device.bottom;
                ASSERT_EQ(surface.At(x, y), in ? inside : kBackground) << x << "," << y;
            }
        }
    }
}

TEST(Canvas, HairlinePointAndLineCoverWholeDevicePixels) {
    TestSurface surface(24, 16);
    Canvas& canvas = surface.GetCanvas();
    canvas.Scale(2, 2);
    // The stroke width is left unset, so both calls take the hairline path: one pixel thick
    // despite the scale of 2.
    Paint paint;
    paint.color = 0xFFFF0000;
    canvas.DrawPoint({3.6f, 3.2f}, paint);           // device (7.2, 6.4): pixel (7, 6)
    canvas.DrawLine({1, 5.25f}, {5, 5.25f}, paint);  // device row 10..11 from x 2 to 10
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            // The line's row centre is 5.25 · 2 = 10.5, the middle of row 10. The ends at 2 and 10
            // are butt, so pixel 10 stays clear.
            const bool in = (x == 7 && y == 6) || (y == 10 && x >= 2 && x < 10);
            ASSERT_EQ(surface.At(x, y), in ? 0xFFFF0000u : 0u) << x << "," << y;
        }
    }
}

// Draws shapes much larger than the clip, then checks that Restore brings back the earlier matrix
// and clip.
TEST(Canvas, NothingOutsideTheClipChanges) {
    TestSurface surface(32, 32, kWhite);
    Canvas& canvas = surface.GetCanvas();
    canvas.Scale(1.5f, 1.5f);
    EXPECT_EQ(canvas.Save(), 1);
    canvas.ClipRect({3.6f, 4.4f, 13.67f, 20});  // device 5.4, 6.6, 20.5, 30: rounded to 5, 7, 21, 30
    EXPECT_EQ(canvas.GetDeviceClipBounds(), (IRect{5, 7, 21, 30}));
    // Moves later drawing but not the clip, which is already fixed in device pixels.
    canvas.Translate(1, 1);
    Paint paint;
    paint.antiAlias = true;
    paint.color = 0xFF00FF00;
    // The oval spans device -4.5 to 46.5 both ways, past every side of the clip and of the
    // surface.
    canvas.DrawOval({-4, -4, 30, 30}, paint);
    paint.style = Paint::Style::Stroke;
    paint.strokeWidth = 4;
    // Centred on device y (8 + 1) · 1.5 = 13.5 and 6 pixels thick, it crosses the clip from side
    // to side.
    canvas.DrawLine({-10, 8}, {40, 8}, paint);
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            const bool inClip = x >= 5 && x < 21 && y >= 7 && y < 30;
            if (!inClip) {
                ASSERT_EQ(surface.At(x, y), kWhite) << x << "," << y;
            }
        }
    }
    // Confirms that something was drawn, as an empty result would pass the loop above too.
    EXPECT_EQ(surface.At(12, 15), 0xFF00FF00u);

    canvas.Restore();
    EXPECT_EQ(canvas.GetSaveCount(), 1);
    EXPECT_EQ(canvas.GetDeviceClipBounds(), (IRect{0, 0, 32, 32}));
    // The translation made after Save is gone, while the scale set before it remains.
    EXPECT_EQ(canvas.GetTotalMatrix(), Matrix::Scale(1.5, 1.5));
    canvas.Restore();  // without a Save: nothing
    EXPECT_EQ(canvas.GetTotalMatrix(), Matrix::Scale(1.5, 1.5));

    // The restored scale maps 2..4 to 3..6, so pixels 3 and 5 are the first and last inside, and 2
    // and 6 lie just outside.
    canvas.ClipRect({2, 2, 4, 4});
    canvas.Clear(0xFF000000);
    EXPECT_EQ(surface.At(3, 3), 0xFF000000u);  // device 3..6
    EXPECT_EQ(surface.At(5, 5), 0xFF000000u);
    EXPECT_EQ(surface.At(2, 2), kWhite);
    EXPECT_EQ(surface.At(6, 6), kWhite);
}

// Uses one surface row per gradient, so four variants are drawn first and checked together
// afterwards.
TEST(Canvas, GradientEndsAreExactAndStopsEvenlySpaced) {
    TestSurface surface(40, 4);
    Canvas& canvas = surface.GetCanvas();
    Paint paint;
    // Runs along x from 10 to 30. Pixels outside that range take the nearer end colour: pixel 9
    // has its centre at 9.5, before the start, and pixel 30 at 30.5, past the end.
    paint.gradient = LinearGradient{{10, 0}, {30, 0}, {0xFFFF0000, 0xFF0000FF}};
    canvas.DrawRect({0, 0, 40, 1}, paint);
    // Three colours put the stops at x 10, 20 and 30. Pixel 19's centre is 0.475 of the whole way
    // and so 0.95 of the way to the second stop.
    paint.gradient->colors = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    canvas.DrawRect({0, 1, 40, 2}, paint);
    paint.color = 0x80000000;  // only the alpha counts: it fades the gradient
    paint.gradient->colors = {0xFFFF0000, 0xFF0000FF};
    canvas.DrawRect({0, 2, 40, 3}, paint);
    // The gradient stays set with an empty colour list, which differs from a paint that has no
    // gradient.
    paint.gradient->colors.clear();  // no colours: the paint's own colour
    canvas.DrawRect({0, 3, 40, 4}, paint);

    EXPECT_EQ(surface.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(surface.At(9, 0), 0xFFFF0000u);
    EXPECT_EQ(surface.At(30, 0), 0xFF0000FFu);
    EXPECT_EQ(surface.At(39, 0), 0xFF0000FFu);
    // Pixel 19's centre 19.5 is 0.475 of the way: 255·0.525 = 133.9 red, 255·0.475 = 121.1 blue.
    EXPECT_EQ(surface.At(19, 0), ColorSetARGB(255, 134, 0, 121));
    // The middle of three stops sits in the middle.
    EXPECT_EQ(surface.At(19, 1), ColorSetARGB(255, 13, 242, 0));  // 0.95 of the way from red to green
    EXPECT_EQ(surface.At(0, 2), Premultiply(0x80FF0000));
    EXPECT_EQ(surface.At(39, 2), Premultiply(0x800000FF));
    EXPECT_EQ(surface.At(5, 3), Premultiply(0x80000000));
}

// ---------------------------------------------------------------------------------------------------------
// Bad and extreme input.

TEST(Canvas, NonFiniteInputDrawsNothing) {
    // Opaque red, so any pixel that an image case painted would show on the white surface.
    const std::optional<Image> image =
        Image::FromPixels(2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
    ASSERT_TRUE(image.has_value());
    // The paint is passed by non-const reference because several cases spoil it themselves. Each
    // case gets a new one.
    struct Case {
        const char* name;
        std::function<void(Canvas&, Paint&)> draw;
    };
    const Case cases[] = {
        {"rect NaN",
         [](Canvas& c, Paint& p) {
             c.DrawRect({0, 0, kNaN, 5}, p);
         }},
        {"rect infinite",
         [](Canvas& c, Paint& p) {
             // Infinite edges are refused outright, whereas the very large finite ones in the next
             // test must draw.
             c.DrawRect({-kInf, 0, kInf, 5}, p);
         }},
        {"radius NaN",
         [](Canvas& c, Paint& p) {
             // One bad component in one corner is enough to drop the entire shape.
             c.DrawRRect({{0, 0, 8, 8}, {Point{kNaN, 1}}}, p);
         }},
        {"radius infinite",
         [](Canvas& c, Paint& p) {
             c.DrawRRect({{0, 0, 8, 8}, {Point{1, 1}, Point{kInf, kInf}}}, p);
         }},
        {"oval NaN",
         [](Canvas& c, Paint& p) {
             c.DrawOval({0, 0, 8, kNaN}, p);
         }},
        {"stroke width infinite",
         [](Canvas& c, Paint& p) {
             p.style = Paint::Style::Stroke;
             p.strokeWidth = kInf;
             c.DrawRect({1, 1, 8, 8}, p);
         }},
        {"stroke width negative",
         [](Canvas& c, Paint& p) {
             p.style = Paint::Style::Stroke;
             // A negative width is finite, so it needs its own check beside the one for NaN and
             // infinity.
             p.strokeWidth = -2;
             c.DrawOval({1, 1, 8, 8}, p);
         }},
        {"point NaN",
         [](Canvas& c, Paint& p) {
             c.DrawPoint({kNaN, 2}, p);
         }},
        {"point width NaN",
         [](Canvas& c, Paint& p) {
             // The style is not set to stroke here: points and lines use the width in any style,
             // so it must be valid in any.
             p.strokeWidth = kNaN;
             c.DrawPoint({2, 2}, p);
         }},
        {"line end infinite",
         [](Canvas& c, Paint& p) {
             c.DrawLine({0, 0}, {kInf, 3}, p);
         }},
        {"line width NaN",
         [](Canvas& c, Paint& p) {
             p.strokeWidth = kNaN;
             c.DrawLine({0, 0}, {5, 3}, p);
         }},
        {"gradient end NaN",
         [](Canvas& c, Paint& p) {
             // The rectangle itself is valid; the gradient's end alone stops the drawing.
             p.gradient = LinearGradient{{0, 0}, {kNaN, 0}, {0xFFFF0000, 0xFF0000FF}};
             c.DrawRect({0, 0, 8, 8}, p);
         }},
        {"image destination NaN",
         [&](Canvas& c, Paint& p) {
             c.DrawImageRect(*image, {0, 0, 2, 2}, {0, 0, kNaN, 4}, p);
         }},
        {"image source infinite",
         [&](Canvas& c, Paint& p) {
             // Cutting the source to the image would hide the infinity, so the check has to come
             // before the cut.
             c.DrawImageRect(*image, {0, 0, kInf, 2}, {0, 0, 4, 4}, p);
         }},
        {"nine-patch destination NaN",
         [&](Canvas& c, Paint& p) {
             // The centre lies inside the image, so this takes the nine-part path and not the
             // fallback to DrawImageRect.
             c.DrawImageNine(*image, {1, 1, 2, 2}, {kNaN, 0, 4, 4}, p);
         }},
        {"text position NaN", [](Canvas& c, Paint& p) { c.DrawText("Ab", kNaN, 8, p); }},
        {"text size infinite",
         [](Canvas& c, Paint& p) {
             p.textSize = kInf;
             c.DrawText("Ab", 1, 8, p);
         }},
        {"matrix NaN",
         [](Canvas& c, Paint& p) {
             // The NaN enters the matrix through an ordinary call, which accepts it; the next draw
             // is what refuses it.
             c.Scale(kNaN, 1);
             c.DrawRect({0, 0, 8, 8}, p);
         }},
        {"clip NaN",
         [](Canvas& c, Paint& p) {
             // A bad clip must not be ignored: it empties the clip, so the valid rectangle after
             // it leaves no mark.
             c.ClipRect({0, 0, kNaN, 8});
             c.DrawRect({0, 0, 8, 8}, p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSurface surface(10, 10, kWhite);
        Paint paint;
        paint.antiAlias = true;
        paint.color = 0xFFFF0000;
        c.draw(surface.GetCanvas(), paint);
        EXPECT_TRUE(std::all_of(surface.Pixels().begin(), surface.Pixels().end(),
                                [](PMColor p) { return p == kWhite; }));
    }
}

TEST(Canvas, FarCoordinatesNeitherOverflowNorHang) {
    TestSurface surface(10, 10, kWhite);
    Canvas& canvas = surface.GetCanvas();
    Paint paint;
    paint.color = 0xFF00FF00;
    // Covers the surface many times over; each pixel must be filled exactly, with no gap from lost
    // precision.
    canvas.DrawRect({-1e30f, -1e30f, 1e30f, 1e30f}, paint);
    EXPECT_TRUE(std::all_of(surface.Pixels().begin(), surface.Pixels().end(),
                            [](PMColor p) { return p == 0xFF00FF00; }));

    paint.color = 0xFFFF0000;
    paint.antiAlias = true;
    canvas.DrawRRect(RRect::FromRectXY({-1e30f, -1e30f, 1e30f, 1e30f}, 1e29f, 1e29f), paint);
    // The width of 6e37 still fits a float, whose largest value is about 3.4e38, but its square
    // would not.
    canvas.DrawOval({-3e37f, -3e37f, 3e37f, 3e37f}, paint);
    EXPECT_EQ(surface.At(5, 5), 0xFFFF0000u);

    paint.color = 0xFF0000FF;
    paint.antiAlias = false;
    paint.style = Paint::Style::Stroke;
    paint.strokeWidth = 2;
    // Width 2 around y 5 covers rows 4 and 5 from one side to the other, and row 6 keeps the red
    // drawn before.
    canvas.DrawLine({-1e30f, 5}, {1e30f, 5}, paint);
    EXPECT_EQ(surface.At(0, 4), 0xFF0000FFu);
    EXPECT_EQ(surface.At(9, 5), 0xFF0000FFu);
    EXPECT_EQ(surface.At(9, 6), 0xFFFF0000u);
}

TEST(Surface, RefusesPixelsItCannotAddress) {
    // Exactly 4 rows of 4 words, so a row is 16 bytes. A row length of 12 holds three pixels, one
    // fewer than the width.
    uint32_t pixels[16] = {};
    EXPECT_NE(Surface::MakeRasterDirect(4, 4, pixels, 16), nullptr);
    EXPECT_EQ(Surface::MakeRasterDirect(4, 4, nullptr, 16), nullptr);
    EXPECT_EQ(Surface::MakeRasterDirect(0, 4, pixels, 16), nullptr);
    EXPECT_EQ(Surface::MakeRasterDirect(4, -1, pixels, 16), nullptr);
    EXPECT_EQ(Surface::MakeRasterDirect(4, 4, pixels, 12), nullptr);  // rows shorter than the width
}

// ---------------------------------------------------------------------------------------------------------
// Images.

// Each pixel different: blue = 16·x + 1, green = 16·y + 1.
Image Numbered(int32_t width, int32_t height) {
    // Pixels are appended row by row, the order FromPixels is given them in. Both sizes must stay
    // at 16 or below, or 16·x + 1 no longer fits a channel.
    std::vector<PMColor> pixels;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(ColorSetARGB(255, 0, 16 * y + 1, 16 * x + 1));
    }
    // Dereferenced without a check, so sizes that FromPixels refuses must not be passed.
    return *Image::FromPixels(width, height, std::move(pixels));
}

TEST(Canvas, NearestSampledImageRectIsExact) {
    const Image image = Numbered(3, 2);
    TestSurface surface(16, 12);
    Canvas& canvas = surface.GetCanvas();
    canvas.Translate(1, 2);
    canvas.DrawImageRect(image, {0, 0, 3, 2}, {3, 2, 9, 6}, Paint{});  // 2× onto device 4..10, 4..8
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            const bool in = x >= 4 && x < 10 && y >= 4 && y < 8;
            // Undoes the offset and the scale of 2: device x 6 and 7 both read source column 1.
            ASSERT_EQ(surface.At(x, y), in ? image.PixelAt((x - 4) / 2, (y - 4) / 2) : 0u) << x << "," << y;
        }
    }

    // A source that runs past the image is cut, and the destination with it.
    TestSurface cut(8, 8);
    // The source is 4 wide on 8 pixels, a scale of 2. The column left of the image takes 2 pixels
    // with it, so drawing starts at x 2.
    cut.GetCanvas().DrawImageRect(image, {-1, 0, 3, 2}, {0, 0, 8, 4}, Paint{});
    EXPECT_EQ(cut.At(1, 0), 0u);
    EXPECT_EQ(cut.At(2, 0), image.PixelAt(0, 0));
    EXPECT_EQ(cut.At(7, 3), image.PixelAt(2, 1));
}

TEST(Canvas, UnscaledImageBlendsEachPixelOnceInsideTheClip) {
    // 1:1 at a whole-pixel offset: the path a bitmap at the display's own density takes.
    const Image image =
        *Image::FromPixels(3, 2, {0xFFFF0000, 0x80800000, 0x00000000, 0x40004000, 0xFF00FF00, 0xC0000000});
    constexpr PMColor kBackground = 0xFF0000FF;
    TestSurface surface(8, 6, kBackground);
    Canvas& canvas = surface.GetCanvas();
    // Set before the translation, so these are device pixels. The image lies on x 3..6, and the
    // clip takes away its first column.
    canvas.ClipRect({4, 2, 8, 4});
    canvas.Translate(3, 2);
    Paint paint;
    paint.sampling = Sampling::Medium;  // no effect 1:1
    canvas.DrawImageRect(image, {0, 0, 3, 2}, {0, 0, 3, 2}, paint);
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            const bool in = x >= 4 && x < 6 && y >= 2 && y < 4;
            // The source includes translucent and transparent pixels, given premultiplied. A
            // translucent one blended twice would no longer match.
            ASSERT_EQ(surface.At(x, y),
                      in ? SourceOver(image.PixelAt(x - 3, y - 2), kBackground) : kBackground)
                << x << "," << y;
        }
    }
}

TEST(Canvas, StrictSourceNeverSamplesOutsideIt) {
    // A red ring around a green and blue centre; the centre 2 × 2 is drawn 8× with bilinear sampling.
    std::vector<PMColor> pixels(16, 0xFFFF0000);
    // The index is 4 · y + x, so 5 and 10 are one diagonal of the centre, and 6 and 9 the other.
    pixels[5] = pixels[10] = 0xFF00FF00;
    pixels[6] = pixels[9] = 0xFF0000FF;
    const Image image = *Image::FromPixels(4, 4, std::move(pixels));
    Paint paint;
    paint.sampling = Sampling::Medium;
    // Red occurs in the ring and nowhere else, so the largest red value tells whether a sample
    // outside the source was mixed in.
    const auto maxRed = [&](SrcRectConstraint constraint) {
        TestSurface surface(16, 16);
        surface.GetCanvas().DrawImageRect(image, {1, 1, 3, 3}, {0, 0, 16, 16}, paint, constraint);
        unsigned red = 0;
        for (PMColor p : surface.Pixels())
            red = std::max(red, Channel(p, 16));
        return red;
    };
    EXPECT_EQ(maxRed(SrcRectConstraint::Strict), 0u);
    EXPECT_GT(maxRed(SrcRectConstraint::Fast), 0u);  // the ring bleeds in when allowed
}

TEST(Canvas, TintScalesColourAndPaintAlphaFades) {
    const Image white = *Image::FromPixels(2, 2, std::vector<PMColor>(4, 0xFFFFFFFF));
    TestSurface surface(4, 2);
    Paint paint;
    // On white, 0.5 gives 127.5, rounded to 128 (0x80), while 1 keeps 255 and 0 removes blue.
    paint.tint = ColorTint{0.5f, 1, 0};
    surface.GetCanvas().DrawImageRect(white, {0, 0, 2, 2}, {0, 0, 2, 2}, paint);
    // Only the alpha counts: 128 of 255 halves the tinted colour as well, so the premultiplied
    // result is 64, 128, 0 at alpha 128.
    paint.color = 0x80000000;
    surface.GetCanvas().DrawImageRect(white, {0, 0, 2, 2}, {2, 0, 4, 2}, paint);
    EXPECT_EQ(surface.At(0, 0), 0xFF80FF00u);
    EXPECT_EQ(surface.At(3, 1), ColorSetARGB(128, 64, 128, 0));
}

TEST(Canvas, NinePatchKeepsCornersAtTheirSize) {
    // 6 × 6: 2-pixel corners and edges, each part its own colour.
    const auto part = [](int x, int y) {
        // Sorts a coordinate into one of three bands, 0..1, 2..3 and 4..5. The band of x sets
        // green and that of y sets red, so a misplaced part shows in a channel.
        const int column = x < 2 ? 0 : x < 4 ? 1 : 2, row = y < 2 ? 0 : y < 4 ? 1 : 2;
        return ColorSetARGB(255, 40 * row + 10, 40 * column + 10, 99);
    };
    std::vector<PMColor> pixels;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x)
            pixels.push_back(part(x, y));
    }
    const Image image = *Image::FromPixels(6, 6, std::move(pixels));
    TestSurface surface(20, 10);
    surface.GetCanvas().DrawImageNine(image, {2, 2, 4, 4}, {0, 0, 20, 10}, Paint{});
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Takes each device pixel back to its source. The last two columns map 18 and 19 to 4
            // and 5, and the last two rows map 8 and 9 to 4 and 5. What lies between can use 2,
            // since each part has one colour.
            const int sx = x < 2 ? x : x >= 18 ? x - 14 : 2, sy = y < 2 ? y : y >= 8 ? y - 4 : 2;
            ASSERT_EQ(surface.At(x, y), part(sx, sy)) << x << "," << y;
        }
    }
    // Too narrow for both corners: they share the width in proportion, the centre column vanishes.
    TestSurface narrow(2, 10);
    // The corners need 4 pixels across and have 2, so each gets one. The height of 10 has room, so
    // the rows keep their full size.
    narrow.GetCanvas().DrawImageNine(image, {2, 2, 4, 4}, {0, 0, 2, 10}, Paint{});
    EXPECT_EQ(narrow.At(0, 0), part(0, 0));
    EXPECT_EQ(narrow.At(1, 0), part(5, 0));
    EXPECT_EQ(narrow.At(1, 9), part(5, 5));
}

}  // namespace
}  // namespace Raster2D
