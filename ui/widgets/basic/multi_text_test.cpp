/*
 * Checks line breaking on its own and then the window that shows the lines. The table cases pass a
 * made-up measuring function to BreakTextLines, so their expected lines follow from arithmetic and
 * need no font. The window tests use a fixture frame and compare against the sizes the line
 * windows report, which keeps them free of fixed font metrics.
 */
#include "ui/widgets/basic/multi_text.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"

namespace UI {
namespace {

// Every character 10 pixels wide, a blank 5: widths derived by hand.
int32_t TenPixels(const String& s) {
    int32_t width = 0;
    // Continuation bytes add nothing, so a two-byte character counts 10 and three of them 30, just
    // too wide for the 25 of the UTF-8 case.
    for (char byte : s.Utf8())
        if (StartsCharacter(static_cast<uint8_t>(byte))) width += byte == ' ' ? 5 : 10;
    return width;
}

struct BreakCase {
    const char* name;
    const char* text;
    int32_t width;
    bool sizeToText;
    std::vector<BrokenLine> expected;
};

// In the tab case "ab" measures 20, so wrapped lines get indent 22. Without the tab, "abcd e" is
// 55 and "abcd ef" 65, over the 60 allowed, and the cut goes back to the blank after "abcd".
const std::vector<BreakCase> kBreakCases = {
    {"line feed", "A\nB", 100, false, {{"A", 0}, {"B", 0}}},
    {"trailing line feed adds an empty line", "A\n", 100, false, {{"A", 0}, {"", 0}}},
    {"leading line feed", "\nA", 100, false, {{"", 0}, {"A", 0}}},
    {"the blank at the break goes to neither line", "ab cd", 30, false, {{"ab", 0}, {"cd", 0}}},
    {"a word too wide is cut where it stops fitting", "abcdef", 30, false, {{"abc", 0}, {"def", 0}}},
    {"never inside a UTF-8 character", "\xC3\xA9\xC3\xA9\xC3\xA9", 25, false,
     {{"\xC3\xA9\xC3\xA9", 0}, {"\xC3\xA9", 0}}},
    // Each character alone is wider than the window: one line each, and breaking ends.
    {"wider than the window", "WWW", 1, false, {{"W", 0}, {"W", 0}, {"W", 0}}},
    {"tab indents the wrapped lines", "ab\tcd ef gh", 60, false, {{"abcd", 0}, {"ef gh", 22}}},
    {"line feed resets the indent", "a\tbb cc\ndd", 30, false, {{"abb", 0}, {"cc", 12}, {"dd", 0}}},
    {"size to text splits only at line feeds", "abcdef gh\ni", 10, true, {{"abcdef gh", 0}, {"i", 0}}},
    {"no width keeps the text", " a b ", 0, false, {{" a b ", 0}}},
    {"empty text is one empty line", "", 50, false, {{"", 0}}},
};

TEST(BreakTextLines, BreaksAtLineFeedsBlanksAndInsideWords) {
    for (const auto& c : kBreakCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BreakTextLines(c.text, c.width, c.sizeToText, &TenPixels), c.expected);
    }
}

struct MultiTextTest : ::testing::Test {
    Testing::FrameFixture fixture{{0, 199, 0, 99}};
    // Initialised from `fixture`, so it has to be declared after it.
    Frame* frame = fixture.frame.get();
};

TEST_F(MultiTextTest, LinesArePlacedByJustificationBelowEachOther) {
    MultiText text(frame, nullptr, "multi", "A\nBB", checked_value<uint32_t>::Invalid(0), false, Justification::Left);
    text.lineSpacing = 3;
    text.SetGeometry(0, 0, 100, 60);
    // The constructor already made the window 100 wide, so SetGeometry keeps the old lines; the
    // new spacing needs this explicit rebuild.
    text.RebuildLines();
    ASSERT_EQ(text.GetLines().size(), 2u);
    const Text& first = *text.GetLines()[0];
    const Text& second = *text.GetLines()[1];
    EXPECT_EQ(first.GetName(), String("Text 0"));
    EXPECT_EQ(second.GetName(), String("Text 1"));
    EXPECT_EQ(first.GetRect().top, 0);
    EXPECT_EQ(second.GetRect().top, first.Height() + 3);

    ASSERT_TRUE(text.SetProperty<Justification>("Justification", Justification::Right));
    // The property change replaced the line windows, so `first` and `second` are dangling and the
    // line is fetched again. Right edges are inclusive: width 100 ends at 99.
    EXPECT_EQ(text.GetLines()[1]->GetRect().right, 99);
    ASSERT_TRUE(text.SetProperty<Justification>("Justification", Justification::Center));
    const Text& centred = *text.GetLines()[1];
    EXPECT_EQ(centred.GetRect().left, 50 - centred.Width() / 2);

    // Resizing to the same size keeps the line windows.
    const Text* kept = text.GetLines()[0].get();
    text.SetGeometry(0, 0, 100, 60);
    EXPECT_EQ(text.GetLines()[0].get(), kept);

    // Narrowed to its widest line it keeps its lines, centred on the new width (broken anew, a line's
    // untrimmed blank could split it further); a new height alone keeps them too.
    text.SizeWidthToText();
    ASSERT_EQ(text.Width(), text.GetLines()[1]->Width());
    EXPECT_EQ(text.GetLines()[0].get(), kept);
    EXPECT_EQ(kept->GetRect().left, text.Width() / 2 - kept->Width() / 2);
    text.SetGeometry(0, 0, text.Width(), 20);
    EXPECT_EQ(text.GetLines()[0].get(), kept);
}

TEST_F(MultiTextTest, HeightForLinesCountsSpacingBetweenLines) {
    MultiText text(frame, nullptr, "multi", "x");
    text.lineSpacing = -3;
    const int32_t lineHeight = text.GetLines()[0]->Height();
    ASSERT_GT(lineHeight, 0);
    text.SetHeightForLines(3);
    // Three lines have two gaps of -3 between them, hence the 6.
    EXPECT_EQ(text.Height(), 3 * lineHeight - 6);
    text.SetHeightForLines(0);
    EXPECT_EQ(text.Height(), 3);  // no lines: minus the spacing

    // With sizeToText on, the constructor fits the window to its lines and the long line does not
    // wrap at the initial width of 100. Spacing is still 0, so the height is two plain line
    // heights.
    MultiText sized(frame, nullptr, "sized", "a long line\nb", checked_value<uint32_t>::Invalid(0), true);
    EXPECT_EQ(sized.Width(), sized.GetLines()[0]->Width());
    EXPECT_EQ(sized.Height(), 2 * lineHeight);
}

}  // namespace
}  // namespace UI
