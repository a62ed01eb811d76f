// Fonts over real faces: the FreeType renderer against FreeType itself, fallback faces, pre-rendering, the
// system renderer and its failure values. Faces come from the tests' own font configuration.
#include "ui/native/text/freetype_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "controller/config_file.h"
#include "platform/fonts/test_fonts_test_support.h"
#include "platform/png/png_codec.h"
#include "platform/registry/scratch_hives.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/text/font.h"
#include "ui/native/text/font_files.h"
#include "ui/native/text/font_host_test_support.h"
#include "ui/native/text/freetype_font_agg.h"
#include "ui/native/text/system_font.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace {

using UI::Font;
using UI::FontDescription;
using UI::Rect;

// Checks fonts by drawing into plain pixel arrays and comparing the ink with the returned
// rectangles, the measured widths, a separate FreeType rendering or a second font. Described
// builds a font description, a Canvas supplies the pixels and finds the ink in them, and a
// TestFontHost stands in for the application, with its fallback fonts and pre-rendering window set
// by the tests. A global environment installs the scratch registry and the test font list before
// the first test runs, and the fonts depend on both. Rectangles are written left, right, top,
// bottom, with inclusive edges.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// Every font reads the registry: keep it in a scratch folder, never the user's.
class TextEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test. The font list is installed here too, so family names
    // resolve against the tests' own fonts and not the machine's configuration.
    void SetUp() override {
        hives = std::make_unique<Platform::Registry::ScratchHives>();
        Platform::Fonts::UseTestFontList();
    }
    void TearDown() override { hives.reset(); }
    std::unique_ptr<Platform::Registry::ScratchHives> hives;
};
// Registered during static initialization, before the tests are run; GoogleTest takes ownership of
// the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TextEnvironment);

// The path the test font list gives for a family. A missing family is reported as a failure but
// does not stop the test, which then goes on with an empty path.
std::string FileOf(const char* family, bool bold = false) {
    const auto match = Platform::Fonts::TestFontList()->Match(family, {bold ? 700 : 400, 5, false});
    EXPECT_TRUE(match) << family;
    return match ? match->face.file.path : std::string();
}

// Kerning is switched off so that glyph positions follow from the rounded advances alone, which is
// how ReferenceCoverage places them.
FontDescription Described(const char* family, float size, int32_t kind = 1, int32_t antialias = 1) {
    FontDescription d(String(family), size);
    d.rendererKind = kind;
    d.antialias = antialias;
    d.kerning = false;
    return d;
}

struct Canvas {
    // The target points into pixels, which is why pixels is declared first. A copied canvas would
    // still draw into the first one's memory.
    Canvas(int32_t width, int32_t height, float scale, uint32_t fill = kWhite)
        : pixels(static_cast<size_t>(width) * height, fill),
          target{pixels.data(), {width, height}, width, scale} {}
    // Takes device pixels and does not check its range, so callers must stay inside the canvas.
    [[nodiscard]] uint32_t At(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * target.stride + x];
    }
    // The smallest rectangle of pixels that differ from fill; empty when none.
    [[nodiscard]] Rect Ink(uint32_t fill = kWhite) const {
        // Starts inside out, so the first differing pixel sets all four edges. If none is found,
        // right stays at -1 and the empty rectangle is returned.
        Rect ink{target.size.width, -1, target.size.height, -1};
        for (int32_t y = 0; y < target.size.height; ++y) {
            for (int32_t x = 0; x < target.size.width; ++x) {
                if (At(x, y) == fill) continue;
                ink = {std::min(ink.left, x), std::max(ink.right, x), std::min(ink.top, y),
                       std::max(ink.bottom, y)};
            }
        }
        return ink.right < ink.left ? Rect{} : ink;
    }
    std::vector<uint32_t> pixels;
    UI::TextTarget target;
};

// A clip far larger than any canvas here, so that it cuts nothing off.
const Rect kEverywhere{-10000, 10000, -10000, 10000};

