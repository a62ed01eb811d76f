// The buttons' pictures and looks: each drawn at display scales 1 and 2 into a memory context and compared
// pixel for pixel with a reference built from the rectangles, colours and alphas derived by hand.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/borders.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/buttons/radio_button.h"
#include "ui/widgets/buttons/resize_button.h"
#include "ui/native/draw/dib_bits.h"

namespace UI {
namespace {

using namespace Testing;  // the picture helpers

constexpr Colour kRed = 0xFFFF0000u;
constexpr Colour kGrey = 0xFF888888u;
constexpr Colour kPaper = 0xFFE0E0E0u;  // behind the simple buttons, so that their black shadow shows

struct ButtonsDrawTest : ::testing::Test {
    Testing::FrameFixture fixture{{0, 199, 0, 99}};
    Frame* frame = fixture.frame.get();
    Font* font = nullptr;

    ButtonsDrawTest() {
        FontDescription roboto(String("Roboto"), 12.0f);
        fixture.canvas->SetFont(0, std::make_shared<Font>(*fixture.canvas, roboto));
        font = fixture.canvas->GetFont(0u);
    }

    // The widget over `paper` against the reference, at both scales; both saved.
    template <class Reference>
    void Expect(Window& w, Colour paper, Reference&& reference, const std::string& name) {
        ExpectPicture(w, paper, std::forward<Reference>(reference), name);
    }
};

TEST_F(ButtonsDrawTest, PushButtonFillsOutlinesAndCentresItsCaption) {
    PushButton plain(frame, nullptr, "plain");
    EXPECT_EQ(plain.GetRect(), (Rect{0, 99, 0, 19}));
    EXPECT_EQ(plain.GetLabel(), nullptr);
    EXPECT_EQ(plain.GetClassName(), String("PushButton"));
    Expect(plain, kRed, [](Picture& p) {
        p.FillRect({0, 99, 0, 19}, 1, kBlack, 255);
        for (const Span& s : Outline({0, 99, 0, 19}, kWhite)) p.FillRect(s.rect, 1, s.colour, s.alpha);
    }, "push-new");

    // A caption in a half-transparent colour, offset; the top byte scales the alpha.
    PushButton captioned(frame, nullptr, "captioned", String("Apply"), std::nullopt, 0xFF3060C0u, 0xFF202020u);
    ASSERT_TRUE(captioned.SetProperty<Colour>("Caption Color", 0x80FFFF00u));
    ASSERT_TRUE(captioned.SetProperty<Point>("Caption Offset", Point{3, -1}));
    const int32_t tw = font->GetStringWidth("Apply", 1.0f);
    EXPECT_EQ(captioned.GetCaptionTextWidth(), tw);
    Expect(captioned, kBlack, [&](Picture& p) {
        p.FillRect({0, 99, 0, 19}, 1, 0xFF202020u, 255);
        for (const Span& s : Outline({0, 99, 0, 19}, 0xFF3060C0u)) p.FillRect(s.rect, 1, s.colour, s.alpha);
        const int32_t w = font->GetStringWidth("Apply", p.GetScale());
        p.DrawText(*font, {3 + (100 - w) / 2, -1 + (20 - font->GetLineHeight()) / 2}, "Apply", 0x80FFFF00u, 128);
    }, "push-caption");
    EXPECT_GT(tw, 20);
}

TEST_F(ButtonsDrawTest, PushButtonLabelSitsAboveAndFollows) {
    Window parent(frame, nullptr, "parent");
    parent.SetGeometry(0, 0, 200, 100);
    PushButton button(frame, &parent, "Mix");
    button.SetGeometry(20, 50, 100, 20);
    ASSERT_TRUE(button.SetProperty<String>("Label Text", String("")));
    EXPECT_EQ(button.GetLabel(), nullptr);  // an empty text creates nothing

    ASSERT_TRUE(button.SetProperty<String>("Label Text", String("Amount")));
    MultiText* label = button.GetLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetParent(), &parent);
    EXPECT_EQ(label->GetName(), String("Mix Label Text"));
    EXPECT_EQ(label->Width(), font->GetStringWidth("Amount", 1.0f));
    EXPECT_EQ(label->GetRect().left, 21);
    EXPECT_EQ(label->GetRect().bottom, 50 - 4);  // three empty rows above the button
    EXPECT_EQ(label->GetColor(), kWhite);

