/*
 * Checks text from font loading down to the pixels drawn: typefaces found by name, refused font
 * data, measuring, alignment, synthesised styles and UTF-8 decoding. The fixture installs the test
 * font list before a test body runs and stops the test if the Roboto file did not load. Drawing
 * goes into a fresh TestSurface whose pixels are read back, either reduced to ink bounds or an
 * alpha sum, or compared one by one with another rendering. The sheet test at the end asserts only
 * that its picture was written; how it looks is left to a person.
 */
#include "platform/raster2d/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fonts/test_fonts_test_support.h"
#include "platform/raster2d/raster2d_test_support.h"
#include "platform/raster2d/typeface.h"

namespace Raster2D {
namespace {

// The one font file whose numbers the tests may rely on: it ships with the module.
std::shared_ptr<const Typeface> Roboto() {
    // Loaded once and shared by the tests. A missing file yields no bytes, which MakeFromData
    // answers with nullptr; that result is kept too, and SetUp reports it.
    static const std::shared_ptr<const Typeface> face = [] {
        std::ifstream file(VN_ROBOTO_TTF, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
        return Typeface::MakeFromData(bytes);
    }();
    return face;
}

class TextTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies may use Roboto()
    // without checking it.
    void SetUp() override {
        Platform::Fonts::UseTestFontList();
        ASSERT_NE(Roboto(), nullptr);
    }
};

// The bounds of the pixels with any alpha; empty when there are none.
IRect InkOf(const TestSurface& surface) {
    // Starts inside out, so the first inked pixel sets all four edges: a lone pixel at (3, 5)
    // gives {3, 5, 4, 6}, right and bottom being exclusive. With no ink it stays inverted, and the
    // return line replaces it with a default rectangle.
    IRect ink{surface.width, surface.height, 0, 0};
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            // Alpha is the top byte. On a surface filled with opaque white every pixel would count
            // as ink, so this works only on one that starts transparent.
            if ((surface.At(x, y) >> 24) == 0) continue;
            ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                   std::max(ink.bottom, y + 1)};
        }
    }
    return ink.IsEmpty() ? IRect{} : ink;
}

uint64_t AlphaSum(const TestSurface& surface) {
    // A measure of how much ink there is, wherever it lies: a fully covered opaque pixel adds 255,
    // a half covered one about 128.
    uint64_t sum = 0;
    for (PMColor p : surface.Pixels())
        sum += p >> 24;
    return sum;
}

TEST_F(TextTest, TypefacesByNameFollowTheFontList) {
    struct Case {
        const char* name;
        const char* family;
        FontStyle style;
        const char* found;  // nullptr: none
        bool syntheticBold;
    };
    // The list is expected to hold a bold Liberation Serif, so weight 700 needs no synthesis
    // there, but no bold Roboto, so the regular face is thickened. An unknown family must give
    // none instead of falling back to the default face.
    const Case cases[] = {
        {"arial", "Arial", {}, "Liberation Sans", false},
        {"times new roman bold", "Times New Roman", {.weight = 700}, "Liberation Serif", false},
        {"tahoma", "Tahoma", {}, "DejaVu Sans", false},
        {"microsoft jhenghei", "Microsoft JhengHei", {}, "WenQuanYi Micro Hei", false},
        {"roboto bold is made bold", "Roboto", {.weight = 700}, "Roboto", true},
        {"not installed, not aliased", "Segoe UI", {}, nullptr, false},
        {"empty", "", {}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto face = Typeface::MakeFromName(c.family, c.style);
        if (c.found == nullptr) {
            EXPECT_EQ(face, nullptr);
            continue;
        }
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->FamilyName(), c.found);
        EXPECT_EQ(face->IsSyntheticBold(), c.syntheticBold);
    }
    ASSERT_NE(Typeface::MakeDefault(), nullptr);
    EXPECT_EQ(Typeface::MakeDefault()->FamilyName(), "Liberation Sans");
}