// Renders the text as FreeType gives it, glyph coverage at pen positions placed as the renderer places them,
// and turns it into the black-on-white pixel the renderer's rule gives for pure coverage.
std::vector<uint8_t> ReferenceCoverage(const std::string& file, float size, const std::u16string& text,
                                       int width, int height, int baseline) {
    // A library and face of its own keep this rendering independent of the host's face cache and
    // the sizes set there.
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Face(library, file.c_str(), 0, &face);
    // Character sizes are in 1/64 point, and at 72 dpi a point is a pixel: 14 px becomes 896.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * height, 0);
    int pen = 0;
    bool first = true;
    for (const char16_t unit : text) {
        FT_Load_Glyph(face, FT_Get_Char_Index(face, unit), FT_LOAD_DEFAULT);
        // The first glyph's left box edge is moved to column 0, so a box starting at 1 puts the
        // pen at -1. The box is taken before rendering, while the slot still holds the outline.
        if (first) {
            FT_Glyph glyph;
            FT_Get_Glyph(face->glyph, &glyph);
            FT_BBox box;
            FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
            pen = -static_cast<int>(box.xMin);
            FT_Done_Glyph(glyph);
            first = false;
        }
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& b = face->glyph->bitmap;
        for (unsigned r = 0; r < b.rows; ++r) {
            for (unsigned c = 0; c < b.width; ++c) {
                const int x = pen + face->glyph->bitmap_left + static_cast<int>(c);
                const int y = baseline - face->glyph->bitmap_top + static_cast<int>(r);
                if (x < 0 || x >= width || y < 0 || y >= height) continue;
                uint8_t& cell = coverage[static_cast<size_t>(y) * width + x];
                // Where the boxes of neighbouring glyphs overlap, the stronger coverage wins
                // instead of the sum.
                cell = std::max(cell, b.buffer[r * b.pitch + c]);
            }
        }
        // The advance is rounded to whole pixels after each glyph: 599 units (9.36 px) give (599 +
        // 32) >> 6 = 9.
        pen += static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return coverage;
}

TEST(FreeTypeFont, PureCoverageMatchesFreeTypeWithinTwoLevels) {
    UI::TestFontHost host;
    FontDescription d = Described("DejaVu Sans", 14.0f, 1);
    Font font(host, d);
    ASSERT_NE(font.GetFreeTypeRenderer(), nullptr);
    Canvas canvas(120, 30, 1.0f);
    const Rect drawn =
        font.DrawText({0, 0}, "Hamburg", kBlack, 255, kEverywhere, canvas.target, 0, 0, Rect{});
    // The reference starts its ink box at column 0, so the two pictures can be compared pixel by
    // pixel only if the renderer does the same.
    ASSERT_EQ(drawn.left, 0);
    const auto metrics = font.GetFreeTypeRenderer()->GetMetrics();
    // The baseline is the whole part of the ascent, since the text is drawn at the top of the
    // canvas.
    const int baseline = static_cast<int>(std::floor(metrics.ascent));
    const auto coverage = ReferenceCoverage(FileOf("DejaVu Sans"), 14.0f, u"Hamburg", 120, 30, baseline);
    // White background, black text: gamma 1 + 255 × 0.3 / 255.
    int worst = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 120; ++x) {
            // Coverage 128 gives (128 / 255)^1.3 = 0.408, that is 104 levels of black, so a pixel
            // of 151 is expected.
            const double v = std::pow(coverage[static_cast<size_t>(y) * 120 + x] / 255.0, 1.3);
            const int expected = 255 - static_cast<int>(std::lround(v * 255));
            // Black on white gives greys, so the blue byte stands for the whole pixel.
            worst = std::max(worst, std::abs(static_cast<int>(canvas.At(x, y) & 0xFF) - expected));
        }
    }
    // Two levels are allowed for rounding in the renderer's own mixing steps.
    EXPECT_LE(worst, 2);
}

