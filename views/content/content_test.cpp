// Content views on the scripted window system: natural sizes through the layout, pixels drawn at scales 1
// and 2 against references built from the stated rectangles or drawn by the context itself at the stated
// positions; typefaces from the tests' own font list.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/flexlayout/flex_node.h"
#include "platform/fonts/test_fonts_test_support.h"
#include "platform/raster2d/font.h"
#include "ui/core/window/window_test_support.h"
#include "views/content/image_view.h"
#include "views/content/label.h"
#include "views/core/flex.h"
#include "views/draw/draw_context.h"
#include "views/draw/draw_context_test_support.h"
#include "views/draw/typeface_resolution.h"

namespace Plexa {
namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

using Testing::Surface;

Raster2D::Image Solid(int32_t w, int32_t h, uint32_t colour) {
    return *Raster2D::Image::FromPixels(w, h, std::vector<Raster2D::PMColor>(static_cast<size_t>(w * h), colour));
}

// A red base and a blue twin, so the pixels tell which variant was drawn.
Image Twins(int32_t w, int32_t h) {
    // The second variant has twice the pixels each way, so both stand for the same w x h size and
    // the display scale picks between them.
    return *Image::FromVariants({{1.0f, Solid(w, h, kRed)}, {2.0f, Solid(2 * w, 2 * h, kBlue)}});
}

// Puts an image view under a 100 x 100 root in a test frame, so its size comes from the layout
// pass and not from the test.
struct ImageViewLayout : ::testing::Test {
    UI::Testing::FrameFixture ui;
    std::shared_ptr<View> root = View::Make<View>(RectF{{0, 0}, {100, 100}});
    std::shared_ptr<Primitive::ImageView> view = View::Make<Primitive::ImageView>();