    button.SetGeometry(40, 60, 100, 20);
    EXPECT_EQ(label->GetRect().left, 41);
    EXPECT_EQ(label->GetRect().bottom, 56);
    ASSERT_TRUE(button.SetProperty<Point>("Label Offset", Point{5, -2}));
    EXPECT_EQ(label->GetRect().left, 46);
    EXPECT_EQ(label->GetRect().bottom, 54);

    button.SetEnabled(false);
    EXPECT_EQ(button.GetOwnAlpha(), 135);
    EXPECT_EQ(label->GetOwnAlpha(), 150);
    button.SetEnabled(true);
    EXPECT_EQ(button.GetOwnAlpha(), 255);
    EXPECT_EQ(label->GetOwnAlpha(), 255);
    button.Hide();
    EXPECT_FALSE(label->IsVisible());
    button.Show();
    EXPECT_TRUE(label->IsVisible());
    ASSERT_TRUE(button.SetProperty<Colour>("Label Color", kRed));
    EXPECT_EQ(label->GetColor(), kRed);
}

TEST_F(ButtonsDrawTest, PushButtonPostsItsUndoTextOnRelease) {
    struct Case {
        const char* prefix;
        const char* units;
        std::vector<std::string> posted;
    };
    const Case cases[] = {
        {"Mode", "", {"Mode: "}},
        {"", "dB", {}},
        {"A %2 B", "%1", {"A %2 B: %1"}},  // one pass: nothing is substituted twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        PushButton button(frame, nullptr, "button");
        ASSERT_TRUE(button.SetProperty<String>("UndoPrefix", String(c.prefix)));
        ASSERT_TRUE(button.SetProperty<String>("UndoUnits", String(c.units)));
        std::vector<std::string> posted;
        button.undoTextSignal.Connect(button, [&](String text) { posted.push_back(text.Utf8()); });
        EXPECT_TRUE(button.MouseDown({5, 5}, 0));
        EXPECT_TRUE(posted.empty());
        EXPECT_TRUE(button.MouseUp({5, 5}, 0));
        EXPECT_EQ(posted, c.posted);
    }
}

// The simple button's reference: the rounded face and the border as stated, by the same drawing objects.
void SimpleReference(Picture& p, Window& owner, Size s, bool down, Colour fill, uint8_t alpha) {
    p.DrawRect({1, s.width - 4, 1, s.height - 4}, 2, 1, fill, alpha);
    Borders border(&owner, down ? Borders::BorderStyle::RoundedRect : Borders::BorderStyle::RoundedRectShadowBottomRight,
                   kBlack, down ? Rect{0, s.width - 3, 0, s.height - 3} : Rect{0, s.width - 1, 0, s.height - 1});
    border.Draw(p);
}

TEST_F(ButtonsDrawTest, SimplePushButtonUpDownAndFaded) {
    SimplePushButton button(frame, nullptr, "simple");
    Window owner(frame, nullptr, "owner");  // the reference border's owner, at the button's alpha
    const Size size{100, 20};
    ASSERT_EQ(button.GetRect(), (Rect{0, 99, 0, 19}));
    EXPECT_EQ(button.GetCaptionColor(), kBlack);
    EXPECT_EQ(button.GetFillColor(), kGrey);
    Expect(button, kPaper, [&](Picture& p) { SimpleReference(p, owner, size, false, kGrey, 255); }, "simple-up");

    // The shadow: columns 98 and 99 and rows 18 and 19 darker than the paper when up, untouched when down.
    const auto shadowed = [&](bool wantShadow) {
        Picture p(size, 1.0f);
        p.FillRect({0, 99, 0, 19}, 1, kPaper, 255);
        DrawWindow(p, &button);
        const std::vector<uint32_t> px = p.Pixels();
        EXPECT_EQ(px[10 * 100 + 98] != kPaper, wantShadow);
        EXPECT_EQ(px[18 * 100 + 50] != kPaper, wantShadow);
        EXPECT_EQ(px[10 * 100 + 97], kBlack);  // the frame's right edge either way
    };
    shadowed(true);

    ASSERT_TRUE(button.MouseDown({5, 5}, 0));  // held down
    EXPECT_TRUE(button.LooksDown());
    Expect(button, kPaper, [&](Picture& p) { SimpleReference(p, owner, size, true, kGrey, 255); }, "simple-down");
    shadowed(false);
    ASSERT_TRUE(button.MouseUp({5, 5}, 0));

    // "Border Color" and "Border Type" change nothing; "Caption Color" colours the caption; alpha 128 fades
    // the face, the frame and the caption.
    ASSERT_TRUE(button.SetProperty<Colour>("Border Color", kRed));
    ASSERT_TRUE(button.SetProperty<int32_t>("Border Type", 1));
    ASSERT_TRUE(button.SetProperty<Colour>("Caption Color", kRed));
    button.SetCaptionText("OK");
    button.SetAlpha(128);
    owner.SetAlpha(128);
    ASSERT_EQ(button.GetEffectiveAlpha(), 128);
    Expect(button, kPaper, [&](Picture& p) {
        SimpleReference(p, owner, size, false, kGrey, 128);
        const int32_t tw = font->GetStringWidth("OK", p.GetScale());
        p.DrawText(*font, {(98 - tw) / 2, (18 - font->GetLineHeight()) / 2}, "OK", kRed, 128);
    }, "simple-caption-faded");

    // The toggle-on-press mode looks down only once the toggle has turned it on.
    button.mode = Button::MODE_TOGGLEONMOUSEPRESS;
    button.SetPressed(false);
    frame->CaptureMouse(&button);
    EXPECT_FALSE(button.LooksDown());
    frame->ReleaseMouse();
    ASSERT_TRUE(button.MouseDown({5, 5}, 0));
    EXPECT_TRUE(button.LooksDown());
}


// The squares alone (empty labels), so the pictures hold nothing but the box.
TEST_F(ButtonsDrawTest, CheckSquaresOutlineAndFill) {
    constexpr Colour kInk = 0xFF30C060u;
    SimpleCheckBox simple(frame, nullptr, "simple", "");
    simple.SetColor(kInk);
    simple.SetGeometry(0, 0, 14, 14);
    const auto square = [&](uint8_t outline, std::optional<uint8_t> fill) {
        return [=](Picture& p) {
            p.FillRect({0, 13, 0, 13}, 0, kInk, outline);  // outline mode: it rounds its blend unlike spans
            if (fill) p.FillRect({1, 12, 1, 12}, 1, kInk, *fill);
        };
    };
    Expect(simple, kBlack, square(255, std::nullopt), "simple-check-off");
    simple.SetChecked(true);
    Expect(simple, kBlack, square(255, 255), "simple-check-on");
    simple.SetEnabled(false);
    EXPECT_EQ(simple.GetGroupAlpha(), 110);
    EXPECT_EQ(simple.GetEffectiveAlpha(), 110);
    Expect(simple, kBlack, square(190, 255), "simple-check-disabled");
    simple.SetEnabled(true);
    EXPECT_EQ(simple.GetEffectiveAlpha(), 255);

    // The check box's own look: the mark 2 pixels inside, the label above gives the bottom square, and a
    // disabled box draws at 68 whatever its alpha.
    CheckBox above(frame, nullptr, "above", "", nullptr, {.labelPosition = 1});
    above.SetColor(kInk);
    above.SetGeometry(0, 0, 10, 16);
    above.SetChecked(true);
    const auto bottomSquare = [&](uint8_t alpha) {
        return [=](Picture& p) {
            p.FillRect({0, 9, 6, 15}, 0, kInk, alpha);
            p.FillRect({2, 7, 8, 13}, 1, kInk, alpha);
        };
    };
    Expect(above, kBlack, bottomSquare(255), "check-above-on");
    above.SetAlpha(200);
    above.SetEnabled(false);
    Expect(above, kBlack, bottomSquare(68), "check-above-disabled");
}


TEST_F(ButtonsDrawTest, ResizeButtonDrawsItsImage) {
    // Each image has its twin for scale 2.
    const auto source = [](const String& name) -> std::shared_ptr<DIBits> {
        const std::string n = name.Utf8();
        const bool twin = n.find("@2x") != std::string::npos;
        auto bits = DIBits::Create(twin ? Size{12, 8} : Size{6, 4}, {n.starts_with("up") ? 0xFF406080u : 0xFFC08040u, true});
        bits->scale = twin ? 2.0f : 1.0f;
        return bits;
    };
    ResizeButton handle(frame, nullptr, "handle", "up.png", "hover.png", source);
    Expect(handle, kBlack, [](Picture& p) { p.FillRect({0, 5, 0, 3}, 1, 0xFF406080u, 255); }, "resize");
    handle.showSecondImage = true;
    handle.SetAlpha(128);
    Expect(handle, kBlack, [](Picture& p) { p.FillRect({0, 5, 0, 3}, 1, 0xFFC08040u, 128); }, "resize-second");
}


// Without images the radio button draws palette squares; its alpha does not enter them.
TEST_F(ButtonsDrawTest, RadioSquaresInPaletteColours) {
    RadioButton radio(frame, nullptr, "radio", "");
    radio.SetGeometry(0, 0, 14, 14);
    radio.SetAlpha(60);
    const auto squares = [](Colour outline, std::optional<Colour> selected) {
        return [=](Picture& p) {
            p.FillRect({0, 13, 0, 13}, 1, kBlack, 255);
            p.FillRect({0, 13, 0, 13}, 0, outline, static_cast<uint8_t>(outline >> 24));
            if (selected) p.FillRect({2, 11, 2, 11}, 1, *selected, static_cast<uint8_t>(*selected >> 24));
        };
    };
    Expect(radio, kRed, squares(0xFFEEEEEEu, 0xFFEEEEEEu), "radio-checked");
    ASSERT_TRUE(radio.SetProperty<unsigned>("ButtonNumber", 1u));
    fixture.canvas->GetPalette().colours["RadioButtonOutlineColor"] = 0x80FF8000u;
    Expect(radio, kRed, squares(0x80FF8000u, std::nullopt), "radio-unchecked");
}


TEST_F(ButtonsDrawTest, PushButtonPreRenderedCaption) {
    PushButton button(frame, nullptr, "button", String("Apply"));
    ASSERT_TRUE(button.SetProperty<Colour>("Caption Color", 0xFFFFFF00u));
    ASSERT_TRUE(button.SetProperty<bool>("Enable Pre-rendered Caption Text", true));
    const auto draw = [&](const std::string& name) {
        Picture p({100, 20}, 1.0f);
        DrawWindow(p, &button);
        Save(p, name);
        return p.Pixels();
    };
    const std::vector<uint32_t> plain = draw("push-prerendered@1x");
    EXPECT_TRUE(button.HasPreRenderedCaption());
    const auto count = [](const std::vector<uint32_t>& px, uint32_t rgb) {
        return std::count_if(px.begin(), px.end(), [rgb](uint32_t p) { return (p & 0x00FFFFFFu) == rgb; });
    };
    EXPECT_GT(count(plain, 0xFFFF00u), 20);  // the text's full-coverage pixels

    ASSERT_TRUE(button.SetProperty<Point>("Caption Offset", Point{7, 3}));
    EXPECT_EQ(draw("push-prerendered-offset@1x"), plain);  // no offset for the bitmap

    ASSERT_TRUE(button.SetProperty<Colour>("Caption Color", kRed));
    EXPECT_FALSE(button.HasPreRenderedCaption());  // rebuilt at the next draw
    const std::vector<uint32_t> red = draw("push-prerendered-red@1x");
    EXPECT_EQ(count(red, 0xFFFF00u), 0);
    EXPECT_EQ(count(red, 0xFF0000u), count(plain, 0xFFFF00u));
    button.SetCaptionText("");
    EXPECT_EQ(count(draw("push-prerendered-empty@1x"), 0xFF0000u), 0);
}

}  // namespace
}  // namespace UI