TEST(FreeTypeFont, InkStaysInsideTheMeasuredRectAtEveryScale) {
    struct Case {
        const char* name;
        const char* family;
        int32_t kind, antialias;
        float scale;
    };
    // The table covers 1-bit, mixed, pure coverage and AGG drawing, since each reaches its ink box
    // in a different way.
    const Case cases[] = {
        {"mono at 1", "DejaVu Sans", 0, 0, 1.0f},       {"mixed at 1", "Liberation Sans", 4, 1, 1.0f},
        {"coverage at 1.5", "DejaVu Sans", 1, 1, 1.5f}, {"coverage at 2", "Roboto", 3, 1, 2.0f},
        {"mixed at 2", "Liberation Serif", 4, 1, 2.0f}, {"agg at 1", "DejaVu Sans", 2, 1, 1.0f},
        {"agg at 1.5", "Liberation Sans", 2, 1, 1.5f},  {"agg at 2", "Roboto", 2, 1, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UI::TestFontHost host;
        FontDescription d = Described(c.family, 13.0f, c.kind, c.antialias);
        Font font(host, d);
        ASSERT_NE(font.GetFreeTypeRenderer(), nullptr);
        Canvas canvas(300, 80, c.scale);
        // In device pixels, where the renderer works, so no rounding to logical pixels blurs the comparison.
        UI::FreeTypeFont* renderer = font.GetFreeTypeRenderer();
        // DrawDevice is called directly on the renderer here, so the scale has to be set on it
        // first.
        renderer->SetScale(c.scale);
        const Rect drawn = renderer->DrawDevice({5, 4}, "Quick Fjord", kBlack, 255, kEverywhere,
                                                canvas.target, 0, 0, Rect{});
        const Rect ink = canvas.Ink();
        EXPECT_GE(ink.left, drawn.left);
        EXPECT_LE(ink.right, drawn.right);
        EXPECT_GE(ink.top, drawn.top);
        EXPECT_LE(ink.bottom, drawn.bottom);
        // Both edges are inclusive, so the width is right minus left plus 1.
        EXPECT_EQ(drawn.right - drawn.left + 1, renderer->MeasureDevice("Quick Fjord"));
        EXPECT_GE(ink.right - ink.left, drawn.right - drawn.left - 6);  // nor is the box much wider
        // Through the font, in logical pixels: the same rectangle, rounded outwards.
        const Rect logical =
            font.DrawText({4, 3}, "Quick Fjord", kBlack, 255, kEverywhere, canvas.target, 0, 0, Rect{});
        // Rounding outwards to logical pixels can add one pixel over the measured width, hence the
        // tolerance.
        EXPECT_NEAR(logical.right - logical.left + 1, font.MeasureText("Quick Fjord", c.scale), 1);
    }
}

TEST(FreeTypeFont, MonochromeTextIsFullColourOrUntouched) {
    UI::TestFontHost host;
    FontDescription d = Described("DejaVu Sans", 12.0f, 4, 0);
    Font font(host, d);
    Canvas canvas(100, 30, 1.0f, 0xFF204060);
    font.DrawText({2, 2}, "Mono 0123", 0xFFF0E0D0, 255, kEverywhere, canvas.target, 0, 0, Rect{});
    int inked = 0;
    for (const uint32_t p : canvas.pixels) {
        // With anti-aliasing off a pixel is either the background or the text colour; a mixed
        // value would show that grey coverage got through.
        EXPECT_TRUE(p == 0xFF204060 || p == 0xFFF0E0D0) << std::hex << p;
        inked += p == 0xFFF0E0D0;
    }
    // Guards against passing on a canvas where nothing was drawn.
    EXPECT_GT(inked, 50);
}

// The composition's tables are kept between draws: a font that has drawn over other backgrounds (each its
// own gamma, more of them than it keeps) and at other alphas draws as a new font does.
TEST(FreeTypeFont, DrawsOverEachBackgroundAsANewFontDoes) {
    UI::TestFontHost host;
    FontDescription d = Described("DejaVu Sans", 12.0f, 4, 1);
    // This font lives through all the cases, so its stored tables are filled, replaced and looked
    // up again; the fresh font in the loop starts with none.
    Font used(host, d);
    struct Case {
        uint32_t background;
        uint8_t alpha;
    };
    std::vector<Case> cases;
    // Grey levels from 0 to 240 in steps of 12 are 21 backgrounds, while the font keeps 16 tables,
    // so the earliest ones are replaced.
    for (uint32_t level = 0; level <= 0xF0; level += 0x0C)  // 21 gammas, past what the font keeps
        cases.push_back({0xFF000000u | level * 0x010101u, 255});
    cases.push_back({0xFFFFFFFFu, 128});
    cases.push_back({0xFFFFFFFFu, 255});  // back to the first background after the others
    cases.push_back({0xFF000000u, 64});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.background << " alpha " << std::dec << int(c.alpha));
        Canvas once(100, 24, 1.0f, c.background);
        used.DrawText({2, 2}, "Gain 3.5 dB", 0xFF7F9FBF, c.alpha, kEverywhere, once.target, 0, 0, Rect{});
        Font fresh(host, d);
        Canvas expected(100, 24, 1.0f, c.background);
        fresh.DrawText({2, 2}, "Gain 3.5 dB", 0xFF7F9FBF, c.alpha, kEverywhere, expected.target, 0, 0, Rect{});
        EXPECT_EQ(once.pixels, expected.pixels);
        // Two blank canvases would also be equal, so the drawing must have left ink.
        EXPECT_NE(once.Ink(c.background), Rect{});
    }
}

TEST(FreeTypeFont, MeasuresGlyphBoxesAndNullText) {
    UI::TestFontHost host;
    FontDescription d = Described("DejaVu Sans", 20.0f);
    Font font(host, d);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, FileOf("DejaVu Sans").c_str(), 0, &face), 0);
    FT_Set_Char_Size(face, 0, 20 * 64, 72, 72);
    FT_Load_Glyph(face, FT_Get_Char_Index(face, 'H'), FT_LOAD_DEFAULT);
    FT_Glyph glyph;
    FT_Get_Glyph(face->glyph, &glyph);
    FT_BBox box;
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
    // A single glyph measures as wide as its ink box, not its advance.
    EXPECT_EQ(font.MeasureText("H", 1.0f), box.xMax - box.xMin);
    FT_Done_Glyph(glyph);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // A null text and an empty one are told apart: null measures 1, empty measures 0.
    EXPECT_EQ(font.MeasureText(String(), 1.0f), 1);
    EXPECT_EQ(font.MeasureText("", 1.0f), 0);
}