    ImageViewLayout() {
        root->GetBackingWindow().SetParent(nullptr, ui.frame.get());
        ui.frame->SetRootWindow(&root->GetBackingWindow());
        // The default alignment would stretch the view across the root and hide its natural size.
        root->GetFlex().SetAlignItems(FlexAlignment::FlexStart);
        root->AddChild(view);
    }
    // Invalidates the whole frame first, so the paint has work to do even when nothing changed.
    // Painting also brings the layout up to date, so new sizes can be read only after it.
    void Paint() {
        ui.frame->Invalidate(nullptr, ui.frame->GetFrameRect(), true);
        ui.frame->Paint(true);
    }
};

TEST_F(ImageViewLayout, TakesTheImageSizeWhateverIsOffered) {
    Paint();
    EXPECT_EQ(view->GetFrame().size, (Geometry::SizeType<float>{0, 0}));
    EXPECT_EQ(view->MeasureIntrinsicSize(50, YGMeasureModeExactly, 7, YGMeasureModeAtMost),
              (Geometry::SizeType<float>{0, 0}));
    ui.Settle();

    view->SetImage(Twins(4, 3));
    // A new image must mark the root as well as the view's own node, or the next paint would skip
    // the layout and keep the old size.
    EXPECT_TRUE(view->GetNode().IsDirty());
    EXPECT_TRUE(root->IsLayoutDirty());
    Paint();
    EXPECT_EQ(view->GetFrame().size, (Geometry::SizeType<float>{4, 3}));
    // Even an exact offer of 1 x 1 leaves 4 x 3: the size is neither clipped nor scaled to fit.
    EXPECT_EQ(view->MeasureIntrinsicSize(1, YGMeasureModeExactly, 1, YGMeasureModeExactly),
              (Geometry::SizeType<float>{4, 3}));

    view->SetImage(std::nullopt);
    Paint();
    EXPECT_EQ(view->GetFrame().size, (Geometry::SizeType<float>{0, 0}));
}

TEST(ImageViewDrawing, CentresTheVariantOfTheDisplayScale) {
    struct Case {
        const char* name;
        const char* png;
        float scale;
        std::optional<Image> image;
        bool ninePatch;
        int32_t l, t, r, b;  // device pixels
        uint32_t colour;
    };
    // The expected rectangle is the view's rectangle times the scale: (10 - 4) / 2 = 3 and (6 - 2)
    // / 2 = 2, so (3, 2) to (7, 4) at 1 becomes (6, 4) to (14, 8) at 2. The colour tells which
    // variant was used; the nine-patch covers all 10 x 6, and without an image the rectangle is
    // empty.
    const Case cases[] = {
        // 4 x 2 in a 10 x 6 view: at (3, 2).
        {"base at 1", "base_x1", 1, Twins(4, 2), false, 3, 2, 7, 4, kRed},
        {"twin at 2", "twin_x2", 2, Twins(4, 2), false, 6, 4, 14, 8, kBlue},
        {"only the base at 2: resampled", "resampled_x2", 2, Image::FromVariants({{1.0f, Solid(4, 2, kRed)}}), false, 6, 4, 14, 8,
         kRed},
        {"nine-patch fills the bounds", "nine_patch_x1", 1, Twins(4, 2), true, 0, 0, 10, 6, kRed},
        {"no image", "none_x1", 1, std::nullopt, false, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(10, 6, c.scale);
        auto view = View::Make<Primitive::ImageView>(RectF{{0, 0}, {10, 6}});
        std::optional<Image> image = c.image;
        if (image && c.ninePatch) image->ninePatch = Image::Insets{1, 1, 1, 1};
        view->SetImage(image);
        Tamsel::DrawContext dc(s.classic);
        view->Draw(RectF{{0, 0}, {10, 6}}, dc);
        // Holds without an image too, because Draw sets the flag before it looks for one.
        EXPECT_TRUE(dc.antiAlias);
        s.Png(std::string("views_content_image_view_") + c.png);
        s.ExpectOnly(c.l, c.t, c.r, c.b, c.colour);
    }
}

// ---- typefaces and labels ----------------------------------------------------------------------------------

struct Fonts : ::testing::Test {
    // Runs once before a suite's first test, and LabelInTree inherits it. The expected names
    // depend on this list: asking for Arial yields a face whose family is Liberation Sans.
    static void SetUpTestSuite() { Platform::Fonts::UseTestFontList(); }
};

using Primitive::Label;
// Must be the character TruncateText puts in by default, as the tests never pass one of their own.
constexpr const char* kEllipsis = "\xE2\x80\xA6";

// Liberation Mono: every glyph, the ellipsis too, advances 1229/2048 em, 6.001 at 10 points; 25 holds
// four of them.
Raster2D::Paint MonoPaint() {
    Raster2D::Paint paint;
    paint.textSize = 10;
    paint.typeface = ResolveTypeface(Typeface(FontType::Monospace, 10));
    return paint;
}

TEST_F(Fonts, FamiliesResolveInOrderAndFallBackToPlainArial) {
    // Held for the whole test, so the face stays alive and the fallback can be compared with it by
    // pointer.
    const auto arial = MakeTypeface("Arial", false, false);
    ASSERT_NE(arial, nullptr);
    struct Case {
        const char* name;
        Typeface typeface;
        const char* family;
        // True demands the very face made above; false only skips that check and does not demand a
        // different one.
        bool plainArial;
    };
    // Sans-serif and the last fallback share a family name, so the name alone cannot show that
    // bold and italic were dropped; the pointer check does.
    const Case cases[] = {
        {"default is sans-serif", Typeface(), "Liberation Sans", true},
        {"serif", Typeface(FontType::Serif, 12), "Liberation Serif", false},
        {"monospace bold", Typeface(FontType::Monospace, 12, FontWeight::Bold), "Liberation Mono", false},
        {"unknown kind counts as sans-serif", Typeface(static_cast<FontType>(9), 12), "Liberation Sans", false},
        {"a missing name is skipped",
         Typeface(std::vector<FontFamily>{FontName{"No Such Face"}, FontName{"DejaVu Sans"}}, 12), "DejaVu Sans",
         false},
        // Arial regular, whatever the flags asked for.
        {"only a missing font file", Typeface(FontResource{"UI/missing.ttf"}, 12, FontWeight::Bold, FontStyle::Italic),
         "Liberation Sans", true},
        {"no families", Typeface(std::vector<FontFamily>{}, 12, FontWeight::Bold), "Liberation Sans", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto face = ResolveTypeface(c.typeface);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->FamilyName(), c.family);
        if (c.plainArial) {
            EXPECT_EQ(face, arial) << "not Arial normal and upright";
        }
        EXPECT_EQ(ResolveTypeface(c.typeface), face) << "made twice while held";
    }
}

TEST_F(Fonts, CachesHoldFacesWeakly) {
    // The returned pointer dies at the end of this statement, leaving the cache as the only thing
    // that could keep the face alive.
    std::weak_ptr<const Raster2D::Typeface> weak = MakeTypeface("DejaVu Serif", true, true);
    EXPECT_TRUE(weak.expired()) << "the cache kept a face nothing holds";
    const auto held = MakeTypeface("DejaVu Serif", true, true);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(MakeTypeface("DejaVu Serif", true, true), held);
    EXPECT_NE(MakeTypeface("DejaVu Serif", false, true), held);
    EXPECT_EQ(MakeTypeface("No Such Face", false, false), nullptr);
    EXPECT_EQ(LoadTypefaceFile("UI/missing.ttf"), nullptr);
}

TEST_F(Fonts, TruncationKeepsWholeCharactersThatFit) {
    struct Case {
        const char* name;
        const char* text;
        float width;
        TextTruncationMode mode;
        std::string expected;
    };
    const std::string e = kEllipsis;
    // At 6.001 a glyph, 25 takes four glyphs (24.004) and 37 takes six (36.006), the ellipsis
    // included. The centre mode at 37 adds a, h, b, g, c and stops at f, which gives abc,
    // ellipsis, gh. 5.9 is below the ellipsis alone, so nothing remains, while 6.5 holds just the
    // ellipsis. In the two-byte rows 19 holds three glyphs (18.003), whatever their length in
    // bytes.
    const Case cases[] = {
        {"end", "abcdefgh", 25, TextTruncationMode::EllipsizeEnd, "abc" + e},
        {"beginning", "abcdefgh", 25, TextTruncationMode::EllipsizeBeginning, e + "fgh"},
        {"centre: head first, alternately", "abcdefgh", 25, TextTruncationMode::EllipsizeCenter, "ab" + e + "h"},
        {"centre with room for five", "abcdefgh", 37, TextTruncationMode::EllipsizeCenter, "abc" + e + "gh"},
        {"fits: unchanged", "abcd", 25, TextTruncationMode::EllipsizeEnd, "abcd"},
        {"narrower than the ellipsis", "abcdefgh", 5.9f, TextTruncationMode::EllipsizeCenter, ""},
        {"the ellipsis alone", "abcdefgh", 6.5f, TextTruncationMode::EllipsizeBeginning, e},
        {"two-byte letters, end", "\u00e9\u00e9\u00e9\u00e9\u00e9", 25, TextTruncationMode::EllipsizeEnd,
         "\u00e9\u00e9\u00e9" + e},
        {"two-byte letters, beginning", "ab\u00e9\u00e9\u00e9\u00e9", 19, TextTruncationMode::EllipsizeBeginning,
         e + "\u00e9\u00e9"},
        {"empty text", "", 0, TextTruncationMode::EllipsizeEnd, ""},
    };
    const Raster2D::Paint paint = MonoPaint();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Label::TruncateText(c.text, c.width, paint, c.mode), c.expected);
    }
}

