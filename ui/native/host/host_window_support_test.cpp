/*
 * Checks the window-tree-free helpers with small tables and hand-numbered pixels. The throttle is
 * driven with made-up tick counts, so no test waits for real time. The bitmap tests share one tiny
 * snapshot whose bytes name their own column and row, which lets a wrong row order, stride or crop
 * show up as a wrong number. The last test sends the same snapshot through a headless window and
 * reads it back off the screen.
 */
#include "ui/native/host/host_window_support.h"

#include <gtest/gtest.h>

#include "platform/windowing/headless/headless_window_system.h"
#include "vnbase/util/clipboard.h"

namespace UI::Native {
namespace {

TEST(UpdateRequestThrottle, PostsOnceUntilHandledOrThreeSecondsOld) {
    struct Case {
        const char* name;
        uint32_t startMs;
    };
    // The second start is 1024 ms before the count rolls over, so start + 2999 is tick 1975. The
    // unsigned difference is still 2999, one short of the repost limit.
    const Case cases[] = {{"plain", 1000},
                          {"across the wrap", 0xFFFFFC00u}};  // start + 3000 rolls the 32-bit count over
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRequestThrottle throttle;
        int posts = 0;
        for (int i = 0; i < 100; ++i)
            posts += throttle.ShouldPost(c.startMs + static_cast<uint32_t>(i));
        EXPECT_EQ(posts, 1);
        // A refused request must not renew the recorded time; if it did, the request one
        // millisecond later would be refused as well.
        EXPECT_FALSE(throttle.ShouldPost(c.startMs + 2999));
        EXPECT_TRUE(throttle.ShouldPost(c.startMs + 3000));  // the first message was lost: replace it
        throttle.Clear();
        // This is 1 ms after the repost, far inside the three seconds, so it is Clear that lets it
        // through.
        EXPECT_TRUE(throttle.ShouldPost(c.startMs + 3001));  // handled: the next request posts at once
    }
}

TEST(SavedGeometry, RestoresOnlyTextWhoseSizeAgreesWithItsCorners) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<InclusiveRect> expected;
    };
    const Case cases[] = {
        {"saved rect", "[(10,20)-(109,219) 100x200]", InclusiveRect{10, 109, 20, 219}},
        {"negative corner", "[(-50,-60)-(49,39) 100x100]", InclusiveRect{-50, 49, -60, 39}},
        {"right edge one too far", "[(10,20)-(110,219) 100x200]", std::nullopt},
        {"bottom one short", "[(10,20)-(109,218) 100x200]", std::nullopt},
        {"empty size", "[(0,0)-(-1,-1) 0x0]", std::nullopt},
        // In 32-bit arithmetic left + width - 1 wraps to the given right and would pass.
        {"wrapping size", "[(2147483647,0)-(-2147483648,9) 2x10]", std::nullopt},
        {"number past 32 bits", "[(4294967306,20)-(109,219) 100x200]", std::nullopt},
        {"missing height", "[(10,20)-(109,219) 100x]", std::nullopt},
        {"empty", "", std::nullopt},
        {"other text", "Maximized", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseSavedGeometry(c.text), c.expected);
    }
}

// A 3 × 2 snapshot whose pixels number themselves: B = column, G = row, R = 0x50, A = 0x20.
struct Snapshot {
    // Three pixels take 12 bytes but the stride is 16. The four 0xEE bytes closing each row are
    // filler that must not reach the bitmap.
    uint8_t bytes[2][16] = {{0, 0, 0x50, 0x20, 1, 0, 0x50, 0x20, 2, 0, 0x50, 0x20, 0xEE, 0xEE, 0xEE, 0xEE},
                            {0, 1, 0x50, 0x20, 1, 1, 0x50, 0x20, 2, 1, 0x50, 0x20, 0xEE, 0xEE, 0xEE, 0xEE}};
    [[nodiscard]] Windowing::PixelView View() const { return {&bytes[0][0], 3, 2, 16}; }
};

uint32_t ReadLe(const std::vector<uint8_t>& block, std::size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t{block[at + i]} << (8 * i);
    return value;
}

TEST(ClipboardDib, HeaderThenRowsBottomFirst) {
    const Snapshot snapshot;
    const std::vector<uint8_t> block = BuildClipboardDib(snapshot.View(), {0, 2, 0, 1});
    // Two rows of 3 × 4 = 12 bytes make 24; with the filler copied it would be 32.
    ASSERT_EQ(block.size(), 40u + 24u);
    EXPECT_EQ(ReadLe(block, 0, 4), 40u);
    EXPECT_EQ(ReadLe(block, 4, 4), 3u);
    EXPECT_EQ(ReadLe(block, 8, 4), 2u);  // positive: bottom-up
    EXPECT_EQ(ReadLe(block, 12, 2), 1u);
    EXPECT_EQ(ReadLe(block, 14, 2), 32u);
    EXPECT_EQ(ReadLe(block, 20, 4), 24u);
    EXPECT_EQ(ReadLe(block, 24, 4), 72u);
    EXPECT_EQ(block[40 + 1], 1);       // first row: the bottom one (G = 1)
    EXPECT_EQ(block[40 + 12 + 1], 0);  // then the top one
    EXPECT_EQ(block[40 + 8], 2);       // third pixel of the row: B = column 2

    Util::Clipboard::SetData(nullptr, std::nullopt, {}, String());
    CopySnapshotToClipboard(nullptr, snapshot.View(), {0, 2, 0, 1});
    EXPECT_EQ(Util::Clipboard::GetData(nullptr, kClipboardFormatDib, 1000), block);
}

TEST(ClipboardDib, CaptureRectIsClampedToTheSnapshot) {
    const Snapshot snapshot;
    struct Case {
        const char* name;
        InclusiveRect capture;
        uint32_t width, height;
    };
    // Rects read left, right, top, bottom. {1, 9, 1, 9} keeps columns 1 and 2 of row 1, so 2 × 1;
    // {-5, 0, 0, 1} keeps column 0 of both rows, so 1 × 2. In the last case right is left - 1,
    // which is a width of zero.
    const Case cases[] = {
        {"past the right and bottom", {1, 9, 1, 9}, 2, 1},
        {"before the left", {-5, 0, 0, 1}, 1, 2},
        {"outside", {5, 9, 0, 1}, 0, 0},
        {"empty", {1, 0, 0, 1}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> block = BuildClipboardDib(snapshot.View(), c.capture);
        if (c.width == 0) {
            EXPECT_TRUE(block.empty());
            continue;
        }
        ASSERT_EQ(block.size(), 40u + c.width * c.height * 4);
        EXPECT_EQ(ReadLe(block, 4, 4), c.width);
        EXPECT_EQ(ReadLe(block, 8, 4), c.height);
    }
}

TEST(ScreenPixelColor, IsAlwaysOpaque) {
    Windowing::HeadlessWindowSystem system;
    const auto window = system.CreateWindow({.rect = {10, 10, 3, 2}});
    system.Show(window, false);
    const Snapshot snapshot;
    system.Present(window, snapshot.View(), {});
    // The window stands at (10,10), so screen point (12,11) is column 2, row 1: B = 2, G = 1, R =
    // 0x50. The snapshot's alpha of 0x20 gives way to 0xFF.
    EXPECT_EQ(GetScreenPixelColor(system, {12, 11}), 0xFF500102u);
    EXPECT_EQ(GetScreenPixelColor(system, {0, 0}), 0xFF000000u);  // no window there
}

}  // namespace
}  // namespace UI::Native