TEST(FreeTypeFont, BorrowsMissingGlyphsFromTheFallbackFonts) {
    UI::TestFontHost host;
    FontDescription cjk = Described("WenQuanYi Micro Hei", 16.0f);
    // Declared before the font that borrows from it and therefore destroyed after it; the host
    // holds just a pointer.
    Font fallback(host, cjk);
    FontDescription latin = Described("Roboto", 16.0f);
    Font font(host, latin);
    const int32_t alone = font.MeasureText("A", 1.0f);
    // Missing everywhere: dropped, no advance, but the glyph before it keeps its full box.
    EXPECT_EQ(font.MeasureText("A\xE4\xB8\xAD", 1.0f), alone);
    // The font has already measured this character without success, so this also shows that a
    // failed lookup is not remembered.
    host.fallbacks[1] = &fallback;
    // A CJK character at 16 px is nearly as wide as it is high, so the text must grow by more than
    // 8 pixels.
    EXPECT_GT(font.MeasureText("A\xE4\xB8\xAD", 1.0f), alone + 8);
    Canvas canvas(80, 30, 1.0f);
    font.DrawText({0, 0}, "\xE4\xB8\xAD", kBlack, 255, kEverywhere, canvas.target, 0, 0, Rect{});
    // Drawn alone, the character can get its ink only from the fallback face.
    EXPECT_GT(canvas.Ink().right - canvas.Ink().left, 8);
}

TEST(FreeTypeFont, UnderlineSitsBelowTheBaseline) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        UI::TestFontHost host;
        FontDescription d = Described("DejaVu Sans", 12.0f, 1);
        // The text "ace" has no descenders, so below the baseline the underline is the only ink.
        d.underline = true;
        Font font(host, d);
        Canvas canvas(100, 60, scale);
        UI::FreeTypeFont* renderer = font.GetFreeTypeRenderer();
        renderer->SetScale(scale);
        const Rect drawn =
            renderer->DrawDevice({2, 2}, "ace", kBlack, 255, kEverywhere, canvas.target, 0, 0, Rect{});
        const auto metrics = renderer->GetMetrics();
        // The line lies one row below the baseline row, or on it when the scaled descent is less
        // than a pixel.
        const int32_t row = drawn.top + static_cast<int32_t>(std::floor(scale * metrics.ascent)) +
                            std::min(1, static_cast<int32_t>(metrics.descent * scale));
        // The line runs the text's width from the pen's start, so the first glyph's left bearing shifts it.
        int32_t black = 0;
        // Two columns are searched on either side because the line may be shifted against the text
        // rectangle.
        for (int32_t x = drawn.left - 2; x <= drawn.right + 2; ++x)
            black += canvas.At(x, row) == kBlack;
        const int32_t width = drawn.right - drawn.left + 1;
        EXPECT_GE(black, width - 2);
        EXPECT_LE(black, width);
        // The row below must be free in the middle: the underline is one device pixel thick at
        // both scales.
        EXPECT_NE(canvas.At((drawn.left + drawn.right) / 2, row + 1), kBlack);
    }
}

