/*
 * Drives scroll bars, splitters and scroll views by calling their mouse and wheel handlers
 * directly, then checks values, signals, capture, timers and layout. Time comes from a manual
 * clock that moves only when a test ticks it, and the pointer seen by repeats is set by hand. Bar
 * behaviour is tested on a bar with hard-coded rectangles, so the expected numbers can be worked
 * out from a 180-pixel track. Scroll views get real simple bars through the canvas's factory. Many
 * tests are tables of cases that set up their state again for each row.
 */
#include "ui/widgets/scroll/scroll_bar.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/widgets/scroll/scroll_view.h"
#include "ui/widgets/scroll/splitter.h"

namespace UI {
namespace {

// The time between two ticks. Timers are served on ticks, so a period is in effect rounded up to a
// multiple of this: 200 ms becomes 231 and 100 ms becomes 132.
constexpr uint32_t kTickMs = 33;

// A bar with 10-pixel arrows at both ends of a 12 x 200 window: track {0, 11, 10, 189} (180 long), minimum
// thumb 5.
class ArrowBar : public ScrollBar {
public:
    // The size must agree with the fixed rectangles below, which do not follow the window when it
    // is resized.
    explicit ArrowBar(Frame* frame) : ScrollBar(frame, nullptr, "bar", 1) { SetGeometry(0, 0, 12, 200); }
    Rect GetDecrementArrowRect() override { return {0, 11, 0, 9}; }
    Rect GetIncrementArrowRect() override { return {0, 11, 190, 199}; }
    Rect GetTrackRect() override { return {0, 11, 10, 189}; }
    int32_t GetMinimumThumbLength() override { return minimumThumb; }
    void Draw(DrawContext&) override {}
    // Read when the thumb is next computed; changing it does not update the thumb by itself.
    int32_t minimumThumb = 5;
};

// The centres of the two arrows, in the bar's own coordinates.
constexpr Point kDecrement{5, 5}, kIncrement{5, 195};

struct ScrollBarTest : ::testing::Test {
    // The members are built in this order: the frame comes from the fixture and the bar needs the
    // frame.
    Testing::FrameFixture fixture{{0, 399, 0, 299}};
    Frame* frame = fixture.frame.get();
    ArrowBar* bar = new ArrowBar(frame);
    std::vector<int32_t> values;
    std::vector<bool> ends;

    ScrollBarTest() {
        // Both signals are recorded in order, so a test can check how often something was emitted
        // as well as what.
        bar->ValueChangedSignal.Connect(*bar, [this](int32_t v) { values.push_back(v); });
        bar->EndReachedSignal.Connect(*bar, [this](bool end) { ends.push_back(end); });
    }
    // The bar goes in the destructor's body, before the members are destroyed, so it can still
    // reach its frame and canvas to stop timers.
    ~ScrollBarTest() override { delete bar; }
    // One canvas tick after another 33 ms on the manual clock.
    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The clock moves first, so the tick that follows sees the new time.
            fixture.platform.Advance(kTickMs);
            fixture.canvas->OnTick();
        }
    }
    // Repeats read the pointer from the platform and not from the press, so a test that holds a
    // button sets both. The bar's rectangles and the frame share their origin here, so one point
    // serves for both.
    void HoldPointerAt(Point p) { fixture.platform.cursorInFrame = p; }
};