TEST_F(Fonts, TruncationNeverSplitsACharacterAtAnyWidth) {
    // Proportional letters, so that a split byte (drawn as U+FFFD) and its letter differ in width.
    Raster2D::Paint paint;
    paint.textSize = 12;
    paint.typeface = ResolveTypeface(Typeface());
    // Mixes one-, two- and three-byte characters, so cuts from either end meet boundaries of each
    // length.
    const std::string text = "W\u00e9i\u4e2d\u00e7m\u00e8lli\u00ef";
    const Raster2D::Font font(paint.typeface, paint.textSize);
    for (const auto mode : {TextTruncationMode::EllipsizeBeginning, TextTruncationMode::EllipsizeCenter,
                            TextTruncationMode::EllipsizeEnd}) {
        // Runs from no room at all to a little more than the whole text, and so passes through the
        // empty result, the cuts and the uncut text.
        for (float width = 0; width < font.Measure(text).advance + 2; width += 0.5f) {
            const std::string cut = Label::TruncateText(text, width, paint, mode);
            // The loop has no step of its own: NextCodePoint moves i past the character it reads.
            for (size_t i = 0; i < cut.size();)
                ASSERT_NE(Raster2D::NextCodePoint(cut, i), U'\uFFFD') << cut << " at " << width;
            EXPECT_LE(font.Measure(cut).advance, width);
        }
    }
}