TEST(FreeTypeFont, GlyphMapsPerScaleAndTheContrastRules) {
    UI::TestFontHost host;
    FontDescription d = Described("DejaVu Sans", 12.0f, 4);
    Font font(host, d);
    UI::FreeTypeFont* renderer = font.GetFreeTypeRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(font.MeasureText("abc", 1.0f) > 0, true);
    // Glyphs are cached in one map per scale, so a new scale adds a map and going back to an
    // earlier one reuses its map.
    EXPECT_EQ(renderer->GetGlyphMapCount(), 1u);
    EXPECT_GT(font.MeasureText("abc", 2.0f), 0);
    EXPECT_EQ(renderer->GetGlyphMapCount(), 2u);
    EXPECT_GT(font.MeasureText("abc", 1.0f), 0);
    EXPECT_EQ(renderer->GetGlyphMapCount(), 2u);

    EXPECT_FLOAT_EQ(renderer->GammaForContrast(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(renderer->GammaForContrast(255.0f), 0.7f);
    // Text darker than its background gets a gamma above 1: 1 + 127.5 × 0.3 / 255 = 1.15.
    EXPECT_FLOAT_EQ(renderer->GammaForContrast(-127.5f), 1.15f);
    struct Case {
        float scale;
        float factor;
    };
    // 12 px at these scales: 10.8 → 0.6, 11.4 → 0.65, 12 → 0.7, 15 → 0.85 ... 18 → 0.9.
    for (const Case c :
         {Case{0.9f, 0.6f}, Case{0.95f, 0.65f}, Case{1.0f, 0.7f}, Case{1.25f, 0.85f}, Case{1.5f, 0.9f}}) {
        // The factor follows the scaled size, not the nominal one, so the same font is tried at
        // several scales.
        renderer->SetScale(c.scale);
        EXPECT_FLOAT_EQ(renderer->ContrastFactor(), c.factor) << c.scale;
    }
}

TEST(FreeTypeFont, ResolvesTheFallbackFamilyAndFallsBackToTheSystemRenderer) {
    UI::TestFontHost host;
    FontDescription d = Described("No Such Family", 12.0f);
    d.fallbackFaceName = "DejaVu Sans";
    // The plain renderer keeps just the size of the weight, so -0.5 comes back as 0.5 below; the
    // AGG renderer keeps the sign, as its contour test shows.
    d.weight = -0.5f;
    Font font(host, d);
    ASSERT_NE(font.GetFreeTypeRenderer(), nullptr);
    EXPECT_EQ(d.fontFile, FilePath(FileOf("DejaVu Sans")));  // written back to the caller
    EXPECT_FLOAT_EQ(font.GetFreeTypeRenderer()->GetDescription().weight, 0.5f);

    // Holds one file that is not a font; missing.ttf is never created in it. Naming either file
    // makes the FreeType renderer fail, which brings in the system renderer.
    ScratchFolder folder;
    folder.Put("broken.ttf", "no font");
    struct Case {
        const char* name;
        const char* family;
        const char* file;
        float size;
        bool hasFace;
        float sizeAfter;
    };
    // The last two cases give sizes that cannot be used, negative and not a number, and expect the
    // description to come back with 12.
    const Case cases[] = {
        {"a broken file: the installed family", "DejaVu Sans", "broken.ttf", 12.0f, true, 12.0f},
        {"a missing family: no font at all", "No Such Family", nullptr, 12.0f, false, 12.0f},
        {"a refused size: 12 regular", "Liberation Sans", "missing.ttf", -3.0f, true, 12.0f},
        {"a size that is no number", "Liberation Sans", "missing.ttf", std::nanf(""), true, 12.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontDescription s = Described(c.family, c.size);
        if (c.file != nullptr) s.fontFile = folder.PathOf(c.file);
        Font system(host, s);
        EXPECT_EQ(system.GetFreeTypeRenderer(), nullptr);
        ASSERT_NE(system.GetRenderer(), nullptr);
        EXPECT_TRUE(system.GetRenderer()->IsSystemRenderer());
        // The system renderer exists even when no family matches, but then reports itself invalid.
        EXPECT_EQ(system.GetRenderer()->IsValid(), c.hasFace);
        EXPECT_FLOAT_EQ(system.GetDescription().size, c.sizeAfter);
        EXPECT_EQ(system.MeasureText("", 1.0f), 0);
        Canvas canvas(100, 30, 1.0f);
        const Rect drawn =
            system.DrawText({2, 2}, "Text", kBlack, 255, kEverywhere, canvas.target, 0, 0, Rect{});
        if (c.hasFace) {
            EXPECT_GT(system.MeasureText("Text", 1.0f), 10);
            EXPECT_NE(canvas.Ink(), Rect{});
            EXPECT_NE(drawn, Rect{});
        } else {
            // Without a face the font still answers with fixed values: a width of 10 at scale 2,
            // an empty rectangle, no ink and a line height of 1. An empty text still measures 0.
            EXPECT_EQ(system.MeasureText("Text", 2.0f), 10);
            EXPECT_EQ(drawn, Rect{});
            EXPECT_EQ(canvas.Ink(), Rect{});
            EXPECT_EQ(system.GetLineHeight(), 1);
        }
    }
}

TEST(FreeTypeFont, SystemRendererCanBeForced) {
    Util::ConfigFile settings(String("SOFTWARE/Velnora"));
    // Written to the scratch registry the environment set up, so no real setting is touched.
    ASSERT_TRUE(settings.SetBool("ForceSystemFontRenderer", true));
    UI::TestFontHost host;
    FontDescription d = Described("DejaVu Sans", 12.0f);
    Font font(host, d);
    // The renderer is chosen when the font is made, so the setting can go at once and does not
    // reach the tests that follow.
    settings.DeleteValue("ForceSystemFontRenderer");
    EXPECT_EQ(font.GetFreeTypeRenderer(), nullptr);
    EXPECT_TRUE(font.GetRenderer()->IsValid());
}

TEST(FreeTypeFont, PreRenderedTextIsDrawnOncePerKey) {
    UI::TestFontHost host;
    FontDescription d = Described("DejaVu Sans", 12.0f);
    Font font(host, d);
    // The window serves just as a key here. The pointer refers to no real window and must not be
    // dereferenced.
    const auto* window = reinterpret_cast<const UI::Window*>(&host);
    host.preRendered.AddWindow(window);
    host.preRenderWindow = window;
    Canvas direct(80, 20, 1.0f);
    // With no window set the text is drawn straight into the target, which gives the direct
    // picture.
    host.preRenderWindow = nullptr;
    font.DrawText({1, 1}, "Gain", kBlack, 255, kEverywhere, direct.target, 0, 0, Rect{});
    host.preRenderWindow = window;

    Canvas canvas(80, 20, 1.0f);
    // A pre-rendered draw returns the empty rectangle although it leaves ink, so callers cannot
    // take the text's extent from it.
    EXPECT_EQ(font.DrawText({1, 1}, "Gain", kBlack, 255, kEverywhere, canvas.target, 0, 0, Rect{}), Rect{});
    EXPECT_EQ(font.DrawText({1, 1}, "Gain", kBlack, 255, kEverywhere, canvas.target, 0, 0, Rect{}), Rect{});
    // Two equal draws share one bitmap.
    EXPECT_EQ(host.preRendered.GetBitmapCount(), 1u);
    EXPECT_NE(canvas.Ink(), Rect{});
    EXPECT_NE(direct.Ink(), Rect{});
    font.DrawText({1, 1}, "Gain", 0xFF0000FF, 255, kEverywhere, canvas.target, 0, 0, Rect{});
    Canvas doubled(80, 20, 2.0f);
    font.DrawText({1, 1}, "Gain", kBlack, 255, kEverywhere, doubled.target, 0, 0, Rect{});
    EXPECT_EQ(host.preRendered.GetBitmapCount(), 3u);  // another colour, another scale
    // Removing a window drops its bitmaps; the host still names the window, so the next draw
    // checks the unregistered case.
    host.preRendered.RemoveWindow(window);
    EXPECT_EQ(host.preRendered.GetBitmapCount(), 0u);
    // A window the host has not registered keeps nothing.
    font.DrawText({1, 1}, "Gain", kBlack, 255, kEverywhere, canvas.target, 0, 0, Rect{});
    EXPECT_EQ(host.preRendered.GetBitmapCount(), 0u);
}

TEST(FreeTypeFontAGG, StyleValuesShapeTheOutlines) {
    struct Case {
        const char* name;
        float weight;
        bool fromFallback;
        double contour;
    };
    // At 12 px, weight 0.5 gives 0.5 × 12 / 15 × 0.5 = 0.2. A weight of 0.005 lies below the 0.01
    // limit, and a borrowed glyph uses the weight's absolute value.
    const Case cases[] = {
        {"a trace of weight draws plain outlines", 0.005f, false, 0.0},
        {"half weight at 12 px", 0.5f, false, 0.2},
        {"thinner", -0.5f, false, -0.2},
        {"a borrowed glyph is always emboldened", -0.5f, true, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UI::TestFontHost host;
        FontDescription d = Described("DejaVu Sans", 12.0f, 2);
        d.weight = c.weight;
        Font font(host, d);
        // Null unless renderer kind 2 really produced the AGG renderer.
        auto* agg = dynamic_cast<UI::FreeTypeFontAGG*>(font.GetFreeTypeRenderer());
        ASSERT_NE(agg, nullptr);
        EXPECT_NEAR(agg->ContourWidth(c.fromFallback), c.contour, 1e-6);
    }

    UI::TestFontHost host;
    FontDescription plain = Described("DejaVu Sans", 12.0f, 2);
    Font regular(host, plain);
    FontDescription heavy = plain;
    heavy.weight = 1.0f;
    Font bold(host, heavy);
    FontDescription spaced = plain;
    spaced.letterSpacing = 1.0f;  // one pixel more after each glyph but the last
    Font wide(host, spaced);
    const int32_t width = regular.MeasureText("llll", 1.0f);
    // The extra space is whole pixels, so rounding up cannot change the difference and the
    // comparison can be exact: three gaps, 3 px.
    EXPECT_EQ(wide.MeasureText("llll", 1.0f), width + 3);
    // Heavier outlines cover more pixels.
    const auto inked = [](Font& font) {
        Canvas canvas(80, 20, 1.0f);
        font.DrawText({2, 2}, "Heavy", kBlack, 255, kEverywhere, canvas.target, 0, 0, Rect{});
        // Adds up the darkness of the pixels, so partly covered edge pixels count in proportion.
        uint64_t sum = 0;
        for (const uint32_t p : canvas.pixels)
            sum += 255 - (p & 0xFF);
        return sum;
    };
    // The heavy text must carry at least a tenth more ink, so that rounding differences alone
    // cannot satisfy the test.
    EXPECT_GT(inked(bold), inked(regular) * 11 / 10);
    // Gamma: corrected less for heavy and large text, 1 for equal levels.
    auto* agg = dynamic_cast<UI::FreeTypeFontAGG*>(regular.GetFreeTypeRenderer());
    agg->SetScale(1.0f);
    EXPECT_FLOAT_EQ(agg->GammaForContrast(0.0f), 1.0f);
    // At 12 px and weight 0, b is 1.2, so the correction of 0.3 is divided by 1.44 and the gamma
    // is about 1.21.
    EXPECT_FLOAT_EQ(agg->GammaForContrast(-255.0f), 1.0f + 0.3f / (1.2f * 1.2f));
}

TEST(FreeTypeFontAGG, LineFeedReturnsToTheStartOneAndAQuarterLinesUp) {
    UI::TestFontHost host;
    FontDescription d = Described("DejaVu Sans", 12.0f, 2);
    Font font(host, d);
    Canvas one(60, 60, 1.0f);
    Canvas two(60, 60, 1.0f);
    // The anchor at row 30 leaves room above for the second line, which is drawn further up.
    font.DrawText({5, 30}, "A", kBlack, 255, kEverywhere, one.target, 0, 0, Rect{});
    font.DrawText({5, 30}, "A\nA", kBlack, 255, kEverywhere, two.target, 0, 0, Rect{});
    EXPECT_EQ(two.Ink().left, one.Ink().left);
    // 1.25 × 12 px = 15 rows up; one row is allowed for rounding the baseline.
    EXPECT_NEAR(two.Ink().top, one.Ink().top - 15, 1);
    EXPECT_EQ(two.Ink().bottom, one.Ink().bottom);
}

void WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
    // The assertions leave just this helper when they fail, so the calling test runs on and is
    // still marked as failed.
    const auto png = Platform::Png::WriteArgb(pixels, uint32_t(width), uint32_t(height), false);
    ASSERT_TRUE(png) << path;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(png->data(), 1, png->size(), file);
    std::fclose(file);
}

// A sheet for a person to look at: each renderer at scales 1, 1.5 and 2, dark on light and light on dark,
// and a line that borrows CJK glyphs from a fallback font. Each cell must show ink inside its rectangle.
TEST(TextSheet, EveryRendererAtEveryScale) {
    struct Row {
        const char* name;
        const char* family;
        int32_t kind, antialias, useSystem;
        const char* text;
    };
    const Row rows[] = {
        {"mono", "Tahoma", 0, 0, 0, "Mono 0: Gain -3.5 dB"},
        {"coverage", "Arial", 1, 1, 0, "Coverage 1: Gain -3.5 dB"},
        {"mixed", "Liberation Serif", 4, 1, 0, "Mixed 4: Gain -3.5 dB"},
        {"agg", "Roboto", 2, 1, 0, "AGG 2: Gain -3.5 dB"},
        {"system", "DejaVu Sans", 1, 1, 1, "System: Gain -3.5 dB"},
        {"cjk fallback", "Roboto", 1, 1, 0, "CJK \xE4\xB8\xAD\xE6\x96\x87 \xED\x95\x9C\xEA\xB8\x80 mix"},
        {"agg cjk fallback", "Roboto", 2, 1, 0, "AGG \xE4\xB8\xAD\xE6\x96\x87 \xED\x95\x9C\xEA\xB8\x80 mix"},
    };
    const float scales[] = {1.0f, 1.5f, 2.0f};
    constexpr int kCellWidth = 200;
    constexpr int kCellHeight = 24;
    int sheetWidth = 0;
    // Each scale has a light and a dark cell: 2 × (200 + 300 + 400) = 1800 pixels.
    for (const float scale : scales)
        sheetWidth += 2 * static_cast<int>(kCellWidth * scale);
    // Every row is as high as a cell at scale 2, so seven rows take 7 × 48 = 336 pixels. Smaller
    // cells leave the grey filling visible below them.
    const int sheetHeight = static_cast<int>(std::size(rows)) * static_cast<int>(kCellHeight * 2.0f);
    std::vector<uint32_t> sheet(static_cast<size_t>(sheetWidth) * sheetHeight, 0xFF808080);

    UI::TestFontHost host;
    FontDescription cjk = Described("WenQuanYi Micro Hei", 14.0f);
    Font fallback(host, cjk);
    host.fallbacks[1] = &fallback;
    int top = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FontDescription d = Described(row.family, 14.0f, row.kind, row.antialias);
        d.useSystemRenderer = row.useSystem;
        // Kerning is on here, unlike in the other tests, because the sheet is meant to show text
        // as it normally looks.
        d.kerning = true;
        Font font(host, d);
        int left = 0;
        for (const float scale : scales) {
            for (const bool dark : {false, true}) {
                const int w = static_cast<int>(kCellWidth * scale);
                const int h = static_cast<int>(kCellHeight * scale);
                const uint32_t background = dark ? 0xFF202830 : 0xFFF4F0E8;
                Canvas cell(w, h, scale, background);
                const Rect drawn = font.DrawText({4, 4}, row.text, dark ? 0xFFE8F0FF : 0xFF101010, 255,
                                                 kEverywhere, cell.target, 0, 0, Rect{});
                const Rect ink = cell.Ink(background);
                EXPECT_NE(ink, Rect{});
                // The returned rectangle is in logical pixels and is scaled back to compare it
                // with the ink; one pixel is allowed for rounding.
                const Rect device = drawn.Scale(scale);
                EXPECT_GE(ink.left, device.left - 1);
                EXPECT_LE(ink.right, device.right + 1);
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x)
                        sheet[static_cast<size_t>(top + y) * sheetWidth + left + x] = cell.At(x, y);
                }
                left += w;
            }
        }
        top += static_cast<int>(kCellHeight * 2.0f);
    }
    // The output path is a macro that the build has to define.
    WritePng(VN_TEXT_SHEET_PATH, sheet, sheetWidth, sheetHeight);
}

