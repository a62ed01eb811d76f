// The scroll bars' and splitters' pictures, drawn at display scales 1 and 2 into a memory context and
// compared pixel for pixel with references built from the rectangles and colours derived by hand.

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/widgets/scroll/scroll_bar.h"
#include "ui/widgets/scroll/scroll_view.h"
#include "ui/widgets/scroll/splitter.h"

namespace UI {
namespace {

using namespace Testing;

constexpr Colour kPaper = 0xFF203040u;

struct ScrollDrawTest : ::testing::Test {
    FrameFixture fixture{{0, 299, 0, 299}};
    Frame* frame = fixture.frame.get();

    template <class Reference>
    void Expect(Window& w, Reference&& reference, const std::string& name) {
        ExpectDrawn(w, kPaper, std::forward<Reference>(reference), name);
    }
};

TEST_F(ScrollDrawTest, VectorBarDrawsARoundedTrackAndThumb) {
    // 12 x 40, range 0..100 at 50, page 50: the 36-pixel track gets the 12-pixel minimum thumb at 12.
    SimpleScrollBar vertical(frame, nullptr, "v", 1);
    vertical.SetGeometry(0, 0, 30, 40);
    vertical.SetRange({0, 100}, 50, 50);
    ASSERT_EQ(vertical.Width(), 12);
    ASSERT_EQ(vertical.GetTrackRect(), (Rect{3, 8, 2, 37}));
    ASSERT_EQ(vertical.GetThumbLength(), 12);
    ASSERT_EQ(vertical.GetThumbPosition(), 12);
    Expect(vertical, [](Picture& p) {
        p.DrawRect({3, 8, 2, 37}, 3, 1, SimpleScrollBar::kTrackColour, 255);
        p.DrawRect({3, 8, 14, 25}, 3, 1, SimpleScrollBar::kThumbColour, 255);
    }, "scrollbar-vertical");

    SimpleScrollBar horizontal(frame, nullptr, "h", 0);
    horizontal.SetGeometry(0, 0, 40, 30);
    horizontal.SetRange({0, 100}, 50, 50);
    ASSERT_EQ(horizontal.Height(), 12);
    ASSERT_EQ(horizontal.GetTrackRect(), (Rect{2, 37, 3, 8}));
    Expect(horizontal, [](Picture& p) {
        p.DrawRect({2, 37, 3, 8}, 3, 1, SimpleScrollBar::kTrackColour, 255);
        p.DrawRect({14, 25, 3, 8}, 3, 1, SimpleScrollBar::kThumbColour, 255);
    }, "scrollbar-horizontal");

    // Palette colours, read on each draw, and the window's alpha.
    fixture.canvas->GetPalette().colours["SliderColor"] = 0xFF40C040u;
    fixture.canvas->GetPalette().colours["SliderHandleColor"] = 0xFFC04040u;
    vertical.SetAlpha(128);
    Expect(vertical, [](Picture& p) {
        p.DrawRect({3, 8, 2, 37}, 3, 1, 0xFF40C040u, 128);
        p.DrawRect({3, 8, 14, 25}, 3, 1, 0xFFC04040u, 128);
    }, "scrollbar-palette");
}

TEST_F(ScrollDrawTest, EmptyRangeDrawsOnlyTheTrackAndOtherStylesNothing) {
    SimpleScrollBar bar(frame, nullptr, "v", 1);
    bar.SetGeometry(0, 0, 12, 40);
    bar.SetRange({5, 0}, 0, 50);
    Expect(bar, [](Picture& p) { p.DrawRect({3, 8, 2, 37}, 3, 1, SimpleScrollBar::kTrackColour, 255); },
           "scrollbar-empty-range");

    bar.SetRange({0, 100}, 50, 50);
    bar.SetStyle(2);
    EXPECT_EQ(bar.GetTrackRect(), Rect{});
    EXPECT_EQ(bar.GetDecrementArrowRect(), Rect{});
    EXPECT_EQ(bar.GetIncrementArrowRect(), Rect{});
    EXPECT_EQ(bar.GetMinimumThumbLength(), 0);
    Expect(bar, [](Picture&) {}, "scrollbar-style-2");
    // The bitmap look without its bitmaps has no parts either.
    bar.SetStyle(0);
    EXPECT_EQ(bar.GetTrackRect(), Rect{});
    Expect(bar, [](Picture&) {}, "scrollbar-style-0-without-bitmaps");
}

TEST_F(ScrollDrawTest, TallBarPlacesTheThumbTwoPixelsIntoTheTrack) {
    // 12 x 200: track {3, 8, 2, 197}, 196 long. Page 40 of 0..155 gives a 40-pixel thumb; value 10 puts it at
    // 10 x 156 / 155, rounded 10, drawn over rows 12 to 51.
    SimpleScrollBar bar(frame, nullptr, "v", 1);
    bar.SetGeometry(0, 0, 12, 200);
    bar.SetRange({0, 155}, 10, 40);
    EXPECT_EQ(bar.GetTrackRect(), (Rect{3, 8, 2, 197}));
    EXPECT_EQ(bar.GetThumbLength(), 40);
    EXPECT_EQ(bar.GetThumbPosition(), 10);
    EXPECT_EQ(bar.GetMinimumThumbLength(), 12);
    Expect(bar, [](Picture& p) {
        p.DrawRect({3, 8, 2, 197}, 3, 1, SimpleScrollBar::kTrackColour, 255);
        p.DrawRect({3, 8, 12, 51}, 3, 1, SimpleScrollBar::kThumbColour, 255);
    }, "scrollbar-12x200");
    SimpleScrollBar wide(frame, nullptr, "h", 0);
    wide.SetGeometry(0, 0, 300, 12);
    EXPECT_EQ(wide.GetTrackRect(), (Rect{2, 297, 3, 8}));
}

TEST_F(ScrollDrawTest, BitmapLookTilesCapsAndSlices) {
    // Tiny bitmaps of distinct colours: 12 x 4 buttons, 12 x 2 track caps, 12 x 1 track slice, 8 x 2 thumb
    // caps and an 8 x 1 thumb slice.
    const auto bitmap = [](Size s, Colour c) {
        auto b = DIBits::Create(s);
        for (std::size_t i = 0; i < b->PixelCount(); ++i) b->pixels[i] = c;
        return b;
    };
    SimpleScrollBar::Bitmaps bitmaps{
        bitmap({12, 4}, 0xFF0000FFu), bitmap({12, 4}, 0xFF00FF00u), bitmap({12, 2}, 0xFFFF0000u),
        bitmap({12, 2}, 0xFFFFFF00u), bitmap({12, 1}, 0xFF404040u), bitmap({8, 2}, 0xFFFF00FFu),
        bitmap({8, 2}, 0xFF00FFFFu), bitmap({8, 1}, 0xFFFFFFFFu)};
    SimpleScrollBar bar(frame, nullptr, "v", 1);
    bar.SetGeometry(0, 0, 12, 40);
    bar.SetStyle(0, bitmaps);
    bar.SetRange({0, 100}, 0, 100);
    // Track {0, 11, 8, 31} (4 + 4 below the button, 4 + 4 above the other); thumb minimum 4.
    ASSERT_EQ(bar.GetTrackRect(), (Rect{0, 11, 8, 31}));
    ASSERT_EQ(bar.GetIncrementArrowRect(), (Rect{0, 11, 36, 39}));
    ASSERT_EQ(bar.GetMinimumThumbLength(), 4);
    const int32_t len = bar.GetThumbLength();  // 24 x 100 / 201, rounded: 12
    ASSERT_EQ(len, 12);
    Expect(bar, [](Picture& p) {
        p.FillRect({0, 11, 0, 3}, 1, 0xFF0000FFu, 255);      // decrement button
        p.FillRect({0, 11, 36, 39}, 1, 0xFF00FF00u, 255);    // increment button
        p.FillRect({0, 11, 5, 6}, 1, 0xFFFF0000u, 255);      // track start at T's top (8 - 3)
        p.FillRect({0, 11, 7, 32}, 1, 0xFF404040u, 255);     // slices from 7 to 34 - 2
        p.FillRect({0, 11, 33, 34}, 1, 0xFFFFFF00u, 255);    // track end on T's bottom (31 + 3)
        // Thumb {2, 9, 8, 19}: caps of 2 rows, slices at x 2 between them, alpha 255 + 30 capped.
        p.FillRect({2, 9, 8, 9}, 1, 0xFFFF00FFu, 255);
        p.FillRect({2, 9, 10, 17}, 1, 0xFFFFFFFFu, 255);
        p.FillRect({2, 9, 18, 19}, 1, 0xFF00FFFFu, 255);
    }, "scrollbar-bitmaps");
}

TEST_F(ScrollDrawTest, SplittersFillTheirArea) {
    SimpleSplitter simple(frame, nullptr, "s", 1, false);
    simple.SetGeometry(0, 0, 10, 3);
    Expect(simple, [](Picture& p) { p.FillRect({0, 9, 0, 2}, 1, SimpleSplitter::kColour, 255); }, "splitter-simple");
    Splitter plain(frame, nullptr, "p", 0, false);
    plain.SetGeometry(0, 0, 3, 10);
    plain.SetAlpha(100);
    Expect(plain, [](Picture& p) { p.FillRect({0, 2, 0, 9}, 1, kWhite, 100); }, "splitter-base");
}

TEST_F(ScrollDrawTest, ScrollViewClipsItsItemsInsideTheOutline) {
    fixture.canvas->GetWidgetFactories().scrollBar = [](Frame* f, Window* parent, const String& name,
                                                        int32_t orientation) -> ScrollBar* {
        return new SimpleScrollBar(f, parent, name, orientation);
    };
    ScrollView view(frame, nullptr, "view", ScrollView::Layout::Vertical, ScrollView::Policy::WhenNeeded, kWhite);
    view.SetGeometry(0, 0, 30, 24);
    auto* item = new Testing::ProbeWindow(frame, &view, "item", nullptr);
    item->color = 0xFFFF8000u;
    item->SetGeometry(0, 0, 10, 30);
    view.InsertWindow(0, item);
    ASSERT_TRUE(view.GetVerticalBar()->IsVisible());
    view.SetScrollPosition(0, 2);
    // The item fills 18 x 30 from row -2; the bar is at x 18; the outline in white over everything.
    Expect(view, [](Picture& p) {
        p.FillRect({0, 17, 0, 23}, 1, 0xFFFF8000u, 255);
        p.DrawRect({21, 26, 2, 21}, 3, 1, SimpleScrollBar::kTrackColour, 255);
        // Range 0..6, page 24: a thumb of 20 x 24 / 31 = 15 at 2 x 5 / 6, rounded 2, drawn from row 2 + 2.
        p.DrawRect({21, 26, 4, 18}, 3, 1, SimpleScrollBar::kThumbColour, 255);
        for (const Span& s : Outline({0, 29, 0, 23}, kWhite)) p.FillRect(s.rect, 1, s.colour, s.alpha);
    }, "scrollview-clipped");
}

}  // namespace
}  // namespace UI
