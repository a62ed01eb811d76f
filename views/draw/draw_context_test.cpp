// The views' drawing context over a memory surface of the window core: pixels read back at scales 1 and 2
// against references built from the stated rectangles and colours.

#include "views/draw/draw_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/fonts/test_fonts_test_support.h"
#include "ui/native/draw/memory_draw_context.h"
#include "views/draw/draw_context_test_support.h"
#include "views/draw/typeface_resolution.h"

namespace Plexa {
namespace {

// All three are opaque, so the same value serves as a colour and as a premultiplied pixel.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

using Testing::Surface;

Raster2D::Image Solid(int32_t w, int32_t h, uint32_t colour) {
    return *Raster2D::Image::FromPixels(w, h, std::vector<Raster2D::PMColor>(static_cast<size_t>(w * h), colour));
}

// An image with a single variant, whose scale is its pixels per view unit: an 80 by 80 bitmap at
// scale 2 measures 40 by 40 in a view.
Plexa::Image Pictured(float scale, Raster2D::Image bitmap) {
    return *Plexa::Image::FromVariants({{scale, std::move(bitmap)}});
}

TEST(ColorConversion, RoundsHalfAwayAndClampsEveryComponent) {
    struct Case {
        Color colour;
        float opacity;
        uint32_t argb;
    };
    // In the second row alpha 1 times opacity 0.5 gives 127.5 and so 0x80, and red 0.5 gives the
    // same. In the third, 1.002 times 255 is 255.51, which would round to 256. In the last,
    // opacity 3 is clamped to 1 before it multiplies alpha.
    const Case cases[] = {
        {{1, 1, 1, 1}, 1, 0xFFFFFFFF},
        {{0.5f, 0, 0, 1}, 0.5f, 0x80800000},        // 127.5 rounds away from zero
        {{1.002f, 0, 0, 1}, 1, 0xFFFF0000},         // just over 1 clamps, it does not wrap to 0
        {{-0.1f, 2, 0, 1}, 1, 0xFF00FF00},
        {{NAN, 0, 0, NAN}, 1, 0x00000000},
        {{0, 0, 1, 1}, NAN, 0x000000FF},            // a NaN opacity draws nothing
        {{0, 0, 1, 1}, 3, 0xFF0000FF},
    };
    for (const Case& c : cases) EXPECT_EQ(ToLibraryColor(c.colour, c.opacity), c.argb) << std::hex << c.argb;
}

TEST(DrawContext, ShapesLandOnTheirDevicePixelsAtEachScale) {
    // l, t, r and b are device pixels, with right and bottom exclusive. An all-zero rectangle
    // stands for a bitmap that must stay empty.
    struct Case {
        const char* name;
        float scale;
        UI::Point origin;
        std::function<void(Tamsel::DrawContext&)> draw;
        int32_t l, t, r, b;
        uint32_t colour;
    };
    const Case cases[] = {
        {"new context fills transparent", 1, {0, 0}, [](auto& dc) { dc.FillRect({{1, 1}, {5, 5}}); }, 0, 0, 0, 0, 0},
        {"fill at scale 1", 1, {0, 0},
         [](auto& dc) {
             dc.fillColor = {1, 0, 0, 1};
             dc.FillRect({{1, 2}, {3, 4}});
         },
         1, 2, 4, 6, kRed},
        {"fill at scale 2", 2, {0, 0},
         [](auto& dc) {
             dc.fillColor = {1, 0, 0, 1};
             // The rectangle runs from (1, 2) to (4, 6) in view units, and doubling gives 2, 4, 8,
             // 12.
             dc.FillRect({{1, 2}, {3, 4}});
         },
         2, 4, 8, 12, kRed},
        {"origin moves the drawing", 2, {3, 1},
         [](auto& dc) {
             dc.fillColor = {0, 0, 1, 1};
             // The origin is in view units, so it is scaled as well: (3, 1) lands on pixel (6, 2),
             // and 2 units of size add 4 pixels.
             dc.FillRect({{0, 0}, {2, 2}});
         },
         6, 2, 10, 6, kBlue},
        {"opacity halves the fill", 1, {0, 0},
         [](auto& dc) {
             dc.fillColor = {1, 0, 0, 1};
             // The bitmap holds premultiplied pixels: red 255 at alpha 128 is stored as 128, hence
             // 0x80800000 and not 0x80FF0000.
             dc.opacity = 0.5f;
             dc.FillRect({{0, 0}, {2, 2}});
         },
         0, 0, 2, 2, 0x80800000},
        {"a square dot of the stroke width", 2, {0, 0},
         [](auto& dc) {
             dc.strokeWidth = 2;
             // A dot of width 2 centred on (4, 4) spans 3 to 5 in view units, which is 6 to 10 in
             // pixels.
             dc.DrawPoint({4, 4});
         },
         6, 6, 10, 10, kWhite},
        {"NaN stroke width strokes nothing", 1, {0, 0},
         [](auto& dc) {
             // The initial stroke colour is opaque white, so anything drawn by mistake would show.
             dc.strokeWidth = NAN;
             dc.StrokeRect({{1, 1}, {5, 5}});
             dc.DrawLine({0, 0}, {9, 9});
         },
         0, 0, 0, 0, 0},
        {"NaN fill colour fills nothing", 1, {0, 0},
         [](auto& dc) {
             dc.fillColor = {NAN, NAN, NAN, NAN};
             dc.FillRect({{1, 1}, {5, 5}});
         },
         0, 0, 0, 0, 0},
        {"drawing past the surface is cut", 1, {0, 0},
         [](auto& dc) {
             dc.fillColor = {1, 0, 0, 1};
             dc.FillRect({{6, 6}, {1e9f, 1e9f}});
         },
         6, 6, 12, 12, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The surface's size is in view units. Dividing by the scale keeps the bitmap at 12 by 12
        // pixels for every case, so the expected rectangles share the same bounds.
        Surface s(12 / static_cast<int>(c.scale) , 12 / static_cast<int>(c.scale), c.scale);
        // The origin has to be set before the context is built, because the constructor copies it
        // into the canvas matrix.
        s.classic.SetOrigin(c.origin);
        Tamsel::DrawContext dc(s.classic);
        c.draw(dc);
        s.ExpectOnly(c.l, c.t, c.r, c.b, c.colour);
    }
}

TEST(DrawContext, NewContextStrokesOpaqueWhiteOneUnitWide) {
    Surface s(8, 8, 1);
    Tamsel::DrawContext dc(s.classic);
    // No field is set, so this checks the initial ones. A line one unit wide centred on 2.5 covers
    // exactly the pixel row from 2 to 3.
    dc.DrawLine({0, 2.5f}, {8, 2.5f});
    s.ExpectOnly(0, 2, 8, 3, kWhite);
}

TEST(DrawContext, ClipCutsDrawingButClearEmptiesTheWholeBitmap) {
    Surface s(10, 10, 2);
    // Set before the context is built, since the clip is read only by the constructor.
    s.classic.SetClipRect(UI::Rect{2, 4, 2, 4});
    {
        Tamsel::DrawContext dc(s.classic);
        dc.fillColor = {1, 0, 0, 1};
        dc.FillRect({{0, 0}, {10, 10}});
    }
    s.ExpectOnly(4, 4, 10, 10, kRed);  // logical 2..4 inclusive is device 4..9
    s.Png("views_draw_clip");
    // A second context over the same bitmap starts from the pixels the first one left, because
    // both draw straight into its memory.
    Tamsel::DrawContext dc(s.classic);
    dc.Clear();
    s.ExpectOnly(0, 0, 0, 0, 0);
}

// Butt ends and no join: the outer corner square of two segments meeting at (8, 5) stays empty.
TEST(DrawContext, LinesAreSeparateSegmentsWithoutAJoin) {
    Surface s(12, 12, 1);
    Tamsel::DrawContext dc(s.classic);
    // With width 2 the first segment covers columns 2 to 7 in rows 4 and 5, and the second covers
    // columns 7 and 8 in rows 5 to 10. So (7, 4) belongs to the first alone, (8, 5) to the second
    // alone, and (8, 4) to neither.
    dc.strokeWidth = 2;
    dc.DrawLines({{{2, 5}, {8, 5}}, {{8, 5}, {8, 11}}});
    EXPECT_EQ(s.At(7, 4), kWhite);   // first segment
    EXPECT_EQ(s.At(8, 5), kWhite);   // second segment
    EXPECT_EQ(s.At(8, 4), 0u);       // where a join would have filled the corner
    EXPECT_EQ(s.At(1, 5), 0u);       // butt end
    EXPECT_EQ(s.At(7, 11), 0u);
}

TEST(DrawContext, ImagesDrawAtTheirPixelDensity) {
    // A source part drawn at a point gets the whole image's size.
    {
        Surface s(50, 50, 1);
        Image image = Pictured(1, Solid(40, 40, kRed));
        Tamsel::DrawContext dc(s.classic);
        // The 10 by 10 part is stretched to the image's 40 by 40, so from (2, 3) it ends at (42,
        // 43).
        dc.DrawImage(image, Rect{{0, 0}, {10, 10}}, Point{2, 3});
        s.ExpectOnly(2, 3, 42, 43, kRed);
    }
    // Only a 1x bitmap on a 2x surface: resampled once, drawn at its view size.
    {
        Surface s(20, 20, 2);
        Image image = Pictured(1, Solid(10, 10, kBlue));
        Tamsel::DrawContext dc(s.classic);
        // Drawn twice so that the second call finds the resample made for the first. The checks
        // below also make sure that it is not listed among the image's variants.
        dc.DrawImage(image, Point{0, 0});
        dc.DrawImage(image, Point{0, 0});
        EXPECT_EQ(image.GetVariants().size(), 1u);
        EXPECT_EQ(image.GetSkImage(2), image.GetSkImage(2));  // the kept resample, not a new one
        s.ExpectOnly(0, 0, 20, 20, kBlue);
    }
    // A nine-patch (4, 4, 4, 4) of a 2x bitmap keeps 8-pixel corners and stretches the centre.
    {
        Surface s(60, 60, 2);
        // A blue frame 8 pixels wide around a red centre that runs from 8 to 72, matching insets
        // of 4 units at 2x.
        std::vector<Raster2D::PMColor> px(80 * 80, kBlue);
        for (int y = 8; y < 72; ++y)
            for (int x = 8; x < 72; ++x) px[static_cast<size_t>(y * 80 + x)] = kRed;
        Image image = Pictured(2, *Raster2D::Image::FromPixels(80, 80, px));
        image.ninePatch = Image::Insets{4, 4, 4, 4};
        Tamsel::DrawContext dc(s.classic);
        dc.DrawImage(image, Rect{{0, 0}, {40, 40}}, Rect{{0, 0}, {60, 60}});
        s.Png("views_draw_nine_patch");
        // The destination of 60 units is 120 pixels, so the far corner starts at 112: pixel 111 is
        // the last red one and 112 is blue. The points (60, 3) and (3, 60) lie on the top and left
        // strips, which stretch only along their length and stay blue.
        for (const auto& [x, y, colour] : {std::tuple{7, 7, kBlue}, std::tuple{8, 8, kRed}, std::tuple{111, 111, kRed},
                                           std::tuple{112, 112, kBlue}, std::tuple{60, 3, kBlue}, std::tuple{3, 60, kBlue}})
            EXPECT_EQ(s.At(x, y), colour) << x << "," << y;
    }
}

struct TextFixture : ::testing::Test {
    // Runs once, before the first test of this fixture resolves a typeface.
    static void SetUpTestSuite() { Platform::Fonts::UseTestFontList(); }
    // Smoothed glyph edges have lower alpha, so the highest value comes from a fully covered pixel
    // and equals the paint's own alpha.
    static uint32_t MaxAlpha(const Surface& s) {
        uint32_t a = 0;
        for (int32_t y = 0; y < s.Height(); ++y)
            for (int32_t x = 0; x < s.Width(); ++x) a = std::max(a, s.At(x, y) >> 24);
        return a;
    }
};

TEST_F(TextFixture, TextTakesTheStrokeColourTimesOpacity) {
    Surface s(60, 30, 1);
    Tamsel::DrawContext dc(s.classic);
    dc.opacity = 0.5f;
    // Large bold letters have stems thick enough to cover whole pixels. Opacity 0.5 gives 127.5,
    // rounded to the 128 expected below.
    dc.DrawText(Typeface(FontName{"Arial"}, 24, FontWeight::Bold), "IH", {4, 24}, TextAlignment::Left);
    s.Png("views_draw_text_half");
    EXPECT_EQ(MaxAlpha(s), 128u);
}

TEST_F(TextFixture, MissingGlyphsSwitchToTheFallbackFaceWithoutBold) {
    // The comparison uses the family that the lookup really returns for this name, so the test
    // does not depend on which face that is.
    const std::string arial = ResolveTypeface(Typeface(FontName{"Arial"}, 12))->FamilyName();
    struct Case {
        const char* text;
        bool bold;
        bool fallback;
    };
    // The third row asks for bold but lacks a glyph, so it must report the fallback family and no
    // bold. The empty text lacks no glyph and therefore stays with the first face.
    const Case cases[] = {{"Latin", false, false}, {"Latin", true, false}, {"A\u4e2d", true, true}, {"", false, false}};
    for (const Case& c : cases) {
        Surface s(80, 30, 1);
        Tamsel::DrawContext dc(s.classic);
        dc.DrawText(Typeface(FontName{"Arial"}, 16, c.bold ? FontWeight::Bold : FontWeight::Normal), c.text, {2, 20}, TextAlignment::Left);
        EXPECT_EQ(dc.GetLastTextFamily() != arial, c.fallback) << c.text << " drew in " << dc.GetLastTextFamily();
        EXPECT_EQ(dc.WasLastTextBold(), c.bold && !c.fallback) << c.text;
        if (c.fallback) s.Png("views_draw_text_fallback");
    }
}

// A text with a glyph the face lacks is drawn in its composed form, so that the fallback face finds the
// accented letters it has as one glyph; ill-formed bytes become U+FFFD.
TEST_F(TextFixture, TextForTheFallbackFaceIsComposed) {
    struct Case {
        const char* name;
        std::string text, shown;
    };
    // In the first row the letter and its combining accent both have glyphs, so they stay two
    // characters. In the second, one missing glyph causes the whole text to be composed, and the
    // pair becomes the single U+00E9.
    const Case cases[] = {
        {"has every glyph: as it is", "e\u0301", "e\u0301"},
        {"decomposed with a missing glyph", "\u4e2de\u0301", "\u4e2d\u00e9"},
        {"ill-formed with a missing glyph", "\u4e2d\xff", "\u4e2d\ufffd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster2D::Paint paint;
        paint.textSize = 16;
        paint.typeface = ResolveTypeface(Typeface(FontName{"Arial"}, 16));
        std::string buffer;
        EXPECT_EQ(DisplayText(c.text, false, paint, buffer), c.shown);
    }
}

TEST_F(TextFixture, BadTextAndFamiliesStillDraw) {
    Surface s(80, 30, 1);
    Tamsel::DrawContext dc(s.classic);
    // The bytes 0xFF and 0xFE never occur in well-formed UTF-8, and the family does not exist. The
    // letters must still appear at full alpha.
    dc.DrawText(Typeface(FontName{"No Such Family"}, 16), std::string("ok\xff\xfe"), {2, 20}, TextAlignment::Left);
    EXPECT_EQ(MaxAlpha(s), 255u);
    FontDescription serif;
    // No name is set, so the generic family decides the face.
    serif.generic = FontDescription::Generic::Serif;
    serif.size = 16;
    dc.DrawText(serif, "Tt", {40, 20}, TextAlignment::Left);
    const Size ink = dc.MeasureText(Typeface(FontName{"Arial"}, 20), "H");
    // The bounds are loose because the exact ink size depends on the face. Empty text has no ink,
    // so its width is exactly 0.
    EXPECT_GT(ink.width, 8);
    EXPECT_GT(ink.height, 10);
    EXPECT_EQ(dc.MeasureText(Typeface(FontName{"Arial"}, 20), "").width, 0);
}

}  // namespace
}  // namespace Plexa