TEST_F(Fonts, BaselineCentresTheModesBlock) {
    auto label = View::Make<Label>(RectF{{0, 0}, {50, 30}});
    const Raster2D::Font font(ResolveTypeface(Typeface()), 12);
    const Raster2D::Rect box = font.Bounds();
    const Raster2D::FontMetrics m = font.Metrics();
    struct Case {
        int32_t mode;
        float expected;
    };
    // The metrics above the baseline are negative, hence the minus signs where the label takes
    // absolute values. Mode 7 stands for the values other than 0 and 1: no block is centred, so
    // the baseline is half of 30.
    const Case cases[] = {
        {0, (30 - box.Height()) * 0.5f - m.top},
        {1, (30 + m.ascent) * 0.5f - m.ascent},
        {7, 15},
    };
    for (const Case& c : cases) {
        label->SetBaselineMode(c.mode);
        EXPECT_FLOAT_EQ(label->ContentBaseline(50, 30), c.expected) << c.mode;
    }
}

// Gives each test a label outside the tree; a test adds it to the root when the layout is to size
// it.
struct LabelInTree : Fonts {
    UI::Testing::FrameFixture ui;
    std::shared_ptr<View> root = View::Make<View>(RectF{{0, 0}, {200, 60}});
    std::shared_ptr<Label> label = View::Make<Label>(RectF{{0, 0}, {10, 10}});

    LabelInTree() {
        root->GetBackingWindow().SetParent(nullptr, ui.frame.get());
        ui.frame->SetRootWindow(&root->GetBackingWindow());
        root->GetFlex().SetAlignItems(FlexAlignment::FlexStart);
    }
    void Paint() {
        ui.frame->Invalidate(nullptr, ui.frame->GetFrameRect(), true);
        ui.frame->Paint(true);
    }
};

TEST_F(LabelInTree, MeasuresTheWholeTextWhateverIsOffered) {
    label->SetText("OK");
    // Truncation must not shrink the measured size; it acts only when drawing.
    label->SetTruncation(TextTruncationMode::EllipsizeEnd);
    const Raster2D::Font font(ResolveTypeface(Typeface()), 12);
    const Geometry::SizeType<float> natural{std::ceil(font.Measure("OK").advance), std::ceil(font.Bounds().Height())};
    EXPECT_EQ(label->MeasureIntrinsicSize(3, YGMeasureModeExactly, 2, YGMeasureModeAtMost), natural);

    root->AddChild(label);
    Paint();
    EXPECT_EQ(label->GetFrame().size, natural);

    label->SetText("OK OK");
    EXPECT_TRUE(label->GetNode().IsDirty());
    Paint();
    EXPECT_EQ(label->GetFrame().size.width, std::ceil(font.Measure("OK OK").advance));
}

TEST_F(LabelInTree, ANewFontResizesAnOrphanAndRemeasuresAChild) {
    label->SetText("Hi");
    const Typeface big(FontType::Serif, 30);
    const Raster2D::Font font(ResolveTypeface(big), 30);
    const Geometry::SizeType<float> natural{std::ceil(font.Measure("Hi").advance), std::ceil(font.Bounds().Height())};

    // With no parent there is no layout to wait for: the frame takes the natural size at once and
    // keeps its origin.
    label->SetFont(big);
    EXPECT_EQ(label->GetFrame(), (RectF{{0, 0}, natural}));

    auto child = View::Make<Label>(RectF{{0, 0}, {10, 10}});
    child->SetText("Hi");
    root->AddChild(child);
    Paint();
    ui.Settle();
    child->SetFont(big);
    EXPECT_NE(child->GetFrame().size, natural) << "a child is resized by the layout only";
    EXPECT_TRUE(child->GetNode().IsDirty());
    EXPECT_TRUE(root->IsLayoutDirty());
    Paint();
    EXPECT_EQ(child->GetFrame().size, natural);
}

