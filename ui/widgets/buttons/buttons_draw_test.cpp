// The buttons' pictures and looks: each drawn at display scales 1 and 2 into a memory context and compared
// pixel for pixel with a reference built from the rectangles, colours and alphas derived by hand.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/borders.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/buttons/radio_button.h"
#include "ui/widgets/buttons/resize_button.h"
#include "vnbase/util/scratch_folder_test_support.h"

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
        ExpectDrawn(w, paper, std::forward<Reference>(reference), name);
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
    Borders border(
        &owner, down ? Borders::BorderStyle::RoundedRect : Borders::BorderStyle::RoundedRectShadowBottomRight,
        kBlack,
        down ? Rect::FromXYWH(0, 0, s.width - 2, s.height - 2) : Rect::FromXYWH(0, 0, s.width, s.height));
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


// A fitted box with a label wider than the label's start width: the square, then the whole text on one line
// beside it, vertically centred on the box.
TEST_F(ButtonsDrawTest, CheckLabelReadsOnOneLineBesideItsBox) {
    constexpr Colour kInk = 0xFF30C060u;
    const char* const kText = "Show lineage of selected windows";
    Window parent(frame, nullptr, "parent");
    CheckBox box(frame, &parent, "box", kText);
    box.SetColor(kInk);
    box.SetGeometry(0, 0, 14, 14);
    box.FitToLabel();
    const int32_t tw = font->GetStringWidth(kText, 1.0f);
    ASSERT_GT(tw, 100);
    const int32_t lh = font->GetLineHeight();
    parent.SetGeometry(0, 0, 14 + 4 + tw, std::max(14, lh));
    Expect(parent, kBlack, [&](Picture& p) {
        p.FillRect({0, 13, 0, 13}, 0, kInk, 255);
        p.DrawText(*font, {14 + 4, 1 + (7 - lh / 2)}, kText, kInk, 255);
    }, "check-label-one-line");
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

// Images come by resource name through the canvas's override folder, each with its @2x twin: the radio
// button's 8 x 8 "on" image, whose last column is clear, and its "off" image, whose last row is; the resize
// handle's two 6 x 4 images, whose names the editor uses and the archive lacks.
struct OverrideFolderTest : ButtonsDrawTest {
    static constexpr Colour kOn = 0xFF2080C0u, kOff = 0xFFC04020u;
    static constexpr Colour kHandle = 0xFF406080u, kHandleHover = 0xFFC08040u;
    enum class Clear { None, LastColumn, LastRow };
    ScratchFolder folder;

    OverrideFolderTest() {
        for (const uint32_t scale : {1u, 2u}) {
            const std::string twin = scale == 1 ? "" : "@2x";
            WriteImage("Radio/on" + twin + ".png", {8, 8}, scale, kOn, Clear::LastColumn);
            WriteImage("Radio/off" + twin + ".png", {8, 8}, scale, kOff, Clear::LastRow);
            WriteImage("UI/png/resize_handle" + twin + ".png", {6, 4}, scale, kHandle, Clear::None);
            WriteImage("UI/png/resize_handle_hover" + twin + ".png", {6, 4}, scale, kHandleHover,
                       Clear::None);
        }
        fixture.canvas->GetResourceOverridePath().SetValue(String(folder.Root().string()));
    }
    ~OverrideFolderTest() override { fixture.canvas->GetResourceOverridePath().SetValue(String("")); }

    void WriteImage(const std::string& name, Size logical, uint32_t scale, Colour colour, Clear clear) {
        const uint32_t w = uint32_t(logical.width) * scale, h = uint32_t(logical.height) * scale;
        Bmp::Bitmap bitmap(w, h);
        bitmap.AddAlpha(255.0f);
        for (uint32_t i = 0; i < w * h; ++i) {
            bitmap.red[i] = float((colour >> 16) & 0xFFu);
            bitmap.green[i] = float((colour >> 8) & 0xFFu);
            bitmap.blue[i] = float(colour & 0xFFu);
            const uint32_t x = i % w, y = i / w;
            if ((clear == Clear::LastColumn && x >= w - scale) || (clear == Clear::LastRow && y >= h - scale))
                bitmap.alpha[i] = 0.0f;
        }
        std::filesystem::create_directories((folder.Root() / name).parent_path());
        ASSERT_EQ(EncodePNG(String((folder.Root() / name).string()), bitmap, false, {}),
                  PngEncodeResult::Written);
    }

    void UseImages(RadioButton& radio) {
        ASSERT_TRUE(radio.SetProperty<String>("On Bits", String("Radio/on.png")));
        ASSERT_TRUE(radio.SetProperty<String>("Off Bits", String("Radio/off.png")));
    }
};

TEST_F(OverrideFolderTest, RadioButtonDrawsItsImagesWithOverlaysHoverAndOffset) {
    using Setup = std::function<void(RadioButton&)>;
    struct Case {
        const char* name;
        Setup setup;
        std::vector<Span> spans;  // over the paper, in order
    };
    const auto colour = [](const char* property, Colour c) {
        return [=](RadioButton& r) { ASSERT_TRUE(r.SetProperty<checked_value<uint32_t>>(property, c)); };
    };
    const Rect onArea{0, 6, 0, 7}, offArea{0, 7, 0, 6};
    const Case cases[] = {
        // Fresh: number 0 on a default controller at 0, so checked.
        {"radio-image-on", [](RadioButton&) {}, {{onArea, kOn, 255}}},
        {"radio-image-off",
         [](RadioButton& r) { ASSERT_TRUE(r.SetProperty<unsigned>("ButtonNumber", 1u)); },
         {{offArea, kOff, 255}}},
        // The overlay takes the colour and keeps each pixel's alpha: the clear column stays clear.
        {"radio-image-overlay", colour("Color Overlay Checked", 0xFF00FF00u), {{onArea, 0xFF00FF00u, 255}}},
        {"radio-image-overlay-unchecked",
         [&](RadioButton& r) {
             colour("Color Overlay Unchecked", 0xFFFFFFFFu)(r);
             colour("Color Overlay Checked", 0xFF00FF00u)(r);  // not the state shown
             ASSERT_TRUE(r.SetProperty<unsigned>("ButtonNumber", 1u));
         },
         {{offArea, kWhite, 255}}},
        {"radio-image-hover",
         [&](RadioButton& r) {
             colour("Color Overlay Checked", 0xFF00FF00u)(r);
             colour("On State Hover Color", 0xFFFFFF00u)(r);
             ASSERT_TRUE(r.SetProperty<bool>("Apply Color Overlays To Label", true));
             r.OnMouseEnter({1, 1}, 0);
         },
         {{onArea, 0xFFFFFF00u, 255}}},
        // A hover colour alone is no overlay.
        {"radio-image-hover-without-overlay",
         [&](RadioButton& r) {
             colour("On State Hover Color", 0xFFFFFF00u)(r);
             r.OnMouseEnter({1, 1}, 0);
         },
         {{onArea, kOn, 255}}},
        {"radio-image-offset-faded",
         [](RadioButton& r) {
             ASSERT_TRUE(r.SetProperty<Point>("Bits Offset", Point{2, 1}));
             r.SetAlpha(128);
         },
         // An image with clear pixels blends each channel as (Cs x 128 + Cd x 127 + 128) >> 8 over the
         // paper 0xE0: 0x20 gives 0x7F, 0x80 gives 0xAF, 0xC0 gives 0xCF. The clear column falls outside.
         {{{2, 7, 1, 7}, 0xFF7FAFCFu, 255}}},
        // One image alone draws the squares.
        {"radio-image-only-on",
         [](RadioButton& r) { ASSERT_TRUE(r.SetProperty<String>("Off Bits", String(""))); },
         {{{0, 7, 0, 7}, kBlack, 255},
          {{0, 7, 0, 0}, 0xFFEEEEEEu, 255},
          {{0, 7, 7, 7}, 0xFFEEEEEEu, 255},
          {{0, 0, 1, 6}, 0xFFEEEEEEu, 255},
          {{7, 7, 1, 6}, 0xFFEEEEEEu, 255},
          {{2, 5, 2, 5}, 0xFFEEEEEEu, 255}}},
        // Both names set keep the image path: a name without a file draws nothing.
        {"radio-image-missing",
         [](RadioButton& r) { ASSERT_TRUE(r.SetProperty<String>("On Bits", String("Radio/none.png"))); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadioButton radio(frame, nullptr, "radio", "");
        radio.SetGeometry(0, 0, 4, 3);
        UseImages(radio);
        EXPECT_EQ(radio.GetRect(), (Rect{0, 7, 0, 7}));  // grown to the image
        c.setup(radio);
        Expect(
            radio, kPaper,
            [&](Picture& p) {
                for (const Span& s : c.spans)
                    p.FillRect(s.rect, 1, s.colour, s.alpha);
            },
            c.name);
        if (std::string(c.name) == "radio-image-hover") {
            EXPECT_EQ(radio.GetLabel().GetColor(), 0xFFFFFF00u);
        }
    }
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

// Every look of every button in one sheet per scale, for a person to look at (VN_DRAW_PICTURES). Rows hold
// one kind each; every cell shows something, and no cell looks like the one before it in its row.
TEST_F(OverrideFolderTest, GalleryShowsEveryStateAtBothScales) {
    constexpr int32_t kCellWidth = 116, kCellHeight = 42, kColumns = 5, kRows = 6;
    const Size sheetSize{kCellWidth * kColumns, kCellHeight * kRows};
    Window sheet(frame, nullptr, "sheet");
    sheet.SetGeometry(0, 0, sheetSize.width, sheetSize.height);
    std::vector<std::unique_ptr<Window>> widgets;
    std::vector<Rect> cells[kRows];
    // The widget at its cell's top left, below room for a label above it, at the given size or its own.
    const auto place = [&]<class W>(int32_t row, std::unique_ptr<W> w, std::optional<Size> size) -> W& {
        const int32_t column = int32_t(cells[row].size());
        const Rect cell = Rect::FromXYWH(column * kCellWidth, row * kCellHeight, kCellWidth, kCellHeight);
        cells[row].push_back(cell);
        const Size s = size.value_or(Size{w->Width(), w->Height()});
        w->SetGeometry(cell.left + 6, cell.top + 20, s.width, s.height);
        W& ref = *w;
        widgets.push_back(std::move(w));
        return ref;
    };

    const auto push = [&](std::optional<String> caption) {
        return std::make_unique<PushButton>(frame, &sheet, "push", caption, std::nullopt, 0xFF3060C0u,
                                            0xFF202020u);
    };
    place(0, push(std::nullopt), Size{100, 20});
    place(0, push(String("Apply")), Size{100, 20});
    auto& offset = place(0, push(String("Apply")), Size{100, 20});
    ASSERT_TRUE(offset.SetProperty<Colour>("Caption Color", 0x80FFFF00u));
    ASSERT_TRUE(offset.SetProperty<Point>("Caption Offset", Point{3, -1}));
    auto& labelled = place(0, push(String("Apply")), Size{100, 20});
    ASSERT_TRUE(labelled.SetProperty<String>("Label Text", String("Amount")));
    labelled.SetEnabled(false);
    auto& bitmap = place(0, push(String("Apply")), Size{100, 20});
    ASSERT_TRUE(bitmap.SetProperty<Colour>("Caption Color", 0xFFFFFF00u));
    ASSERT_TRUE(bitmap.SetProperty<bool>("Enable Pre-rendered Caption Text", true));

    const auto simple = [&] {
        return std::make_unique<SimplePushButton>(frame, &sheet, "simple", String("OK"));
    };
    place(1, simple(), Size{100, 20});
    auto& down = place(1, simple(), Size{100, 20});
    ASSERT_TRUE(down.MouseDown({5, 5}, 0));
    auto& faded = place(1, simple(), Size{100, 20});
    faded.SetAlpha(128);
    place(1, simple(), Size{100, 20}).SetEnabled(false);
    auto& red = place(1, simple(), Size{100, 20});
    ASSERT_TRUE(red.SetProperty<Colour>("Caption Color", kRed));

    // Boxes fit themselves to their labels once "Label" changes.
    const auto box = [&]<class B>(int32_t row, std::unique_ptr<B> b, std::optional<Size> size,
                                  const char* text, bool on,
                                  std::optional<Colour> checkedLabel = std::nullopt) -> B& {
        B& placed = place(row, std::move(b), size);
        placed.checkedLabelColor = checkedLabel;  // read at the next change
        placed.SetColor(kWhite);
        EXPECT_TRUE(placed.template SetProperty<String>("Label", String(text)));
        placed.SetChecked(on);
        return placed;
    };
    const auto simpleBox = [&] { return std::make_unique<SimpleCheckBox>(frame, &sheet, "simple box", ""); };
    const auto checkBox = [&](int32_t labelPosition = 0) {
        return std::make_unique<CheckBox>(frame, &sheet, "box", "", nullptr,
                                          CheckBoxOptions{.labelPosition = labelPosition});
    };
    box(2, simpleBox(), Size{14, 14}, "Simple", false);
    box(2, simpleBox(), Size{14, 14}, "Simple", true);
    box(2, simpleBox(), Size{14, 14}, "Simple", true).SetEnabled(false);
    box(2, checkBox(), Size{10, 10}, "Label", false);
    box(2, checkBox(), Size{10, 10}, "Label", true);

    box(3, checkBox(), Size{10, 10}, "Label", true).SetEnabled(false);
    box(3, checkBox(), Size{10, 10}, "Coloured", true, kRed);
    box(3, checkBox(1), Size{10, 10}, "Above", true);
    box(3, checkBox(), Size{10, 10}, "", true);
    box(3, checkBox(), Size{10, 10}, "", false);

    Controller::EnumParamMemory choice({String("Low"), String("High")});
    const auto radio = [&](unsigned number, const char* text, bool images) -> RadioButton& {
        auto& r = place(4, std::make_unique<RadioButton>(frame, &sheet, "radio", ""), Size{14, 14});
        EXPECT_TRUE(r.SetProperty<unsigned>("ButtonNumber", number));
        r.SetController(&choice);
        if (images) UseImages(r);
        EXPECT_TRUE(r.SetProperty<String>("ButtonText", String(text)));
        return r;
    };
    radio(0, "Low", false);
    radio(1, "High", false);
    radio(0, "On", true);
    radio(1, "Off", true);
    auto& hover = radio(0, "Hover", true);
    ASSERT_TRUE(hover.SetProperty<checked_value<uint32_t>>("Color Overlay Checked", 0xFF00FF00u));
    ASSERT_TRUE(hover.SetProperty<checked_value<uint32_t>>("On State Hover Color", 0xFFFFFF00u));
    ASSERT_TRUE(hover.SetProperty<bool>("Apply Color Overlays To Label", true));
    hover.OnMouseEnter({1, 1}, 0);

    const auto handle = [&] {
        return std::make_unique<ResizeButton>(frame, &sheet, "handle", String("UI/png/resize_handle.png"),
                                              String("UI/png/resize_handle_hover.png"));
    };
    auto& up = place(5, handle(), std::nullopt);
    EXPECT_EQ(up.GetRect().right - up.GetRect().left + 1, 6);  // sized from its image
    place(5, handle(), std::nullopt).showSecondImage = true;

    for (float scale : kScales) {
        SCOPED_TRACE(ScaleName(scale));
        Picture picture(sheetSize, scale);
        picture.FillRect(Rect::FromXYWH(0, 0, sheetSize.width, sheetSize.height), 1, 0xFF505868u, 255);
        DrawWindow(picture, &sheet);
        Save(picture, "buttons-gallery" + ScaleName(scale), 2);
        const std::vector<uint32_t> px = picture.Pixels();
        const int32_t stride = int32_t(scale) * sheetSize.width;
        const auto cellPixels = [&](const Rect& cell) {
            std::vector<uint32_t> out;
            for (int32_t y = int32_t(scale) * cell.top; y < int32_t(scale) * (cell.bottom + 1); ++y)
                for (int32_t x = int32_t(scale) * cell.left; x < int32_t(scale) * (cell.right + 1); ++x)
                    out.push_back(px[std::size_t(y) * std::size_t(stride) + std::size_t(x)]);
            return out;
        };
        for (int32_t row = 0; row < kRows; ++row) {
            for (std::size_t column = 0; column < cells[row].size(); ++column) {
                SCOPED_TRACE(testing::Message() << "row " << row << ", cell " << column);
                const std::vector<uint32_t> here = cellPixels(cells[row][column]);
                EXPECT_TRUE(
                    std::any_of(here.begin(), here.end(), [](uint32_t p) { return p != 0xFF505868u; }));
                if (column > 0) {
                    EXPECT_NE(here, cellPixels(cells[row][column - 1]));
                }
            }
        }
    }
    ASSERT_TRUE(down.MouseUp({5, 5}, 0));
}

}  // namespace
}  // namespace UI