TEST_F(TextTest, FontDataFreeTypeRejectsGivesNoTypeface) {
    std::ifstream file(VN_ROBOTO_TTF, std::ios::binary);
    const std::vector<uint8_t> roboto{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Fixed noise, so a failure repeats: the bytes run 7, 138, 13, 144 and so on, modulo 256.
    std::vector<uint8_t> noise(400);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 131 + 7);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int faceIndex;
    };
    // The empty data and the negative index are turned away by Load before FreeType sees them; the
    // other rows reach FreeType and must fail there.
    const Case cases[] = {
        {"empty", {}, 0},
        {"noise", noise, 0},
        {"cut after its table directory", std::vector<uint8_t>(roboto.begin(), roboto.begin() + 300), 0},
        {"face index past the file's faces", roboto, 1},
        {"negative face index", roboto, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Typeface::MakeFromData(c.data, c.faceIndex), nullptr);
    }
    // The face opened earlier must still answer after the refused ones.
    EXPECT_EQ(Roboto()->FamilyName(), "Roboto");
}

TEST_F(TextTest, AdvancesAddUpAndScaleWithTheSize) {
    const Font font(Roboto(), 13);
    const std::string text = "Tessaly Ågj";
    float sum = 0;
    // NextCodePoint moves i past one character, so each slice is a whole one. Å takes more than
    // one byte in UTF-8, and cutting byte by byte would measure broken sequences.
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        (void)NextCodePoint(text, i);
        sum += font.Measure(text.substr(start, i - start)).advance;
    }
    // Holds only while advances are not rounded to whole pixels and neighbours are not kerned.
    EXPECT_NEAR(font.Measure(text).advance, sum, 1e-4);
    // Three times the size, 39 pixels, is a floor that keeps the comparison above from passing on
    // zeros.
    EXPECT_GT(sum, 13 * 3.0f);

    const Font twice(Roboto(), 26);
    EXPECT_NEAR(twice.Measure(text).advance, 2 * font.Measure(text).advance, 1e-4);
    EXPECT_NEAR(twice.Metrics().ascent, 2 * font.Metrics().ascent, 1e-4);

    // With y pointing down, distances above the baseline are negative, so the order from top to
    // bottom is top, ascent, 0, descent, bottom.
    const FontMetrics m = font.Metrics();
    EXPECT_LE(m.top, m.ascent);
    EXPECT_LT(m.ascent, 0);
    EXPECT_GT(m.descent, 0);
    EXPECT_LE(m.descent, m.bottom);
    EXPECT_GE(m.leading, 0);
    EXPECT_EQ(font.Bounds().top, m.top);
    EXPECT_EQ(font.Bounds().bottom, m.bottom);

    const TextExtent empty = font.Measure("");
    EXPECT_EQ(empty.advance, 0);
    EXPECT_TRUE(empty.inkBounds.IsEmpty());
    // A size that is not a number must measure as 0, not spread NaN into a caller's layout.
    EXPECT_EQ(Font(Roboto(), std::nanf("")).Measure("A").advance, 0);  // no usable size
}

TEST_F(TextTest, InkStaysInsideTheMeasuredBoundsAndFillsThem) {
    struct Case {
        float size;
        float scale;
    };
    // Sizes and scales are varied apart, since size 11 at scale 2 and size 9 at scale 1.5 must
    // place the ink by the scaled bounds, not by the local ones.
    for (const Case c : {Case{9, 1}, Case{13, 1}, Case{24, 1}, Case{11, 2}, Case{9, 1.5f}}) {
        SCOPED_TRACE(testing::Message() << c.size << " px at " << c.scale);
        TestSurface surface(240, 80);
        Canvas& canvas = surface.GetCanvas();
        canvas.Scale(c.scale, c.scale);
        Paint paint;
        paint.antiAlias = true;
        paint.typeface = Roboto();
        paint.textSize = c.size;
        const std::string text = "Tessaly Ågj";
        // A pen position off the pixel grid makes the glyph edges fall inside pixels, where
        // rounding mistakes show.
        const Point at{5.3f, 30.6f};
        canvas.DrawText(text, at.x, at.y, paint);

        const Rect bounds = Font(Roboto(), c.size).Measure(text).inkBounds;
        // The bounds are relative to the pen, so the pen is added before scaling: at scale 2 the
        // pen's x of 5.3 lands at 10.6 device pixels.
        const Rect device{(at.x + bounds.left) * c.scale, (at.y + bounds.top) * c.scale,
                          (at.x + bounds.right) * c.scale, (at.y + bounds.bottom) * c.scale};
        const IRect ink = InkOf(surface);
        ASSERT_FALSE(ink.IsEmpty());
        // Rounded outwards, because a partly covered pixel counts as ink: an edge at 10.6 may
        // touch pixel 10. The right and bottom of the ink are exclusive, hence the ceiling.
        EXPECT_GE(ink.left, std::floor(device.left));
        EXPECT_GE(ink.top, std::floor(device.top));
        EXPECT_LE(ink.right, std::ceil(device.right));
        EXPECT_LE(ink.bottom, std::ceil(device.bottom));
        // And the ink reaches the bounds: a text drawn at the wrong size or place would not.
        EXPECT_LE(ink.left, device.left + 1.5);
        // The slack of 1.5 pixels leaves room for an edge pixel covered so thinly that its alpha
        // comes out as 0.
        EXPECT_LE(ink.top, device.top + 1.5);
        EXPECT_GE(ink.right, device.right - 1.5);
        EXPECT_GE(ink.bottom, device.bottom - 1.5);
    }
}