// A label's pixels equal the context's own text drawn at the stated place: x 0, half the width rounded
// half away from zero, or the width; y the baseline of the label's height.
TEST_F(Fonts, DrawsAtTheAlignedBaselineWithTheCut) {
    struct Case {
        const char* name;
        const char* png;
        float scale;
        float width;
        TextAlignment align;
        Typeface typeface;
        std::optional<TextTruncationMode> mode;
        const char* text;
        float x;
        std::string drawn;
    };
    const Typeface mono(FontType::Monospace, 10);
    const std::string e = kEllipsis;
    // Half of 41 is 20.5, which rounds to 21. At 25 the cut keeps three letters and the ellipsis.
    // Without truncation all eight letters, about 48 wide, run past the label.
    const Case cases[] = {
        {"centred default, odd width", "ok_x1", 1, 41, TextAlignment::Center, Typeface(), std::nullopt, "OK", 21, "OK"},
        {"centred at 2", "ok_x2", 2, 41, TextAlignment::Center, Typeface(), std::nullopt, "OK", 21, "OK"},
        {"end cut, left", "end_x1", 1, 25, TextAlignment::Left, mono, TextTruncationMode::EllipsizeEnd, "abcdefgh", 0,
         "abc" + e},
        {"beginning cut, right, at 2", "beginning_x2", 2, 25, TextAlignment::Right, mono,
         TextTruncationMode::EllipsizeBeginning, "abcdefgh", 25, e + "fgh"},
        {"no truncation overflows", "whole_x1", 1, 25, TextAlignment::Left, mono, std::nullopt, "abcdefgh", 0,
         "abcdefgh"},
        {"narrower than the ellipsis", "nothing_x1", 1, 5, TextAlignment::Left, mono,
         TextTruncationMode::EllipsizeEnd, "abcdefgh", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto label = View::Make<Label>(RectF{{0, 0}, {c.width, 16}});
        label->SetFont(c.typeface);
        // SetFont has just resized this parentless label to its natural size, so the wanted size
        // has to be set after it.
        label->UpdateFrame([&c](RectF& f) { f.size = {c.width, 16}; });
        label->SetText(c.text);
        label->SetAlignment(c.align);
        label->SetTruncation(c.mode);
        label->SetTextColor(Color{0, 0, 1, 1});
        Surface drawn(48, 16, c.scale), expected(48, 16, c.scale);
        Tamsel::DrawContext dc(drawn.classic), reference(expected.classic);
        dc.opacity = 0.5f;
        // The small offset rectangle must make no difference: Draw places the text by the label's
        // own bounds.
        label->Draw(RectF{{5, 5}, {1, 1}}, dc);
        EXPECT_TRUE(dc.antiAlias);
        EXPECT_EQ(dc.opacity, 0.5f);
        drawn.Png(std::string("views_content_label_") + c.png);
        reference.opacity = 0.5f;
        reference.strokeColor = Color{0, 0, 1, 1};
        // The reference gets the text already cut, so the comparison covers the cut, the place,
        // the colour and the opacity together. The baseline is taken from the label itself;
        // BaselineCentresTheModesBlock checks that value.
        reference.DrawText(c.typeface, c.drawn, {c.x, label->ContentBaseline(c.width, 16)}, c.align);
        int differ = 0, inked = 0;
        for (int32_t y = 0; y < drawn.Height(); ++y)
            for (int32_t x = 0; x < drawn.Width(); ++x) {
                differ += drawn.At(x, y) != expected.At(x, y);
                inked += drawn.At(x, y) != 0;
            }
        EXPECT_EQ(differ, 0);
        // Two blank surfaces would also be equal, so ink is required when text is expected and
        // ruled out when none is.
        EXPECT_EQ(inked > 0, !c.drawn.empty());
    }
}

}  // namespace
}  // namespace Plexa