// Through a real drawing context: the font draws into the context's own buffer at its scale and clip.
TEST(FreeTypeFont, DrawsThroughAMemoryDrawingContext) {
    UI::TestFontHost host;
    FontDescription d = Described("DejaVu Sans", 12.0f);
    Font font(host, d);
    UI::OffscreenMemoryDrawContext context(String("text"));
    // 60 × 20 logical pixels at scale 2 make a bitmap of 120 × 40.
    context.SetSize({60, 20}, 2.0f);
    const auto bitmap = context.GetBitmap();
    ASSERT_TRUE(bitmap);
    // The fill covers stride times height, because a row may be longer than the visible width.
    std::fill(bitmap->Bits(), bitmap->Bits() + bitmap->Stride() * bitmap->GetSize().height, kWhite);
    // The clip is inclusive and in logical pixels: columns 0 to 29 become device columns 0 to 59.
    context.SetClipRect({0, 29, 0, 19});
    context.DrawText(font, {2, 2}, "Clipped text", kBlack, 255);
    Rect ink{1000, -1, 1000, -1};
    for (int32_t y = 0; y < bitmap->GetSize().height; ++y) {
        for (int32_t x = 0; x < bitmap->GetSize().width; ++x) {
            if (bitmap->Bits()[y * bitmap->Stride() + x] == kWhite) continue;
            ink = {std::min(ink.left, x), std::max(ink.right, x), std::min(ink.top, y),
                   std::max(ink.bottom, y)};
        }
    }
    EXPECT_EQ(bitmap->GetSize(), (UI::Size{120, 40}));
    EXPECT_GE(ink.left, 4);  // the anchor at device (4, 4)
    EXPECT_GE(ink.top, 4);
    EXPECT_LE(ink.right, 59);  // the clip, 30 logical pixels wide
    // The text is longer than the clip, so ink close to the edge shows that it was cut there and
    // did not end earlier.
    EXPECT_GE(ink.right, 50);
}

