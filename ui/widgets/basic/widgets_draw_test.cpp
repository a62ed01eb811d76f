// The basic widgets' pictures: each widget drawn at display scales 1 and 2 into a memory context and
// compared pixel for pixel with a reference drawn from the rectangles, colours and alphas derived by hand.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/widgets/basic/borders.h"
#include "ui/widgets/basic/box.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/multi_text.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/native/text/font.h"

namespace UI {
namespace {

using namespace Testing;  // the picture helpers

// Widgets are drawn one at a time into a Picture, whose size each test chooses; it may exceed the
// 40 x 40 frame, as the 150 x 60 multi-line text does.
struct DrawTest : ::testing::Test {
    Testing::FrameFixture fixture{{0, 39, 0, 39}};
    Frame* frame = fixture.frame.get();

    static void Draw(Window& w, Picture& picture) { DrawWindow(picture, &w); }

    // The widget's picture against the spans filled in order over black; both saved.
    void ExpectSpans(Window& w, Size size, const std::vector<Span>& spans, const std::string& name) {
        // Both pictures are built afresh for each scale from the same logical coordinates, so one
        // list of spans serves both scales.
        for (float scale : kScales) {
            SCOPED_TRACE(name + ScaleName(scale));
            Picture actual(size, scale);
            Draw(w, actual);
            Picture expected(size, scale);
            // The reference blends through the same kind of context as the widget, so a difference
            // comes from geometry, colour, alpha or order. Order counts where translucent spans
            // overlap.
            for (const Span& s : spans) expected.FillRect(s.rect, 1, s.colour, s.alpha);
            Save(actual, name + ScaleName(scale));
            EXPECT_EQ(actual.Pixels(), expected.Pixels());
        }
    }
};

TEST_F(DrawTest, BoxFillsOrOutlinesItsRectangleInItsColourAndAlpha) {
    Box filled(frame, nullptr, "filled", 0, 0xFF3366CCu, Rect{4, 13, 2, 7});
    // Rect lists left, right, top, bottom with inclusive edges, so {4, 13, 2, 7} covers 10 x 6
    // pixels. The picture is larger, which also catches paint outside the box.
    ExpectSpans(filled, {40, 20}, {{{4, 13, 2, 7}, 0xFF3366CCu, 255}}, "box-filled");

    // Style 1 over {10, 29, 5, 14}: a one-pixel outline of 20 x 10.
    Box outlined(frame, nullptr, "outlined", 1, kWhite, Rect{10, 29, 5, 14});
    // Inclusive edges: 29 - 10 + 1 = 20 and 14 - 5 + 1 = 10.
    EXPECT_EQ(outlined.Width(), 20);
    EXPECT_EQ(outlined.Height(), 10);
    ExpectSpans(outlined, {40, 20}, Outline({10, 29, 5, 14}, kWhite), "box-outline");

    // The colour's own top byte is no alpha: "Alpha" fades the box.
    Box faded(frame, nullptr, "faded", 0, 0xFFFFFFFFu, Rect{0, 3, 0, 3});
    faded.SetAlpha(128);
    ExpectSpans(faded, {8, 8}, {{{0, 3, 0, 3}, kWhite, 128}}, "box-alpha");

    // A valid corner radius rounds the corners away; making it invalid again squares them.
    Box rounded(frame, nullptr, "rounded", 0, kWhite, Rect{0, 15, 0, 9});
    ASSERT_TRUE(rounded.SetProperty<checked_value<uint32_t>>("Rounded Corner Radius", 4u));
    for (float scale : kScales) {
        Picture p({16, 10}, scale);
        Draw(rounded, p);
        Save(p, "box-rounded" + ScaleName(scale));
        // Pixels are stored row by row in device pixels, so w is the row length. At scale 1 the
        // inner sample is index 16 x 5 + 8 = 88, at scale 2 it is 32 x 10 + 16 = 336.
        const int w = static_cast<int>(16 * scale);
        // The first pixel lies outside the rounded corner and keeps the background; the sample
        // near the middle must be filled.
        EXPECT_EQ(p.Pixels()[0], kBlack);
        EXPECT_EQ(p.Pixels()[std::size_t(w) * std::size_t(5 * scale) + std::size_t(8 * scale)], kWhite);
    }
    ASSERT_TRUE(rounded.SetProperty<checked_value<uint32_t>>("Rounded Corner Radius",
                                                             checked_value<uint32_t>::Invalid(0)));
    ExpectSpans(rounded, {16, 10}, {{{0, 15, 0, 9}, kWhite, 255}}, "box-square");

    Box unsized(frame, nullptr, "unsized", 0);
    // Without a rectangle the box starts at the origin with 100 x 100 pixels.
    EXPECT_EQ(unsized.GetRect(), (Rect{0, 99, 0, 99}));
}

TEST_F(DrawTest, BoxTakesAndFollowsItsPaletteColour) {
    fixture.canvas->GetPalette().colours["Accent"] = 0x80102030u;
    Box box(frame, nullptr, "box", 0, kWhite, Rect{0, 3, 0, 3}, String("Accent"));
    // The palette entry wins over the white passed beside it, and its top byte sets the own alpha.
    EXPECT_EQ(box.GetColor(), 0x80102030u);
    EXPECT_EQ(box.GetOwnAlpha(), 0x80);
    fixture.canvas->GetPalette().colours["Accent"] = 0xFF405060u;
    // Makes the box look its name up again, which must refresh the alpha as well as the colour.
    box.PaletteChanged();
    EXPECT_EQ(box.GetColor(), 0xFF405060u);
    EXPECT_EQ(box.GetOwnAlpha(), 0xFF);

    Box unknown(frame, nullptr, "unknown", 0, kWhite, Rect{0, 3, 0, 3}, String("Missing"));
    // A name the palette lacks leaves the colour a plain window starts with, so the comparison
    // needs no fixed number.
    EXPECT_EQ(unknown.GetColor(), Window(frame, nullptr, "plain").GetColor());  // the colour argument is not used
}

TEST_F(DrawTest, BoxSwallowsClicksAndWheelOnlyWhenAsked) {
    Box box(frame, nullptr, "box", 0, kWhite, Rect{0, 9, 0, 9});
    EXPECT_FALSE(box.MouseDown({1, 1}, 0));
    EXPECT_FALSE(box.MouseWheel({1, 1}, 1, 0));
    // This property covers presses and moves but not the wheel, which has a property of its own;
    // the wheel must still pass through until that one is set.
    ASSERT_TRUE(box.SetProperty<bool>("Block Mouse Clicks", true));
    EXPECT_TRUE(box.MouseDown({1, 1}, 0));
    EXPECT_TRUE(box.MouseMove({1, 1}, 0));
    EXPECT_FALSE(box.MouseWheel({1, 1}, 1, 0));
    ASSERT_TRUE(box.SetProperty<bool>("Block Mouse Wheel", true));
    EXPECT_TRUE(box.MouseWheel({1, 1}, 1, 0));
}

// A window that only owns borders, as the scroll view and the edit field do.
struct Framed : Window {
    Framed(Frame* frame, Borders::BorderStyle style, Colour colour, Rect local)
        : Window(frame, nullptr, "framed"), borders(this, style, colour, local) {
        // The edges are inclusive, so the size is one more than the last coordinate: kR ends at 11
        // and 7 and gives a 12 x 8 window.
        SetGeometry(0, 0, local.right + 1, local.bottom + 1);
    }
    void Draw(DrawContext& dc) override { borders.Draw(dc); }
    // Public so that tests can draw the borders without DrawWindow or take their colour away.
    Borders borders;
};

// Factor f gives the line the alpha round(round(255 x f / 255) x E / 255); with an opaque white colour and
// an opaque owner that is f itself.
struct BorderCase {
    const char* name;
    Borders::BorderStyle style;
    std::vector<Span> spans;
};

const Rect kR{0, 11, 0, 7};  // L 0, R 11, T 0, B 7

std::vector<BorderCase> BorderCases() {
    using S = Borders::BorderStyle;
    // The spans keep the drawing order because lines cross. In "shadow-from-top" the left column
    // runs from row 0 to row 7, so at the top left pixel alpha 170 is blended over the 220 already
    // there; changing the order or trimming a span changes such pixels.
    return {
        {"outline", S::Outline, Outline(kR, kWhite)},
        {"shadow-from-top", S::ShadowFromTop,
         {{{0, 11, 0, 0}, kWhite, 220}, {{0, 11, 1, 1}, kWhite, 255}, {{0, 11, 2, 2}, kWhite, 117},
          {{0, 11, 3, 3}, kWhite, 29}, {{0, 11, 7, 7}, kWhite, 91}, {{0, 11, 6, 6}, kWhite, 26},
          {{0, 0, 0, 7}, kWhite, 170}, {{1, 1, 0, 7}, kWhite, 56}, {{11, 11, 0, 7}, kWhite, 170},
          {{10, 10, 0, 7}, kWhite, 56}}},
        {"shadow-from-top-left", S::ShadowFromTopLeft,
         {{{1, 11, 0, 0}, kWhite, 128}, {{2, 11, 1, 1}, kWhite, 64}, {{3, 11, 2, 2}, kWhite, 21},
          {{0, 10, 7, 7}, kWhite, 21}, {{0, 0, 0, 7}, kWhite, 128}, {{1, 1, 1, 7}, kWhite, 64},
          {{2, 2, 2, 7}, kWhite, 21}, {{11, 11, 0, 7}, kWhite, 21}}},
    };
}

TEST_F(DrawTest, BorderStylesDrawTheirLinesWithTheirAlphas) {
    for (const BorderCase& c : BorderCases()) {
        Framed framed(frame, c.style, kWhite, kR);
        ExpectSpans(framed, {12, 8}, c.spans, std::string("borders-") + c.name);
    }
    // Hand check of the reference itself: white at alpha 220 over black.
    Picture top({12, 8}, 1.0f);
    Framed framed(frame, Borders::BorderStyle::ShadowFromTop, kWhite, kR);
    DrawWindow(top, &framed);
    // Index 5 is row 0, column 5, clear of the side columns 0, 1, 10 and 11, so only the top line
    // touches it. White at 220 over black gives 220, or 0xDC, in each channel.
    EXPECT_EQ(top.Pixels()[5], 0xFFDCDCDCu);
}

TEST_F(DrawTest, RoundedBorderStylesAreSavedForALook) {
    // Their corners belong to the rounded-frame operation; the shadow spans are checked here.
    Framed rounded(frame, Borders::BorderStyle::RoundedRect, kWhite, kR);
    Framed shadowed(frame, Borders::BorderStyle::RoundedRectShadowBottomRight, kWhite, kR);
    for (float scale : kScales) {
        Picture a({12, 8}, scale);
        DrawWindow(a, &rounded);
        Save(a, "borders-rounded" + ScaleName(scale));
        Picture b({12, 8}, scale);
        DrawWindow(b, &shadowed);
        Save(b, "borders-rounded-shadow" + ScaleName(scale));
        Picture expected({12, 8}, scale);
        // The frame takes 10 x 6 of the 12 x 8 window; the two columns on the right and the two
        // rows below are left for the shadow.
        expected.DrawRoundedFrame({0, 9, 0, 5}, 2, 1, kWhite, 255);
        // Each alpha repeats the top byte of its colour: 0x0C is 12 and 0x27 is 39. The last span
        // covers the frame's own corner pixel {9, 5}, so the shadow has to be filled after the
        // frame.
        for (const Span& s : std::vector<Span>{{{4, 7, 7, 7}, 0x0C000000u, 12},
                                               {{3, 8, 6, 6}, 0x27000000u, 39},
                                               {{11, 11, 4, 4}, 0x0C000000u, 12},
                                               {{10, 10, 3, 4}, 0x27000000u, 39},
                                               {{9, 9, 5, 5}, 0x27000000u, 39}})
            expected.FillRect(s.rect, 1, s.colour, s.alpha);
        EXPECT_EQ(b.Pixels(), expected.Pixels()) << ScaleName(scale);
    }
}

TEST_F(DrawTest, BordersFadeWithTheOwnerAndDrawNothingWithoutColourOrStyle) {
    Framed faded(frame, Borders::BorderStyle::ShadowFromTop, kWhite, kR);
    faded.SetAlpha(0);
    Picture black({12, 8}, 1.0f);
    const std::vector<uint32_t> empty = black.Pixels();
    Picture a({12, 8}, 1.0f);
    // Calls the borders directly, so the test depends on how they apply the owner's alpha and not
    // on what DrawWindow does with a window at alpha 0.
    faded.borders.Draw(a);  // every line at alpha 0
    EXPECT_EQ(a.Pixels(), empty);

    Framed none(frame, Borders::BorderStyle::None, kWhite, kR);
    Framed unset(frame, Borders::BorderStyle::Outline, kWhite, kR);
    // The colour is optional: with none set, even a style that has lines must draw nothing.
    unset.borders.colour.reset();
    // Both borders draw into one picture, so a stray pixel from either fails the single
    // comparison.
    Picture b({12, 8}, 1.0f);
    none.borders.Draw(b);
    unset.borders.Draw(b);
    EXPECT_EQ(b.Pixels(), empty);
}

TEST_F(DrawTest, BorderStyleTypeIsRegisteredOncePerCanvasAndParsedExactly) {
    Framed first(frame, Borders::BorderStyle::Outline, kBlack, kR);
    Util::PropertySerializer& serializer = fixture.canvas->GetSerializer();
    ASSERT_NE(serializer.FindType(Borders::kTypeName), nullptr);
    // Counted after the first Borders has registered the type; a second one on the same canvas
    // must find it there and leave the count alone.
    const std::size_t types = serializer.GetTypeCount();
    Framed second(frame, Borders::BorderStyle::Outline, kBlack, kR);
    EXPECT_EQ(serializer.GetTypeCount(), types);

    EXPECT_EQ(Borders::ParseStyle("Outline"), Borders::BorderStyle::Outline);
    // Names match by case too, and an unknown one gives no value instead of a default style.
    EXPECT_EQ(Borders::ParseStyle("outline"), std::nullopt);
    EXPECT_EQ(Borders::StyleName(Borders::BorderStyle::RoundedRectShadowBottomRight),
              String("Rounded Rect Shadow Bottom Right"));
    // A number that stands for no style gives a null name.
    EXPECT_TRUE(Borders::StyleName(static_cast<Borders::BorderStyle>(6)).IsNull());
}

TEST_F(DrawTest, TextDrawsItsBackgroundShadowAndTextInTheirColours) {
    FontDescription roboto(String("Roboto"), 16.0f);
    // The font goes into slot 0 before the text is built, because the text is given an invalid
    // font id and its size is expected to match slot 0.
    fixture.canvas->SetFont(0, std::make_shared<Font>(*fixture.canvas, roboto));
    Font& font = *fixture.canvas->GetFont(0);
    constexpr Colour kBackground = 0xFF203050u;
    constexpr Colour kShadow = 0xFFFF8000u;
    Text text(frame, nullptr, "label", "Gain -3.5 dB", checked_value<uint32_t>::Invalid(0), Point{0, 0}, kWhite);
    ASSERT_GT(text.Width(), 40);
    ASSERT_EQ(text.Height(), font.GetLineHeight());
    // The pass without a shadow comes first, since nothing takes the shadow colour away again once
    // it has been set.
    for (bool shadow : {false, true}) {
        text.SetBackgroundColor(kBackground);
        if (shadow) {
            ASSERT_TRUE(text.SetProperty<Colour>("Drop Shadow Color", kShadow));
        }
        // The offset is a plain field, so setting it does not resize the window; the explicit
        // UpdateSize has to follow before the size is read.
        text.shadowOffset = shadow ? Point{1, 1} : Point{0, 0};
        text.UpdateSize();  // the window grows by the shadow's offset
        const Size size{text.Width(), text.Height()};
        ASSERT_EQ(size.width, font.GetStringWidth("Gain -3.5 dB", 1.0f) + (shadow ? 1 : 0));
        for (float scale : kScales) {
            const std::string name = std::string(shadow ? "text-shadow" : "text") + ScaleName(scale);
            SCOPED_TRACE(name);
            Picture actual(size, scale);
            Draw(text, actual);
            Save(actual, name);
            // Background over the whole window, the shadow at three quarters of the alpha, the text on top.
            Picture expected(size, scale);
            expected.FillRect(Rect::FromXYWH(0, 0, size.width, size.height), 1, kBackground, 255);
            if (shadow) {
                // Three quarters of 255 is 191.25, cut to 191.
                expected.DrawText(font, {1, 1}, "Gain -3.5 dB", kShadow, 191);
            }
            // The text comes last, so it covers the shadow wherever the two overlap.
            expected.DrawText(font, {0, 0}, "Gain -3.5 dB", kWhite, 255);
            EXPECT_EQ(actual.Pixels(), expected.Pixels());
            // Two blank pictures would also be equal, so this makes sure that something was drawn.
            EXPECT_NE(actual.Pixels(), Picture(size, scale).Pixels());

            // Through the bitmap: the same picture.
            text.SetPreRendered(true);
            Picture bitmap(size, scale);
            Draw(text, bitmap);
            // Without this check, a text that ignored the setting and drew directly would pass the
            // comparison below.
            EXPECT_TRUE(text.HasPreRenderedBitmap());
            Save(bitmap, name + "-prerendered");
            EXPECT_EQ(bitmap.Pixels(), actual.Pixels());
            // Switched off again so that the next scale, and the next shadow pass, begins with
            // direct drawing.
            text.SetPreRendered(false);
        }
    }
}

// Pictures of the composed widgets for a person; the checks are the ones a wrong picture would fail.
TEST_F(DrawTest, GalleryOfEditFieldsAndMultiLineText) {
    FontDescription roboto(String("Roboto"), 12.0f);
    fixture.canvas->SetFont(0, std::make_shared<Font>(*fixture.canvas, roboto));
    SimpleEdit edit(frame, nullptr, "edit", "Preset 1");
    edit.SetGeometry(0, 0, 80, 20);
    MultiText multi(frame, nullptr, "multi", "Mix:\tblend of the dry and the wet signal\nWidth: 100%",
                    checked_value<uint32_t>::Invalid(0), false, Justification::Left, kWhite);
    multi.SetGeometry(0, 0, 150, 60);
    for (float scale : kScales) {
        SCOPED_TRACE(ScaleName(scale));
        Picture e({80, 20}, scale);
        Draw(edit, e);
        Save(e, "edit" + ScaleName(scale));
        const std::vector<uint32_t> pixels = e.Pixels();
        const auto dark = std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFF) < 128; });
        // A one-pixel frame around 80 x 20 has two rows of 80 and two columns of 18, or 196
        // pixels; at scale 2 each becomes four device pixels, 784 in all. Only a count above that
        // shows that text was drawn too.
        const auto frameDevicePixels = static_cast<long>((2 * 80 + 2 * 18) * scale * scale);
        EXPECT_GT(dark, frameDevicePixels);  // the frame and some text

        Picture m({150, 60}, scale);
        Draw(multi, m);
        Save(m, "multi-text" + ScaleName(scale));
        const std::vector<uint32_t> text = m.Pixels();
        // The text is white on black, so bright pixels are its glyphs; the least number asked for
        // is 100 at scale 1 and 200 at scale 2.
        EXPECT_GT(std::count_if(text.begin(), text.end(), [](uint32_t p) { return (p & 0xFF) > 128; }), 100 * scale);
    }
    // The line break in the text makes two paragraphs, and the first is too long for 150 pixels
    // and wraps once, which gives three lines.
    ASSERT_EQ(multi.GetLines().size(), 3u);
    for (const auto& line : multi.GetLines()) EXPECT_LE(line->GetRect().right, 149);
    EXPECT_GT(multi.GetLines()[1]->GetRect().left, 0);  // the hanging indent
}

}  // namespace
}  // namespace UI
