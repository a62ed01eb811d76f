// The renderer-independent rules of fonts, over a fake renderer of fixed character widths.
#include "ui/native/text/text_layout.h"

#include <gtest/gtest.h>

#include <map>

#include "ui/native/text/font.h"
#include "ui/native/text/font_host_test_support.h"

namespace {

using UI::Font;
using UI::FontDescription;
using UI::Rect;

// Width = the sum of each character's width (default perCharacter, some characters their own), times the
// display scale; records what it was asked.
class FixedWidthRenderer : public UI::FontRenderer {
public:
    // The special map is keyed by the value of a character's first byte, so own widths work as
    // written for ASCII characters.
    explicit FixedWidthRenderer(int32_t perCharacter, std::map<char32_t, int32_t> special = {})
        : perCharacter(perCharacter), special(std::move(special)) {}

    bool IsValid() const override { return true; }
    const FontDescription& GetDescription() const override { return description; }
    UI::FontMetrics GetMetrics() const override { return {9.7f, 3.2f, 12.9f}; }
    void SetScale(float s) override { scale = s; }
    // Each call counts, even one answered by fixedDeviceWidth, so tests can tell a cached width
    // from a measured one. DrawDevice measures through here too and raises the same counter.
    int32_t MeasureDevice(const String& text) override {
        ++measured;
        // A fixed width is returned as it is, without the scale, so a test can choose the exact
        // device width that the font converts back.
        if (fixedDeviceWidth) return *fixedDeviceWidth;
        int32_t width = 0;
        const std::string& bytes = text.Utf8();
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Continuation bytes add no width, so a multi-byte character counts once, at its lead
            // byte.
            if (!UI::StartsCharacter(static_cast<uint8_t>(bytes[i]))) continue;
            const auto found = special.find(static_cast<unsigned char>(bytes[i]));
            width += found != special.end() ? found->second : perCharacter;
        }
        return static_cast<int32_t>(static_cast<float>(width) * scale);
    }
    Rect DrawDevice(const UI::Point& point, const String& text, UI::Colour, uint8_t, const Rect& clip,
                    const UI::PixelTarget&, int hAlign, int vAlign, const Rect& alignBox) override {
        drawnAt = point, drawnClip = clip, drawnBox = alignBox, drawnText = text;
        // The height of 13 and the rounded scale of 1 are fixed, whatever scale was set; only the
        // width follows the scale.
        return UI::AlignTextRect(MeasureDevice(text), 13, point, hAlign, vAlign, alignBox, 1);
    }
    bool IsSystemRenderer() const override { return system; }
    bool LastWidthFailed() const override { return failing; }

    FontDescription description{String("Fake"), 12.0f};
    int32_t perCharacter;
    std::map<char32_t, int32_t> special;
    std::optional<int32_t> fixedDeviceWidth;
    bool system = false;
    bool failing = false;
    float scale = 1.0f;
    int measured = 0;
    // The arguments of the last draw as the renderer received them, in device pixels after the
    // font's scaling.
    UI::Point drawnAt;
    Rect drawnClip, drawnBox;
    String drawnText;
};

struct FakeFont {
    explicit FakeFont(int32_t perCharacter, std::map<char32_t, int32_t> special = {}) {
        auto owned = std::make_unique<FixedWidthRenderer>(perCharacter, std::move(special));
        // The raw pointer is taken before ownership moves into the font, so tests can still adjust
        // and inspect the renderer. It is valid only as long as the font keeps that renderer.
        renderer = owned.get();
        renderer->description.fontFile = "/fonts/fake.ttf";
        font = std::make_unique<Font>(host, renderer->description, std::move(owned));
    }
    // Declared before the font, so it is destroyed after the font that was built with it.
    UI::TestFontHost host;
    FixedWidthRenderer* renderer;
    std::unique_ptr<Font> font;
};