TEST_F(TextTest, CentreAndRightMoveByHalfAndAllOfTheAdvance) {
    const std::string text = "Level 42";
    Paint paint;
    paint.antiAlias = true;
    paint.typeface = Roboto();
    paint.textSize = 14;
    const float advance = Font(Roboto(), 14).Measure(text).advance;
    // Captures the one paint by reference and sets its alignment on each call, so nothing but
    // alignment and anchor differs between the three surfaces.
    const auto draw = [&](TextAlign align, float x) {
        auto surface = std::make_unique<TestSurface>(160, 30);
        paint.textAlign = align;
        surface->GetCanvas().DrawText(text, x, 20, paint);
        return surface;
    };
    // Each anchor is chosen so that the pen starts at 10.25: centring steps back half the advance,
    // right alignment all of it.
    const auto left = draw(TextAlign::Left, 10.25f);
    const auto centre = draw(TextAlign::Center, 10.25f + advance / 2);
    const auto right = draw(TextAlign::Right, 10.25f + advance);
    // Three blank surfaces would agree as well, so ink is required first.
    ASSERT_GT(AlphaSum(*left), 0u);
    for (const auto* other : {centre.get(), right.get()}) {
        int worst = 0;
        for (size_t i = 0; i < left->Pixels().size(); ++i) {
            worst = std::max(worst, std::abs(int(left->Pixels()[i] >> 24) - int(other->Pixels()[i] >> 24)));
        }
        // Adding and subtracting the advance in float can move the pen by a tiny amount; one alpha
        // level of 255 allows for that and for nothing visible.
        EXPECT_LE(worst, 1);
    }
}