// Texts that are not UTF-8, or stop inside a sequence, are drawn and measured as far as they go and never
// read past their end (the sanitizers watch), whichever renderer draws them.
TEST(FreeTypeFont, MalformedTextIsNeverReadPastItsEnd) {
    // Sequences cut off after two, one and three bytes, bytes that cannot occur in UTF-8, and
    // continuation bytes without a start.
    const char* const texts[] = {"\xE2\x82", "ab\xC3", "\xFF\xFE\xFD", "\x80\x80x", "a\xF0\x9F\x98"};
    for (const int32_t kind : {0, 1, 2}) {
        for (const int32_t system : {0, 1}) {
            // The trace number holds both values: 21 is renderer kind 2 with the system renderer
            // requested.
            SCOPED_TRACE(kind * 10 + system);
            UI::TestFontHost host;
            FontDescription d = Described("DejaVu Sans", 12.0f, kind);
            d.useSystemRenderer = system;
            Font font(host, d);
            for (const char* text : texts) {
                Canvas canvas(80, 20, 1.5f);
                EXPECT_GE(font.MeasureText(text, 1.5f), 0);
                // Alignment is switched on with a real box, so the path that measures the text
                // before placing it meets the malformed input too.
                font.DrawText({1, 1}, text, kBlack, 255, kEverywhere, canvas.target, 1, 1, {0, 50, 0, 12});
                // Shortening to 5 pixels leaves room for hardly any text, yet the result must not
                // be a null string.
                EXPECT_EQ(Font::ElideText(font, text, 5, 1).IsNull(), false);
            }
        }
    }
}

