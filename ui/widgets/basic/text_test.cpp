#include "ui/widgets/basic/text.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/native/text/font.h"
#include "ui/native/text/font_renderer.h"
#include "ui/native/text/text_layout.h"
#include "ui/widgets/basic/borders.h"

namespace UI {
namespace {

// Every character 10 pixels wide, "i" 1 pixel, times the display scale: widths derived by hand.
class TenPixelRenderer : public FontRenderer {
public:
    bool IsValid() const override { return true; }
    const FontDescription& GetDescription() const override { return description; }
    FontMetrics GetMetrics() const override { return {10.0f, 4.0f, 14.0f}; }
    void SetScale(float s) override { scale = s; }
    // Only bytes that start a UTF-8 character count, so a two-byte letter and the three-byte
    // ellipsis are each 10 wide. "xxxxi" is 4 x 10 + 1 = 41.
    int32_t MeasureDevice(const String& text) override {
        int32_t width = 0;
        for (char byte : text.Utf8())
            if (StartsCharacter(static_cast<uint8_t>(byte))) width += byte == 'i' ? 1 : 10;
        return static_cast<int32_t>(static_cast<float>(width) * scale);
    }
    Rect DrawDevice(const Point&, const String&, Colour, uint8_t, const Rect&, const TextTarget&, int, int,
                    const Rect&) override {
        return {};
    }
    FontDescription description{String("Ten"), 12.0f};
    float scale = 1.0f;
};

struct TextTest : ::testing::Test {
    Testing::FrameFixture fixture{{0, 199, 0, 99}};
    Frame* frame = fixture.frame.get();
    TextTest() {
        fixture.canvas->SetFont(0, std::make_shared<Font>(*fixture.canvas, FontDescription(String("Ten"), 12.0f),
                                                          std::make_unique<TenPixelRenderer>()));
    }
};

// leftMoves is the expected change of the left edge; a negative number means that it moves left.
struct AnchorCase {
    const char* name;
    HAlignment alignment;
    const char* from;
    const char* to;
    int32_t leftMoves;
};

// Centred text moves by half the change in width: 40 to 50 gives -10 / 2 = -5, and 50 to 41 gives
// 9 / 2 = 4. Right-aligned text moves by the whole change, -10.
const AnchorCase kAnchorCases[] = {
    {"centre, 40 to 50", HAlignment::Center, "xxxx", "xxxxx", -5},
    {"centre, 50 to 41 truncates toward zero", HAlignment::Center, "xxxxx", "xxxxi", 4},
    {"right keeps the right edge", HAlignment::Right, "xxxx", "xxxxx", -10},
    {"left keeps the left edge", HAlignment::Left, "xxxx", "x", 0},
};

TEST_F(TextTest, ResizingToTheTextKeepsTheAlignedEdge) {
    for (const auto& c : kAnchorCases) {
        SCOPED_TRACE(c.name);
        Text text(frame, nullptr, "t", c.from, checked_value<uint32_t>::Invalid(0), Point{100, 20});
        ASSERT_TRUE(text.SetProperty<HAlignment>("HAlignment", c.alignment));
        // Read after the alignment is set, so only the move caused by SetText is measured.
        const int32_t left = text.GetRect().left;
        text.SetText(c.to);
        EXPECT_EQ(text.GetRect().left - left, c.leftMoves);
        EXPECT_EQ(text.Width(), text.MeasureString(c.to));
        EXPECT_EQ(text.Height(), 14);
    }
    Text empty(frame, nullptr, "empty", "");
    EXPECT_EQ(empty.Height(), 14);  // an empty text sets only the height
    // Going back from "xx" to an empty text must also reset the width, not keep the 20 pixels of
    // the old text.
    empty.SetText("xx");
    empty.SetText("");
    EXPECT_EQ(empty.Width(), 0);
}

struct ElideCase {
    const char* name;
    const char* text;
    int32_t maxWidth;
    const char* expected;
};

// The limit is exclusive for unshortened text: "abc" is 30 wide and stays at 31 but not at 30. At
// 35, two letters and the ellipsis take 30, and a third letter would make 40. At 9 even the
// ellipsis, 10 wide, does not fit.
const ElideCase kElideCases[] = {
    {"narrower stays", "abc", 31, "abc"},
    {"exactly as wide is shortened", "abc", 30, "ab\xE2\x80\xA6"},
    {"narrower than the ellipsis is empty", "abc", 9, ""},
    {"two-byte characters stay whole", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 35, "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
};

TEST_F(TextTest, ElidingFitsTheWidthWithWholeCharacters) {
    Text text(frame, nullptr, "t", "");
    for (const auto& c : kElideCases) {
        SCOPED_TRACE(c.name);
        const String elided = text.ElideToWidth(c.text, c.maxWidth);
        EXPECT_EQ(elided, String(c.expected));
        EXPECT_FALSE(elided.IsNull());
        EXPECT_LE(text.MeasureString(elided), c.maxWidth);
    }
}

TEST_F(TextTest, FontSignalsClicksAndPaletteColour) {
    Text text(frame, nullptr, "t", "xx", checked_value<uint32_t>::Invalid(0), Point{30, 40});
    int fontChanges = 0;
    struct Receiver : Trackable {} receiver;
    // Counts real changes only: of the three SetFont calls below, just the first one with id 1 may
    // emit.
    text.fontChangedSignal.Connect(receiver, [&] { ++fontChanges; });
    text.SetFont(checked_value<uint32_t>::Invalid(0));  // two invalid ids are equal
    text.SetFont(1);
    text.SetFont(1);
    EXPECT_EQ(fontChanges, 1);

    Point clicked;
    text.rightClickSignal.Connect(receiver, [&](Point p, int) { clicked = p; });
    EXPECT_TRUE(text.RightMouseDown({2, 3}, 0));
    // The click at local {2, 3} is reported with the widget's origin {30, 40} added.
    EXPECT_EQ(clicked, (Point{32, 43}));  // frame coordinates
    EXPECT_FALSE(text.MouseUp({0, 0}, 0));

    // A palette name the palette lacks gives colour 0 and alpha 0: kept as the widgets have always drawn it.
    Text missing(frame, nullptr, "m", "xx", checked_value<uint32_t>::Invalid(0), std::nullopt, 0xFF00FF00u,
                 String("No Such Colour"));
    EXPECT_EQ(missing.GetColor(), 0u);
    EXPECT_EQ(missing.GetOwnAlpha(), 0);
    fixture.canvas->GetPalette().colours["Label"] = 0xC0123456u;
    Text named(frame, nullptr, "n", "xx", checked_value<uint32_t>::Invalid(0), std::nullopt,
               checked_value<uint32_t>::Invalid(0), String("Label"));
    EXPECT_EQ(named.GetColor(), 0xC0123456u);
    // The top byte of the palette colour, 0xC0, also becomes the widget's own alpha.
    EXPECT_EQ(named.GetOwnAlpha(), 0xC0);
}

}  // namespace
}  // namespace UI