// A gradient of one colour is scan-converted as one path for the whole run; a solid colour adds up the
// coverage of each glyph, kept from earlier draws. Both must give the same pixels: where neighbours share a
// pixel, at positions a fraction of a pixel apart, through a clip that cuts glyphs, and when drawn again.
TEST_F(TextTest, SolidTextHasThePixelsOfTheWholeRunAtEveryPositionAndDrawnAgain) {
    struct Case {
        const char* name;
        std::string text;
        float size;
        Matrix matrix;
        float x, y;
        bool antiAlias;
        std::optional<Rect> clip;  // local units
    };
    const Matrix two = Matrix::Scale(2, 2);
    // A turn of about 22.6 degrees with an enlargement of 1.3, as 1.2² + 0.5² = 1.69 = 1.3², and a
    // shift by (6, 4).
    const Matrix turned{1.2, -0.5, 6, 0.5, 1.2, 4};
    // At scale two a 64th of a unit is 1/32 of a device pixel, so coverage kept for one position
    // must not be reused for its neighbour. The order of the rows matters to the last two checks
    // of this test.
    const std::vector<Case> cases = {
        {"neighbours share pixels", "ffiWAVAwT.,;:!|", 9, Matrix{}, 3, 20, true, {}},
        {"same at scale two", "ffiWAVAwT.,;:!|", 9, two, 1.5f, 10, true, {}},
        {"a 64th to the right", "ffiWAVAwT.,;:!|", 9, two, 1.5f + 1.0f / 64, 10, true, {}},
        {"a 64th lower", "ffiWAVAwT.,;:!|", 9, two, 1.5f, 10 + 1.0f / 64, true, {}},
        {"turned", "Level 42", 13, turned, 10, 12, true, {}},
        {"aliased", "Level 42", 13, Matrix{}, 4.3f, 20, false, {}},
        {"clipped through glyphs", "Level 42", 21, Matrix{}, 2.6f, 24, true, Rect{9.5f, 8.2f, 40.7f, 21.3f}},
        {"beyond the surface's edges", "WAVE WAVE", 30, Matrix{}, -7.3f, 12, true, {}},
    };
    const PMColor blue = 0xFF2050C0;
    const auto draw = [&](const Case& c, bool gradient) {
        auto surface = std::make_unique<TestSurface>(160, 40, 0xFFFFFFFF);
        Canvas& canvas = surface->GetCanvas();
        canvas.SetMatrix(c.matrix);
        // Set after the matrix because the rectangle is in local units.
        if (c.clip) canvas.ClipRect(*c.clip);
        Paint paint;
        paint.antiAlias = c.antiAlias;
        paint.typeface = Roboto();
        paint.textSize = c.size;
        paint.color = blue;
        // Two equal stops give the same blue everywhere, which leaves the way of drawing as the
        // only difference.
        if (gradient) paint.gradient = LinearGradient{{0, 0}, {100, 0}, {blue, blue}};
        canvas.DrawText(c.text, c.x, c.y, paint);
        return surface;
    };
    std::vector<std::vector<PMColor>> first;
    // The second pass finds coverage kept from all the cases of the first, so one case spoiling
    // the glyphs of another shows up here.
    for (const int pass : {1, 2}) {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(testing::Message() << cases[i].name << ", pass " << pass);
            const auto solid = draw(cases[i], false);
            EXPECT_EQ(solid->Pixels(), draw(cases[i], true)->Pixels());
            // Of 160 × 40 = 6400 white pixels at least one must have changed, or two empty
            // renderings would pass as equal.
            EXPECT_LT(std::ranges::count(solid->Pixels(), 0xFFFFFFFF), 160 * 40) << "nothing drawn";
            if (pass == 1) {
                first.push_back(solid->Pixels());
            } else {
                EXPECT_EQ(solid->Pixels(), first[i]);
            }
        }
    }
    // Positions a fraction apart give other pixels, so a cache that confused them would fail above.
    EXPECT_NE(first[1], first[2]);
    // The indexes are rows of the table: 1 is scale two, 2 is a 64th to the right, 3 is a 64th
    // lower. Inserting a row above them changes what is compared.
    EXPECT_NE(first[1], first[3]);
}

TEST_F(TextTest, CjkCharacterIsInWenQuanYiNotInDejaVu) {
    const Font dejaVu(Typeface::MakeFromName("DejaVu Sans", {}), 12);
    // The name is an alias: in the test list it leads to WenQuanYi Micro Hei, as the test of names
    // checks.
    const Font wenQuanYi(Typeface::MakeFromName("Microsoft JhengHei", {}), 12);
    ASSERT_TRUE(dejaVu.IsUsable());
    ASSERT_TRUE(wenQuanYi.IsUsable());
    EXPECT_FALSE(dejaVu.HasAllGlyphs("Gain 中"));
    EXPECT_TRUE(dejaVu.HasAllGlyphs("Gain"));
    // Text without characters lacks no glyph, so the answer is true.
    EXPECT_TRUE(dejaVu.HasAllGlyphs(""));
    EXPECT_TRUE(wenQuanYi.HasAllGlyphs("Gain 中文"));

    TestSurface surface(40, 30);
    Paint paint;
    paint.antiAlias = true;
    paint.typeface = wenQuanYi.GetTypeface();
    paint.textSize = 16;
    surface.GetCanvas().DrawText("中", 4, 20, paint);
    // One eighth of a 16 × 16 square at full alpha, 65280 / 8 = 8160; a blank or nearly blank
    // result falls below it.
    EXPECT_GT(AlphaSum(surface), 16u * 16 * 255 / 8);  // a dense character
}