// The installed faces as the system's list names them, and the Windows names that stand in for families.
TEST(SystemFontNames, InstalledFacesAndWindowsNames) {
    struct Case {
        const char* face;
        bool bold, italic;
        const char* fileName;  // null: none
    };
    // Arial, Tahoma and New Gulim are answered with files of other families, and bold and italic
    // must carry over to the substitute.
    const Case cases[] = {
        {"DejaVu Sans", false, false, "DejaVuSans.ttf"},  // its regular style is called Book
        {"DejaVu Sans", true, false, "DejaVuSans-Bold.ttf"},
        {"Liberation Serif", false, true, "LiberationSerif-Italic.ttf"},
        {"Arial", false, false, "LiberationSans-Regular.ttf"},
        {"Arial", true, true, "LiberationSans-BoldItalic.ttf"},
        {"Tahoma", false, false, "DejaVuSans.ttf"},
        {"New Gulim", false, false, "wqy-microhei.ttc"},
        {"No Such Family", false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const FilePath found = UI::FindSystemFontFile(c.face, c.bold, c.italic);
        if (c.fileName == nullptr) {
            EXPECT_TRUE(found.IsNull());
        } else {
            // Just the file name is compared, since the font folder differs between machines.
            EXPECT_EQ(FilePath::GetFileName(found), c.fileName);
        }
    }
}

}  // namespace