TEST(ElideText, KeepsWholeCharactersAroundTheEllipsis) {
    struct Case {
        const char* name;
        int32_t perCharacter, dotWidth;
        const char* text;
        int32_t maxWidth;
        int mode;
        const char* expected;
    };
    // In "middle", head and tail grow in turn to "abc" and "fgh", which with the dots is 9 wide;
    // dropping the tail's first character gives 8. In "the whole text is a candidate too", the
    // loop ends with all of "abc" in the head, and only the check after it finds 39 > 30 and drops
    // the "c".
    const Case cases[] = {
        {"middle", 1, 1, "abcdefgh", 8, 1, "abc...gh"},
        {"end", 1, 1, "abcdefgh", 8, 0, "abcde..."},
        {"the whole text is a candidate too", 10, 3, "abc", 30, 0, "ab..."},
        {"exactly as wide is shortened", 1, 1, "abcd", 4, 0, "a..."},
        {"one narrower is kept", 1, 1, "abcd", 5, 0, "abcd"},
        {"ellipsis too wide gives empty", 1, 1, "abcdefgh", 2, 0, ""},
        {"ellipsis alone fits", 1, 1, "abcdefgh", 3, 1, "..."},
        {"multi-byte head", 1, 1, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA4\xC3\xB6", 5, 0, "\xC3\xA4\xC3\xB6..."},
        {"multi-byte tail", 1, 1, "abcdefg\xE2\x82\xAC", 8, 1, "abc...g\xE2\x82\xAC"},
        {"a text cut inside its last sequence", 1, 1, "abcdefgh\xE2\x82", 8, 1, "abc...h\xE2\x82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFont fake(c.perCharacter, {{U'.', c.dotWidth}});
        String ellipsis;
        const String result = Font::ElideText(*fake.font, c.text, c.maxWidth, c.mode, &ellipsis);
        EXPECT_EQ(result, c.expected);
        // Even when the ellipsis is too wide the result is empty but not null.
        EXPECT_FALSE(result.IsNull());
        // A text that fits is returned before the ellipsis is written back, so only shortened
        // results can check it.
        if (result != c.text) {
            EXPECT_EQ(ellipsis, "...");  // the default is handed back
        }
    }
    // An ellipsis that is not null replaces the dots: "abc" and "~" are exactly 4 wide, which
    // still fits.
    FakeFont fake(1);
    String ellipsis("~");
    EXPECT_EQ(Font::ElideText(*fake.font, "abcdefgh", 4, 0, &ellipsis), "abc~");
}

TEST(AlignTextRect, PlacesTheBoxByAlignment) {
    struct Case {
        const char* name;
        int hAlign, vAlign;
        Rect box;
        int32_t roundedScale;
        Rect expected;
    };
    const UI::Point anchor{100, 50};
    // Centring on the anchor needs a default Rect to count as unusable. Then left is 100 - (10 +
    // 1) / 2 = 95 and top is 50 - 9 / 2 = 46.
    const Rect none{};
    // Rect lists left, right, top, bottom with inclusive ends, so 10 by 9 at the anchor is {100,
    // 109, 50, 58}. In the box the top offset is (0 + 19 + 2 - 9) / 2 = 6 at scale 1, but (0 + 19
    // + 1 - 9) / 2 = 5 at scale 2.
    const Case cases[] = {
        {"start", 0, 0, none, 1, {100, 109, 50, 58}},
        {"centre on the anchor", 1, 1, none, 1, {95, 104, 46, 54}},
        {"end before the anchor", 2, 2, none, 1, {90, 99, 41, 49}},
        // In a box the anchor is an offset from the centre; vertical centring rounds by the display scale.
        {"centre in a box at scale 1", 1, 1, {0, 99, 0, 19}, 1, {145, 154, 56, 64}},
        {"centre in a box at scale 2", 1, 1, {0, 99, 0, 19}, 2, {145, 154, 55, 63}},
        {"a box only centres", 2, 0, {0, 99, 0, 19}, 1, {90, 99, 50, 58}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UI::AlignTextRect(10, 9, anchor, c.hAlign, c.vAlign, c.box, c.roundedScale), c.expected);
    }
}

TEST(Font, ScalesPositionsAndWidthsByTheDisplayScale) {
    FakeFont fake(1);
    fake.renderer->fixedDeviceWidth = 41;
    // 41 device pixels at scale 2 are 20.5, which rounds up to 21.
    EXPECT_EQ(fake.font->MeasureText("label", 2.0f), 21);
    EXPECT_EQ(fake.font->MeasureText("label", 1.0f), 41);
    EXPECT_EQ(fake.font->MeasureText("label", 0.0f), 41);  // an impossible scale measures as 1
    EXPECT_EQ(fake.font->GetAscent(), 9);  // metrics are truncated
    EXPECT_EQ(fake.font->GetLineHeight(), 12);

    fake.renderer->fixedDeviceWidth = 30;
    std::vector<uint32_t> pixels(4 * 4);
    const UI::PixelTarget target{pixels.data(), {4, 4}, 4, 1.5f};
    const Rect drawn = fake.font->DrawText({10, 5}, "x", 0xFF000000, 255, {0, 99, 0, 99}, target, 0, 0, Rect{});
    EXPECT_EQ(fake.renderer->drawnAt, (UI::Point{15, 8}));  // 7.5 rounds away from zero
    // The clip's 100 pixels become 150, so its inclusive end is 149 and not 99 * 1.5.
    EXPECT_EQ(fake.renderer->drawnClip, (Rect{0, 149, 0, 149}));
    EXPECT_EQ(fake.renderer->drawnBox, Rect{});
    // The renderer's box is 30 by 13 device pixels at {15, 8}; the font hands it back scaled down
    // to the caller's coordinates.
    EXPECT_EQ(drawn, (Rect{15, 44, 8, 20}.Scale(1.0f / 1.5f)));
}

TEST(Font, WidthCacheAnswersRepeatsButNeverTransformedTextsOrFailures) {
    FakeFont fake(2);
    fake.host.widthCache = std::make_unique<UI::StringWidthCache>(FilePath("/nonexistent"), false);
    EXPECT_EQ(fake.font->GetStringWidth("abc", 1.0f), 6);
    EXPECT_EQ(fake.font->GetStringWidth("abc", 1.0f), 6);
    EXPECT_EQ(fake.renderer->measured, 1);
    // The fake measures 12 device pixels at scale 2, which the font turns back into 6.
    EXPECT_EQ(fake.font->GetStringWidth("abc", 2.0f), 6);  // another scale, another entry
    EXPECT_EQ(fake.renderer->measured, 2);

    fake.host.transform = [](const String& text) { return text + "!!"; };
    // The transformed text "abcd!!" has six characters of width 2. Both calls reach the renderer,
    // and the cache still holds just the two earlier entries.
    EXPECT_EQ(fake.font->GetStringWidth("abcd", 1.0f), 12);
    EXPECT_EQ(fake.font->GetStringWidth("abcd", 1.0f), 12);
    EXPECT_EQ(fake.renderer->measured, 4);
    EXPECT_EQ(fake.host.widthCache->GetEntryCount(), 2u);
    // Cleared so that the failure alone can keep the next width out of the cache.
    fake.host.transform = nullptr;

    // A renderer that could not measure answers its stand-in width, which must not outlive this run.
    fake.renderer->system = true;
    fake.renderer->failing = true;
    fake.renderer->fixedDeviceWidth = 10;
    EXPECT_EQ(fake.font->GetStringWidth("xyz", 1.0f), 10);
    EXPECT_EQ(fake.host.widthCache->GetEntryCount(), 2u);
}

TEST(ToolTipBreaks, EveryLineKeepsACharacterAndBreakingEnds) {
    struct Case {
        const char* name;
        const char* text;
        int32_t wrapWidth;
        const char* expected;
    };
    // In the first case the blank after "hello" is what overflows, and it is not yet a break
    // position, so the line ends at "hell". The next line "o worl" overflows after a blank was
    // passed and breaks behind that blank.
    const Case cases[] = {
        // Without a blank the character before the one that overflows starts the next line.
        {"blanks and the character before", "hello world foo", 5, "hell\no \nworl\nd foo"},
        {"after a hyphen", "ab-cdef", 4, "ab-\ncdef"},
        {"line feeds are kept and start a pass", "ab\ncdefgh", 3, "ab\ncd\nef\ngh"},
        {"fits", "short", 5, "short"},
        {"a character wider than the wrap", "WWW", 5, "W\nW\nW"},
        {"the second character overflows", "aW", 5, "a\nW"},
        {"never inside a UTF-8 sequence", "\xC3\xA4\xC3\xA4\xC3\xA4", 3, "\xC3\xA4\n\xC3\xA4\n\xC3\xA4"},
        {"empty", "", 5, ""},
    };
    // ASCII letters 1 wide, W 10 wide, each UTF-8 character 2 wide.
    const UI::TextWidthFunction width = [](const String& text) {
        int32_t total = 0;
        for (const char byte : text.Utf8()) {
            const auto b = static_cast<uint8_t>(byte);
            if (!UI::StartsCharacter(b)) continue;
            total += b == 'W' ? 10 : (b >= 0x80 ? 2 : 1);
        }
        return total;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UI::InsertToolTipBreaks(width, c.text, c.wrapWidth), c.expected);
    }
    // Each pass cuts off one W, so passes 0 to 1000 insert 1001 line feeds and the remaining 1999
    // characters stay on one line.
    const String many = UI::InsertToolTipBreaks(width, String(std::string(3000, 'W')), 5);
    EXPECT_EQ(std::count(many.Utf8().begin(), many.Utf8().end(), '\n'), 1001);  // the pass bound
}

TEST(ToolTipBreaks, LinesSplitAtLineFeedsWithEmptyLinesNull) {
    const std::vector<String> lines = UI::SplitLines("a\n\nbc\n");
    // The final line feed opens a fourth, empty line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_TRUE(lines[1].IsNull());
    EXPECT_EQ(lines[2], "bc");
    EXPECT_TRUE(lines[3].IsNull());
}

}  // namespace