TEST_F(TextTest, SynthesisedBoldAndItalicChangeTheInk) {
    // The list offers one upright regular Roboto for all three requests, so bold and italic come
    // from changing its outlines.
    const auto regular = Typeface::MakeFromName("Roboto", {});
    const auto bold = Typeface::MakeFromName("Roboto", {.weight = 700});
    const auto italic = Typeface::MakeFromName("Roboto", {.italic = true});
    ASSERT_TRUE(regular && bold && italic);
    ASSERT_TRUE(italic->IsSyntheticItalic());
    const auto render = [](const std::shared_ptr<const Typeface>& face) {
        auto surface = std::make_unique<TestSurface>(120, 30);
        Paint paint;
        paint.antiAlias = true;
        paint.typeface = face;
        paint.textSize = 16;
        surface->GetCanvas().DrawText("Hill", 4, 20, paint);
        return surface;
    };
    // At least a tenth more ink, multiplied before dividing to keep the integer arithmetic exact
    // enough.
    EXPECT_GT(AlphaSum(*render(bold)), AlphaSum(*render(regular)) * 11 / 10);
    // Thickening adds 1/24 em to each advance: at 16 pixels about 0.67 per glyph, some 2.7 over
    // the four letters.
    EXPECT_GT(Font(bold, 16).Measure("Hill").advance, Font(regular, 16).Measure("Hill").advance);
    // The lean is a quarter of the height, so a point 11 pixels above the baseline moves 2.75 to
    // the right.
    EXPECT_GT(InkOf(*render(italic)).right, InkOf(*render(regular)).right);  // it leans to the right
}