TEST_F(ScrollBarTest, ArrowsStepATenthOfThePageAndTheTrackPages) {
    struct Case { const char* name; int32_t page; Point press; int32_t expected; };
    // At value 500 with page 100 the 16-pixel thumb sits at 82. The press at y 185 is 175 pixels
    // into the track and pages up, the one at y 12 is 2 pixels in and pages down.
    const Case cases[] = {
        {"decrement arrow", 100, kDecrement, 490},
        {"increment arrow", 100, kIncrement, 510},
        {"track after the thumb", 100, {5, 185}, 600},
        {"track before the thumb", 100, {5, 12}, 400},
        {"page 5: arrow step truncates to 0", 5, kIncrement, 500},
        {"page -5: step -0 too", -5, kDecrement, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->SetRange({0, 1000}, 500, c.page);
        EXPECT_TRUE(bar->MouseDown(c.press, 0));
        EXPECT_EQ(bar->GetValue(), c.expected);
        EXPECT_EQ(frame->GetCaptureWindow(), bar);
        EXPECT_TRUE(bar->MouseUp(c.press, 0));
        EXPECT_EQ(frame->GetCaptureWindow(), nullptr);
        // The release came before the delay ran out, so it is the delay timer that must be gone.
        EXPECT_TRUE(fixture.canvas->GetTimers().empty());
        bar->SetRange({0, 1000}, 500, c.page);
    }
    // The value was never at an end when an arrow was pressed, so no end was reported.
    EXPECT_TRUE(ends.empty());
}

TEST_F(ScrollBarTest, HeldArrowRepeatsOnWholeTicksUntilTheRelease) {
    bar->SetRange({0, 1000}, 500, 100);
    HoldPointerAt(kIncrement);
    bar->MouseDown(kIncrement, 0);
    EXPECT_EQ(values, (std::vector<int32_t>{510}));
    // The 200 ms delay ends on the seventh tick (231 ms); the 100 ms repeat then fires every fourth tick.
    Tick(6);
    // This is still the one-shot delay timer; the next tick replaces it with the repeat timer,
    // without a step.
    EXPECT_EQ(fixture.canvas->GetTimers().size(), 1u);
    Tick(1);
    // Three ticks are 99 ms, just short of the 100 ms interval, so the value has changed only
    // through the press itself.
    Tick(3);
    EXPECT_EQ(values.size(), 1u);
    Tick(1);
    EXPECT_EQ(values, (std::vector<int32_t>{510, 520}));
    // The pointer left the arrow: the repeat goes on but steps nothing.
    HoldPointerAt({5, 100});
    // Four ticks let the repeat fire once, with the pointer off the arrow.
    Tick(4);
    EXPECT_EQ(values.size(), 2u);
    HoldPointerAt(kIncrement);
    Tick(4);
    EXPECT_EQ(values.back(), 530);
    bar->MouseUp(kIncrement, 0);
    EXPECT_TRUE(fixture.canvas->GetTimers().empty());
    // Long enough for a forgotten repeat timer to show itself by raising the value past 530.
    Tick(10);
    EXPECT_EQ(values.back(), 530);
}

TEST_F(ScrollBarTest, SmallPageStillRepeatsWithoutChangingTheValue) {
    bar->SetRange({0, 1000}, 500, 5);
    HoldPointerAt(kIncrement);
    bar->MouseDown(kIncrement, 0);
    // Covers the delay and several repeats. The step is 5 / 10 = 0, so they run without emitting.
    Tick(20);
    EXPECT_EQ(bar->GetValue(), 500);
    EXPECT_EQ(fixture.canvas->GetTimers().size(), 1u);  // the repeat timer runs
    EXPECT_TRUE(values.empty());
    bar->MouseUp(kIncrement, 0);
}

TEST_F(ScrollBarTest, ArrowAtItsEndReportsTheEndOnceAndTheRepeatStaysSilent) {
    bar->SetRange({0, 1000}, 1000, 100);
    HoldPointerAt(kIncrement);
    bar->MouseDown(kIncrement, 0);
    // The press reports the end; the repeats only call Step, which clamps back to 1000 and stays
    // silent.
    Tick(30);
    bar->MouseUp(kIncrement, 0);
    EXPECT_EQ(ends, (std::vector<bool>{true}));
    // Moving the value from 1000 to 0 this way emits nothing, which is why values must still be
    // empty at the end.
    bar->SetRange({0, 1000}, 0, 100);
    bar->MouseDown(kDecrement, 0);
    bar->MouseUp(kDecrement, 0);
    EXPECT_EQ(ends, (std::vector<bool>{true, false}));
    EXPECT_TRUE(values.empty());
}

TEST_F(ScrollBarTest, SingleValueRangeStillCapturesAndRepeats) {
    // Equal bounds are not an empty range. The only value is both minimum and maximum, so either
    // arrow is at its end, yet the gesture runs as usual.
    bar->SetRange({7, 7}, 7, 100);
    bar->MouseDown(kIncrement, 0);
    EXPECT_EQ(frame->GetCaptureWindow(), bar);
    EXPECT_EQ(fixture.canvas->GetTimers().size(), 1u);
    EXPECT_EQ(ends, (std::vector<bool>{true}));
    bar->MouseUp(kIncrement, 0);
    EXPECT_EQ(frame->GetCaptureWindow(), nullptr);
    EXPECT_TRUE(fixture.canvas->GetTimers().empty());
}

TEST_F(ScrollBarTest, EmptyRangeOnlyReportsTheEndsAndAReleaseStillEndsAGesture) {
    // The maximum lies below the minimum, so the range is empty: the 5 is dropped for 0 and there
    // is no thumb.
    bar->SetRange({10, 0}, 5, 100);
    EXPECT_EQ(bar->GetValue(), 0);
    EXPECT_EQ(bar->GetThumbLength(), 0);
    bar->MouseDown(kDecrement, 0);
    bar->MouseDown(kIncrement, 0);
    // A press on the track of an empty range reports nothing, so just the two arrow presses show
    // up in ends.
    bar->MouseDown({5, 100}, 0);
    EXPECT_EQ(ends, (std::vector<bool>{false, true}));
    EXPECT_EQ(frame->GetCaptureWindow(), nullptr);
    bar->MouseWheel({5, 100}, 120, 0);
    EXPECT_EQ(bar->GetValue(), 0);

    // The range empties while the track is held: the release still frees the mouse and stops the repeat.
    bar->SetRange({0, 1000}, 500, 100);
    HoldPointerAt({5, 185});
    bar->MouseDown({5, 185}, 0);
    // The seventh tick swaps the delay for the repeat timer, so the range empties while the repeat
    // is running.
    Tick(8);
    // Makes sure that a timer really runs, or the check for no timers after the release would
    // prove nothing.
    ASSERT_EQ(fixture.canvas->GetTimers().size(), 1u);
    // Emptying the range does not end the gesture; that is left to the release.
    bar->SetRange({10, 0}, 0, 100);
    bar->MouseUp({5, 185}, 0);
    EXPECT_EQ(frame->GetCaptureWindow(), nullptr);
    EXPECT_TRUE(fixture.canvas->GetTimers().empty());
    EXPECT_EQ(bar->GetTrackingPart(), ScrollBar::Part::None);
    EXPECT_EQ(bar->GetValue(), 0);
}

TEST_F(ScrollBarTest, HeldTrackPagesUntilTheThumbReachesThePointer) {
    // Range 0..1000, page 100: thumb 180 x 100 / 1101 = 16 pixels.
    bar->SetRange({0, 1000}, 0, 100);
    EXPECT_EQ(bar->GetThumbLength(), 16);
    // The track starts at y 10, so this is 100 pixels into it.
    const Point pointer{5, 10 + 100};
    HoldPointerAt(pointer);
    bar->MouseDown(pointer, 0);
    // More than enough: the press pages to 100, the five further pages to 600 end by tick 27, and
    // the remaining repeats must leave the value alone. At 500 the thumb covers 82..97 and has not
    // reached the pointer yet.
    Tick(60);
    // Thumb positions per value: v x 164 / 1000. 600 puts it at 98..113, over the pointer at 100.
    EXPECT_EQ(bar->GetValue(), 600);
    // Together with the next check this says that the pointer lies on the thumb, without fixing
    // its exact place.
    EXPECT_LE(bar->GetThumbPosition(), 100);
    EXPECT_GE(bar->GetThumbPosition() + bar->GetThumbLength() - 1, 100);
    bar->MouseUp(pointer, 0);
}

TEST_F(ScrollBarTest, DraggingTheThumbMapsThePointerOntoTheRange) {
    // Page 100 of 0..100: the thumb is 180 x 100 / 201 = 90 pixels.
    bar->SetRange({0, 100}, 0, 100);
    ASSERT_EQ(bar->GetThumbLength(), 90);
    bar->MouseDown({5, 15}, 0);  // 5 pixels into the thumb
    EXPECT_EQ(bar->GetTrackingPart(), ScrollBar::Part::Thumb);
    // A drag follows the mouse moves and needs no repeat, so no timer is started.
    EXPECT_TRUE(fixture.canvas->GetTimers().empty());
    // y 60 is 50 pixels into the track; less the 5 pixels of the grip that leaves 45.
    bar->MouseMove({5, 60}, 0);  // 45 of the 90 free pixels
    EXPECT_EQ(bar->GetValue(), 50);
    // Far beyond either end of the track the value stops at the end of the range.
    bar->MouseMove({5, 500}, 0);
    EXPECT_EQ(bar->GetValue(), 100);
    bar->MouseMove({5, -50}, 0);
    EXPECT_EQ(bar->GetValue(), 0);
    bar->MouseUp({5, 0}, 0);
    bar->MouseMove({5, 60}, 0);  // no gesture: nothing
    EXPECT_EQ(bar->GetValue(), 0);
    // One entry for each change; the move after the release added none.
    EXPECT_EQ(values, (std::vector<int32_t>{50, 100, 0}));
}

TEST_F(ScrollBarTest, WheelNotchesScaleWithShiftAndCtrl) {
    struct Case { const char* name; int delta; unsigned modifiers; int32_t expected; };
    // The bar's default step is 40 per notch of 120. Ctrl gives 40 / 3 = 13.3, so 13, and Shift
    // with Ctrl gives 400 / 3 = 133.3, so 133; the division happens before the rounding.
    const Case cases[] = {
        {"one notch away lowers by 40", 120, 0, 5000 - 40},
        {"towards the user raises", -120, 0, 5000 + 40},
        {"Shift times 10", 120, Modifier::kShift, 5000 - 400},
        {"Ctrl divides by 3, half away", 120, Modifier::kCtrl, 5000 - 13},
        {"both", 120, Modifier::kShift | Modifier::kCtrl, 5000 - 133},
        {"half a notch", 60, 0, 5000 - 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start in the middle of a wide range keeps clamping out of the results.
        bar->SetRange({0, 10000}, 5000, 100);
        EXPECT_TRUE(bar->MouseWheel({5, 100}, c.delta, c.modifiers));
        EXPECT_EQ(bar->GetValue(), c.expected);
    }
}

TEST_F(ScrollBarTest, SetRangeEmitsNothingAndSkipsUnchangedInput) {
    bar->SetRange({0, 100}, 250, 10);
    EXPECT_EQ(bar->GetValue(), 100);  // clamped
    const int32_t position = bar->GetThumbPosition();
    // Clears the redraws left by the first SetRange, so the dirty rectangles checked below can
    // only come from the next call.
    fixture.Settle();
    // Passes 100, the clamped value. Passing 250 again would differ from the stored value and
    // count as a change.
    bar->SetRange({0, 100}, 100, 10);
    EXPECT_TRUE(frame->GetDirtyRects().empty());  // unchanged: the thumb is not even updated
    // With the same value in a range twice as long, the thumb moves from the end of its travel to
    // about the middle.
    bar->SetRange({0, 200}, 100, 10);
    EXPECT_NE(bar->GetThumbPosition(), position);
    bar->SetValue(-5);
    EXPECT_EQ(bar->GetValue(), 0);
    bar->SetValue(0);
    // The change from 100 to 0 was emitted once; setting 0 again and all the SetRange calls added
    // nothing.
    EXPECT_EQ(values, (std::vector<int32_t>{0}));
}

TEST_F(ScrollBarTest, ThumbLengthKeepsItsMinimumAndFitsTheTrack) {
    struct Case { const char* name; ScrollBar::Range range; int32_t page, minimum, expected; };
    // On the 180-pixel track the first case is 180 x 100 / 201 = 89.6, so 90. The second rounds to
    // 0 and is lifted to 5. A page of 0 skips the calculation and returns the track length.
    const Case cases[] = {
        {"proportional", {0, 100}, 100, 5, 90},
        {"below the minimum", {0, 100000}, 10, 5, 5},
        {"a minimum above the track wins", {0, 100000}, 10, 300, 300},
        {"a huge page fills the track", {0, 0}, 1000000, 5, 180},
        {"page 0 fills the track", {0, 100}, 0, 5, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->minimumThumb = c.minimum;
        // Empties the range first, so the next call is always a change. The first case equals the
        // bar's initial range, value and page and would otherwise be skipped, leaving the new
        // minimum unused.
        bar->SetRange({0, -1}, 0, 0);
        bar->SetRange(c.range, 0, c.page);
        EXPECT_EQ(bar->GetThumbLength(), c.expected);
    }
}

// ---- splitter ----------------------------------------------------------------------------------------------

TEST(Splitter, ReportsPositionsAtTheReleaseOrLiveInTheParentsCoordinates) {
    struct Case { const char* name; bool live; std::vector<int32_t> expected; };
    // Pressed 1 pixel into a bar at y 50, moved to local y 11 and 21, released at 31.
    const Case cases[] = {
        {"live update off: once at the release", false, {80}},
        {"live update on: each move, none at the release", true, {60, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::FrameFixture fixture;
        Window parent(fixture.frame.get(), nullptr, "parent");
        // The parent's offset of 10 must not appear in the reported positions, which are relative
        // to the parent.
        parent.SetGeometry(10, 10, 80, 200);
        SimpleSplitter splitter(fixture.frame.get(), &parent, "split", 1, c.live);
        splitter.SetGeometry(0, 50, 80, 3);
        std::vector<int32_t> positions;
        int ended = 0;
        splitter.MovedSignal.Connect(splitter, [&](Splitter* s, int32_t p) {
            EXPECT_EQ(s, &splitter);
            positions.push_back(p);
        });
        splitter.MoveEndedSignal.Connect(splitter, [&] { ++ended; });
        splitter.MouseUp({0, 1}, 0);  // no press before: nothing
        EXPECT_TRUE(positions.empty());
        // Grips the bar 1 pixel below its top at 50. Local y 11 therefore means 50 + 11 - 1 = 60,
        // and 21 means 70. The splitter only reports and stays where it is, so later points are
        // still relative to 50.
        splitter.MouseDown({0, 1}, 0);
        splitter.MouseMove({0, 11}, 0);
        splitter.MouseMove({0, 21}, 0);
        splitter.MouseUp({0, 31}, 0);
        EXPECT_EQ(positions, c.expected);
        // The end signal comes as often as the position: once for each live move, or once at the
        // release.
        EXPECT_EQ(ended, int(c.expected.size()));
        EXPECT_FALSE(splitter.IsDragging());
        EXPECT_EQ(fixture.frame->GetCaptureWindow(), nullptr);
        // After the release a move is no longer part of a drag and is reported as not handled.
        EXPECT_FALSE(splitter.MouseMove({0, 41}, 0));
    }
}

TEST(Splitter, SimpleSplitterIsThreePixelsThickWithTheSizingCursorOfItsDirection) {
    Testing::FrameFixture fixture;
    // Orientation 1 is a bar that lies flat and is dragged up and down, 0 an upright one dragged
    // sideways.
    SimpleSplitter horizontalBar(fixture.frame.get(), nullptr, "h", 1, false);
    SimpleSplitter verticalBar(fixture.frame.get(), nullptr, "v", 0, false);
    // Asks for 50 x 50 to show that the thickness stays fixed while the length is taken.
    horizontalBar.SetGeometry(0, 0, 50, 50);
    verticalBar.SetGeometry(0, 0, 50, 50);
    EXPECT_EQ(horizontalBar.Height(), 3);
    EXPECT_EQ(verticalBar.Width(), 3);
    ASSERT_NE(horizontalBar.cursor, nullptr);
    ASSERT_NE(verticalBar.cursor, nullptr);
    EXPECT_EQ(horizontalBar.cursor->GetShape(), Cursor::CursorShape::ArrowNS);
    EXPECT_EQ(verticalBar.cursor->GetShape(), Cursor::CursorShape::ArrowWE);
    // Press and release in place report the current leading edge.
    std::vector<int32_t> positions;
    verticalBar.SetPosition(17, 0);
    verticalBar.MovedSignal.Connect(verticalBar, [&](Splitter*, int32_t p) { positions.push_back(p); });
    // The grip of 2 pixels is taken off again at the release: 17 + 2 - 2 = 17.
    verticalBar.MouseDown({2, 9}, 0);
    verticalBar.MouseUp({2, 9}, 0);
    EXPECT_EQ(positions, (std::vector<int32_t>{17}));
}

// ---- scroll view -------------------------------------------------------------------------------------------

struct ScrollViewTest : ::testing::Test {
    Testing::FrameFixture fixture{{0, 399, 0, 299}};
    Frame* frame = fixture.frame.get();

    ScrollViewTest() {
        // The view gets its bars from this factory. Simple bars are 12 pixels thick, which the
        // expected sizes below build on.
        fixture.canvas->GetWidgetFactories().scrollBar = [](Frame* f, Window* parent, const String& name,
                                                            int32_t orientation) -> ScrollBar* {
            return new SimpleScrollBar(f, parent, name, orientation);
        };
    }
    Window* Item(ScrollView& view, const char* name, int32_t w, int32_t h) {
        // The size given here is only a start: list layouts stretch items across the view.
        auto* item = new Window(frame, &view, name);
        item->SetGeometry(0, 0, w, h);
        return item;
    }
    // A bar that does not exist and one that is hidden both count as not shown.
    static bool Shown(const ScrollBar* bar) { return bar != nullptr && bar->IsVisible(); }
};

TEST_F(ScrollViewTest, BarsFollowTheirPolicies) {
    using P = ScrollView::Policy;
    struct Case { const char* name; P h, v; Size content; bool wantH, wantV; };
    // A 100 x 100 view; both bars are 12 pixels thick.
    const Case cases[] = {
        {"content smaller than the view", P::WhenNeeded, P::WhenNeeded, {50, 50}, false, false},
        {"content exactly the view", P::WhenNeeded, P::WhenNeeded, {100, 100}, false, false},
        {"one pixel wider", P::WhenNeeded, P::WhenNeeded, {101, 50}, true, false},
        {"the horizontal bar makes the vertical one needed", P::WhenNeeded, P::WhenNeeded, {101, 95}, true, true},
        {"the vertical bar makes the horizontal one needed", P::WhenNeeded, P::WhenNeeded, {95, 101}, true, true},
        {"never on both axes", P::Never, P::Never, {500, 500}, false, false},
        {"always on both axes", P::Always, P::Always, {10, 10}, true, true},
        {"vertical always narrows the width", P::WhenNeeded, P::Always, {95, 10}, true, true},
        {"vertical never leaves the width", P::WhenNeeded, P::Never, {95, 500}, false, false},
        {"horizontal always lowers the height", P::Always, P::WhenNeeded, {10, 95}, true, true},
        {"horizontal never", P::Never, P::WhenNeeded, {500, 95}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollView view(frame, nullptr, "view", ScrollView::Layout::Free, c.h);
        // Set before the content size, so that the layout that follows sees both policies.
        view.verticalPolicy = c.v;
        view.SetContentSize(c.content.width, c.content.height);
        EXPECT_EQ(Shown(view.GetHorizontalBar()), c.wantH);
        EXPECT_EQ(Shown(view.GetVerticalBar()), c.wantV);
    }
}

TEST_F(ScrollViewTest, BarsSitAtTheEdgesWithTheContentAsRangeAndTheViewportAsPage) {
    ScrollView view(frame, nullptr, "view", ScrollView::Layout::Free);
    view.SetGeometry(0, 0, 200, 100);
    // Both bars are needed, which leaves a viewport of 188 x 88. The bars stop short of each
    // other's corner, and each range ends at content minus viewport.
    view.SetContentSize(500, 300);
    ScrollBar* h = view.GetHorizontalBar();
    ScrollBar* v = view.GetVerticalBar();
    ASSERT_TRUE(Shown(h) && Shown(v));
    EXPECT_EQ(h->GetName(), String("view Horizontal ScrollBar"));
    EXPECT_EQ(v->GetName(), String("view Vertical ScrollBar"));
    EXPECT_EQ(h->GetRect(), (Rect{0, 187, 88, 99}));
    EXPECT_EQ(v->GetRect(), (Rect{188, 199, 0, 87}));
    EXPECT_EQ(h->GetRange(), (ScrollBar::Range{0, 500 - 188}));
    EXPECT_EQ(h->GetPageSize(), 188);
    EXPECT_EQ(v->GetRange(), (ScrollBar::Range{0, 300 - 88}));
    // Moving a bar scrolls; the offset is clamped to the content.
    v->SetValue(50);
    EXPECT_EQ(view.GetScrollPosition(), (Point{0, 50}));
    view.SetScrollPosition(1000, -5);
    EXPECT_EQ(view.GetScrollPosition(), (Point{312, 0}));
    EXPECT_EQ(h->GetValue(), 312);
}

TEST_F(ScrollViewTest, ShadowBorderInsetsBarsAndTheViewport) {
    ScrollView view(frame, nullptr, "view", ScrollView::Layout::Free);
    view.SetGeometry(0, 0, 200, 100);
    // The inset needs both this style and a border colour, so the two are set before the layout is
    // checked.
    view.GetBorders().style = Borders::BorderStyle::ShadowFromTop;
    view.SetBorderColor(0xFF000000u);
    ASSERT_EQ(view.GetInset(), 2);
    view.SetContentSize(500, 300);
    ScrollBar* h = view.GetHorizontalBar();
    ScrollBar* v = view.GetVerticalBar();
    // Two pixels of inset on either side and 12 for the other bar leave 200 - 4 - 12 = 184 pixels,
    // from 2 to 185.
    EXPECT_EQ(h->GetRect(), (Rect{2, 185, 86, 97}));
    EXPECT_EQ(v->GetRect(), (Rect{186, 197, 2, 85}));
    EXPECT_EQ(h->GetPageSize(), 184 - 2);  // the page also loses the inset, as stated
    EXPECT_EQ(view.VisibleWidth(), 184);
    // Another style, or no colour: no inset.
    view.SetBorderColor(std::nullopt);
    EXPECT_EQ(view.GetInset(), 0);
    // The bars follow the view's enabled state.
    view.SetEnabled(false);
    EXPECT_FALSE(h->IsEnabled());
    EXPECT_FALSE(v->IsEnabled());
}

TEST_F(ScrollViewTest, ItemsTouchingTheViewportByOnePixelAreShown) {
    ScrollView view(frame, nullptr, "view", ScrollView::Layout::Free);
    view.SetContentSize(50, 1000);  // only the vertical bar: the viewport is 88 x 100
    Window* above = Item(view, "above", 10, 10);
    Window* first = Item(view, "first", 10, 10);
    Window* last = Item(view, "last", 10, 10);
    Window* below = Item(view, "below", 10, 10);
    // Scrolled to 100, the viewport shows rows 100 to 199. This item covers 90..99 and just misses
    // it, while the next covers 91..100 and shares one row.
    view.AddWindow(above, {0, 90});
    view.AddWindow(first, {0, 91});
    view.AddWindow(last, {0, 199});
    // Starts one row after the last visible one.
    view.AddWindow(below, {0, 200});
    view.SetScrollPosition(0, 100);
    EXPECT_FALSE(above->IsVisible());
    EXPECT_TRUE(first->IsVisible());
    EXPECT_EQ(first->GetRect().top, -9);
    EXPECT_TRUE(last->IsVisible());
    EXPECT_EQ(last->GetRect().top, 99);
    EXPECT_FALSE(below->IsVisible());
    // An item taken out is hidden even though its position is within the viewport.
    view.SetItemIncluded(first, false);
    EXPECT_FALSE(first->IsVisible());
}

TEST_F(ScrollViewTest, ScrollIntoViewMovesTheLeastNeeded) {
    ScrollView view(frame, nullptr, "view", ScrollView::Layout::Free);
    view.SetContentSize(50, 1000);
    Window* tall = Item(view, "tall", 10, 300);
    Window* small = Item(view, "small", 10, 20);
    view.AddWindow(tall, {0, 100});
    view.AddWindow(small, {0, 600});
    struct Case { const char* name; int32_t from; Window* target; int32_t expected; };
    // The viewport is 100 high, the tall item covers 100..399 and the small one 600..619. From 350
    // the tall item is reached by aligning its last row, 399 - 99 = 300; from 0 its first row at
    // 100 is nearer.
    const Case cases[] = {
        {"a tall item above: its bottom edge at the viewport's bottom", 350, tall, 300},
        {"a tall item below: its top at the viewport's top", 0, tall, 100},
        {"a small item below: its bottom at the bottom", 0, small, 520},
        {"a small item above: its top at the top", 700, small, 600},
        {"already at the top edge: stays", 100, tall, 100},
        {"unknown window: stays", 40, &view, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.SetScrollPosition(0, c.from);
        view.ScrollToWindow(c.target);
        EXPECT_EQ(view.GetScrollPosition().y, c.expected);
    }
    view.SetScrollPosition(0, 350);
    view.ScrollToWindow(tall);
    // The same case as the first row of the table, checked on the item's own rectangle.
    EXPECT_EQ(tall->GetRect().bottom, view.Height() - 1);
}

TEST_F(ScrollViewTest, VerticalListStacksIncludedItemsWithGaps) {
    ScrollView view(frame, nullptr, "view");
    view.itemGap = 5;
    Window* a = Item(view, "a", 10, 10);
    Window* b = Item(view, "b", 10, 20);
    Window* c = Item(view, "c", 10, 30);
    view.InsertWindow(0, a);
    view.InsertWindow(1, c);
    // Inserting at an index already taken pushes c back, so the order becomes a, b, c.
    view.InsertWindow(1, b);
    view.InsertWindow(7, Item(view, "ignored", 10, 10));  // past the end: nothing
    ASSERT_EQ(view.GetItems().size(), 3u);
    // The height of 70 fits into the view, so no bar takes away from the width of 100.
    EXPECT_EQ(view.GetContentSize(), (Size{100, 10 + 5 + 20 + 5 + 30}));
    EXPECT_EQ(b->GetRect(), (Rect{0, 99, 15, 34}));  // items take the view's width
    // With the first record excluded the first shown item still counts a gap (kept as it is), while the
    // layout puts it at the top.
    view.SetItemIncluded(a, false);
    EXPECT_EQ(view.GetContentSize().height, 5 + 20 + 5 + 30);
    EXPECT_EQ(b->GetRect().top, 0);
    EXPECT_EQ(c->GetRect().top, 25);
    EXPECT_FALSE(a->IsVisible());
    // A deleted item leaves the list.
    delete b;
    EXPECT_EQ(view.GetItems().size(), 2u);
    EXPECT_EQ(c->GetRect().top, 0);
}

TEST_F(ScrollViewTest, HorizontalListSumsWidthsWithoutGaps) {
    ScrollView view(frame, nullptr, "view", ScrollView::Layout::Horizontal);
    view.itemGap = 4;
    Window* a = Item(view, "a", 60, 10);
    Window* b = Item(view, "b", 70, 10);
    view.InsertWindow(0, a);
    view.InsertWindow(1, b);
    // 130 wide: the horizontal bar shows and the items lose its height.
    EXPECT_EQ(view.GetContentSize(), (Size{130, 100 - 12}));
    EXPECT_EQ(a->GetRect(), (Rect{0, 59, 0, 87}));
    EXPECT_EQ(b->GetRect().left, 64);
}

TEST_F(ScrollViewTest, SplitterResizesThePreviousItemWithinItsExtents) {
    struct Case { const char* name; int32_t drag; std::optional<int32_t> minimum, maximum; bool keepInView;
                  int32_t expected; };
    // The item above starts at 50 pixels and the drag is added to that before clamping: -10 gives
    // 40, and -100 would give -50, which the minimum turns into 20, or into 1 without one.
    const Case cases[] = {
        {"follows the drag", -10, 20, 80, false, 40},
        {"clamped to the minimum", -100, 20, 80, false, 20},
        {"clamped to the maximum", 100, 20, 80, false, 80},
        {"no minimum: at least 1", -100, std::nullopt, std::nullopt, false, 1},
        {"no maximum: unbounded", 100, std::nullopt, std::nullopt, false, 150},
        {"unbounded past the view's end", 250, std::nullopt, std::nullopt, false, 300},
        // 103 of 300 pixels are used: the item grows by at most the 197 left, so the list ends at row 299.
        {"keep items in view stops at the view's end", 250, std::nullopt, std::nullopt, true, 247},
        {"keep items in view, a drag that fits", 100, std::nullopt, std::nullopt, true, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollView view(frame, nullptr, "view");
        view.SetGeometry(0, 0, 100, 300);
        view.keepItemsInView = c.keepInView;
        Window* above = Item(view, "above", 10, 50);
        auto* splitter = new SimpleSplitter(frame, &view, "split", 1, false);
        view.InsertWindow(0, above, c.minimum, c.maximum);
        view.InsertWindow(1, splitter);
        view.InsertWindow(2, Item(view, "below", 10, 50));
        ASSERT_EQ(splitter->GetRect().top, 50);
        splitter->MouseDown({5, 1}, 0);
        // The splitter does not report live, so the resize happens at this release. The 1 is the
        // grip, which leaves exactly the drag.
        splitter->MouseUp({5, 1 + c.drag}, 0);
        EXPECT_EQ(above->Height(), c.expected);
        // Record 1 is the splitter, which must start where the resized item ends.
        EXPECT_EQ(view.GetItems()[1].position.y, c.expected);  // the splitter follows in the list
    }
}

TEST_F(ScrollViewTest, WheelGoesToTheVerticalBarUnlessRefused) {
    struct Case { const char* name; bool ignore; ScrollView::Policy vertical; unsigned modifiers; bool handled; };
    const unsigned ctrlShift = Modifier::kCtrl | Modifier::kShift;
    // With the ignore flag set, only Ctrl and Shift together are passed on; Ctrl alone still
    // scrolls.
    const Case cases[] = {
        {"plain wheel", false, ScrollView::Policy::WhenNeeded, 0, true},
        {"Ctrl+Shift handled when not ignored", false, ScrollView::Policy::WhenNeeded, ctrlShift, true},
        {"Ctrl+Shift passed on when ignored", true, ScrollView::Policy::WhenNeeded, ctrlShift, false},
        {"Ctrl alone with ignore set", true, ScrollView::Policy::WhenNeeded, Modifier::kCtrl, true},
        {"vertical policy never", false, ScrollView::Policy::Never, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollView view(frame, nullptr, "view", ScrollView::Layout::Free);
        view.ignoreCtrlShiftWheel = c.ignore;
        view.verticalPolicy = c.vertical;
        view.SetContentSize(50, 1000);
        // Starts away from both ends, so a handled wheel is sure to move. Set before the signal is
        // connected, so this move is not counted.
        view.SetScrollPosition(0, 500);
        std::vector<Point> scrolled;
        view.ScrolledSignal.Connect(view, [&](Point p) { scrolled.push_back(p); });
        EXPECT_EQ(view.MouseWheelPrecise({10, 10}, 0, 120, c.modifiers), c.handled);
        EXPECT_EQ(view.GetScrollPosition().y == 500, !c.handled);
        // Exactly one signal for a handled wheel: the bar and the view update each other without a
        // second emission.
        EXPECT_EQ(scrolled.size(), c.handled ? 1u : 0u);
    }
}

TEST_F(ScrollViewTest, WithoutAScrollBarFactoryTheViewHasNoBars) {
    // Replaces the factory the fixture installed, before the view is created.
    fixture.canvas->GetWidgetFactories().scrollBar = nullptr;
    ScrollView view(frame, nullptr, "view", ScrollView::Layout::Free);
    view.SetContentSize(500, 500);
    EXPECT_EQ(view.GetHorizontalBar(), nullptr);
    EXPECT_EQ(view.GetVerticalBar(), nullptr);
    EXPECT_FALSE(view.MouseWheelPrecise({10, 10}, 0, 120, 0));
    // Scrolling by code does not depend on the bars: the offset is kept by the view itself.
    view.SetScrollPosition(50, 60);
    EXPECT_EQ(view.GetScrollPosition(), (Point{50, 60}));
}

}  // namespace
}  // namespace UI