TEST(Utf8, InvalidBytesStandForReplacementCharacters) {
    struct Case {
        const char* name;
        std::string text;
        char32_t codePoint;
        size_t length;
    };
    // The length is the number of bytes consumed. Valid sequences are taken whole, C3 A9 giving (3
    // << 6) + 0x29 = 0xE9, while a bad one gives up a single byte, so that decoding resumes at the
    // next and the A after a stray C3 is not lost. That last literal is split because the A would
    // otherwise be read as a third hex digit of the escape.
    const Case cases[] = {
        {"ascii", "A", U'A', 1},
        {"two bytes", "\xC3\xA9", 0xE9, 2},
        {"three bytes", "\xE4\xB8\xAD", 0x4E2D, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
        {"overlong", "\xC0\x80", 0xFFFD, 1},
        {"overlong three", "\xE0\x80\xAF", 0xFFFD, 1},
        {"surrogate", "\xED\xA0\x80", 0xFFFD, 1},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1},
        {"cut short", "\xE4\xB8", 0xFFFD, 1},
        {"lone continuation", "\x80", 0xFFFD, 1},
        {"continuation missing",
         "\xC3"
         "A",
         0xFFFD, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t position = 0;
        // Decoding moves the position, so it must come before the check of the length.
        EXPECT_EQ(NextCodePoint(c.text, position), c.codePoint);
        EXPECT_EQ(position, c.length);
    }
}

// The picture a person looks at: shapes, a gradient, a nine-patch, scaled images, text from 9 to 24 px and
// CJK, at scale 2. Written to the build folder.
TEST_F(TextTest, SheetForAPerson) {
    TestSurface sheet(900, 720, 0xFFFFFFFF);  // 450 × 360 at scale 2
    Canvas& canvas = sheet.GetCanvas();
    canvas.Scale(2, 2);
    Paint paint;
    paint.antiAlias = true;

    paint.color = 0xFF3A6EA5;
    canvas.DrawRect({10, 10, 60, 40}, paint);
    canvas.DrawRRect({{70, 10, 150, 40}, {Point{12, 12}, Point{4, 4}, Point{15, 8}, Point{0, 0}}}, paint);
    // Alpha 0xC0 is 192 of 255, about three quarters opaque, to show blending with the white
    // ground.
    paint.color = 0xC0E07020;
    canvas.DrawOval({160, 8, 230, 42}, paint);
    paint.style = Paint::Style::Stroke;
    paint.strokeWidth = 2;
    paint.color = 0xFF202020;
    canvas.DrawRRect(RRect::FromRectXY({240, 10, 320, 40}, 8, 8), paint);
    canvas.DrawLine({330, 10}, {440, 40}, paint);
    paint.strokeWidth = 6;
    canvas.DrawPoint({420, 14}, paint);
    // Back to filling, since the same paint goes on to the gradient bar and the text.
    paint.style = Paint::Style::Fill;

    paint.gradient = LinearGradient{{10, 0}, {440, 0}, {0xFFFF0000, 0xFFFFFF00, 0xFF00C000, 0xFF0000FF}};
    canvas.DrawRRect(RRect::FromRectXY({10, 50, 440, 70}, 6, 6), paint);
    // While a gradient is set it takes the place of the colour, and the text below is meant to be
    // plain.
    paint.gradient.reset();

    // An 8 × 8 frame with a 2-pixel border: a nine-patch keeps the border thin at any size.
    std::vector<PMColor> frame(64, 0xFFDDE7F0);
    // Index 9 is (1, 1) and belongs to the border; index 18 is (2, 2), the first pixel of the 4 ×
    // 4 middle that the nine-patch stretches.
    for (int i = 0; i < 64; ++i) {
        const int x = i % 8, y = i / 8;
        if (x < 2 || y < 2 || x >= 6 || y >= 6) frame[static_cast<size_t>(i)] = 0xFF24476B;
    }
    const Image nine = *Image::FromPixels(8, 8, frame);
    canvas.DrawImageNine(nine, {2, 2, 6, 6}, {10, 80, 200, 120}, Paint{});
    // A tall target after the wide one, so that stretching shows along both axes.
    canvas.DrawImageNine(nine, {2, 2, 6, 6}, {210, 80, 240, 140}, Paint{});

    // A 4 × 4 checker, nearest and medium, and tinted.
    std::vector<PMColor> checker;
    // The parity of column plus row picks the colour: index 0 is white, 1 and 4 are black.
    for (int i = 0; i < 16; ++i)
        checker.push_back(((i % 4 + i / 4) % 2) ? 0xFF000000 : 0xFFFFFFFF);
    const Image check = *Image::FromPixels(4, 4, checker);
    Paint imagePaint;
    canvas.DrawImageRect(check, {0, 0, 4, 4}, {250, 80, 290, 120}, imagePaint);
    imagePaint.sampling = Sampling::Medium;
    canvas.DrawImageRect(check, {0, 0, 4, 4}, {300, 80, 340, 120}, imagePaint);
    imagePaint.tint = ColorTint{1, 0.4f, 0.2f};
    canvas.DrawImageRect(*check.Scaled(3, 3), {0, 0, 3, 3}, {350, 80, 390, 120}, imagePaint);

    paint.color = 0xFF101010;
    float y = 160;
    // Six lines, 9 to 24 in steps of 3, each moving down by its size plus 6, so y goes from 160 to
    // 295.
    for (float size = 9; size <= 24; size += 3) {
        paint.typeface = Roboto();
        paint.textSize = size;
        canvas.DrawText("Tessaly: Amount 60 %, Width 80 % — Ågj", 10, y, paint);
        y += size + 6;
    }
    paint.typeface = nullptr;  // the default face
    paint.textSize = 13;
    paint.textAlign = TextAlign::Center;
    canvas.DrawText("Centred in the default face", 225, y + 4, paint);
    paint.textAlign = TextAlign::Right;
    paint.typeface = Typeface::MakeFromName("Microsoft JhengHei", {});
    paint.textSize = 18;
    canvas.DrawText("中文字體 增益 延遲", 440, y + 34, paint);
    paint.textAlign = TextAlign::Left;
    // Shares its baseline with the Chinese line above: that one ends at 440, this one starts at
    // 10.
    paint.typeface = Typeface::MakeFromName("Arial", {.weight = 700, .italic = true});
    canvas.DrawText("Arial bold italic", 10, y + 34, paint);

    // The same small sizes at scale 1, where each pixel shows.
    canvas.SetMatrix({});
    paint.typeface = Roboto();
    float x = 20;
    // Coordinates are device pixels from here on: baseline 700 lies below the last scaled line at
    // 2 × 329 = 658. Each text moves x by 6.5 times its size, 58.5 pixels after the first, to keep
    // the samples apart.
    for (float size = 9; size <= 14; size += 1) {
        paint.textSize = size;
        canvas.DrawText("Amount 60 %", x, 700, paint);
        x += size * 6.5f;
    }

    EXPECT_TRUE(sheet.WritePng(VN_RASTER2D_SHEET));
}

}  // namespace
}  // namespace Raster2D
