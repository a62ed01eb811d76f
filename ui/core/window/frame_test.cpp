/*
 * Drives a frame through a scripted platform and a recording host, and checks which window hooks
 * run, in which order and with which coordinates. Probe windows write each call to a shared log as
 * name, hook and position in the window's own coordinates, and report an event as handled if the
 * hook is listed in their takes set. Besides mouse routing, the tests cover drop types, the end of
 * a frame's life, tool tip state, accessibility events, and the dirty region with its paint
 * passes. Most clear the log or settle the frame after making windows, so that the comparison
 * covers just the events under test.
 */
#include <gtest/gtest.h>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/window_test_support.h"

namespace UI {
namespace {

using Testing::FrameFixture;
using Testing::ProbeWindow;
using Log = std::vector<std::string>;

// ---- mouse routing ----------------------------------------------------------------------------------------

TEST(FrameMouse, TheUpperSiblingFirstThenTheLowerThenTheParent) {
    // The click at (25, 25) is (5, 5) for the upper window at 20, (15, 15) for the lower one at 10
    // and (25, 25) for the parent. Siblings made later lie on top and are asked first; routing
    // stops at the first window that takes the event.
    struct Case { const char* name; std::set<std::string> upperTakes, lowerTakes; Log expected; };
    const Case cases[] = {
        {"nobody takes it", {}, {}, {"upper:MouseDown@5,5", "lower:MouseDown@15,15", "parent:MouseDown@25,25"}},
        {"the upper takes it", {"MouseDown"}, {}, {"upper:MouseDown@5,5"}},
        {"the lower takes it", {}, {"MouseDown"}, {"upper:MouseDown@5,5", "lower:MouseDown@15,15"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        ProbeWindow* parent = f.Make(nullptr, "parent", {0, 99, 0, 99});
        ProbeWindow* lower = f.Make(parent, "lower", {10, 49, 10, 49});
        ProbeWindow* upper = f.Make(parent, "upper", {20, 59, 20, 59});
        upper->takes = c.upperTakes;
        lower->takes = c.lowerTakes;
        f.log.clear();
        // The frame reports the event as handled exactly when one of the two siblings took it; the
        // parent takes nothing in these cases.
        EXPECT_EQ(f.frame->HandleMouse(MouseEvent::kLeftDown, {25, 25}, 0), !c.upperTakes.empty() || !c.lowerTakes.empty());
        EXPECT_EQ(f.log, c.expected);
    }
}

// The raw kinds the host and the back ends hand in, each to its hook; a number outside the list reaches none.
TEST(FrameMouse, EachRawKindReachesItsHook) {
    struct Case { const char* name; int type; unsigned modifiers; Log expected; bool handled; };
    // A double click arrives at the same hook as a press. The move holds the right button because
    // a move without buttons would not reach this window, and 120 is the wheel amount that the log
    // shows in brackets.
    const Case cases[] = {
        {"left down", 0, 0, {"w:MouseDown@5,5"}, true},
        {"left up", 1, 0, {"w:MouseUp@5,5"}, true},
        {"left double click", 2, 0, {"w:MouseDown@5,5"}, true},
        {"right down", 3, 0, {"w:RightMouseDown@5,5"}, true},
        {"right up", 4, 0, {}, false},  // the probe leaves RightMouseUp alone
        {"right double click", 5, 0, {"w:RightMouseDown@5,5"}, true},
        {"move with the right button held", 6, Modifier::kRightButton, {"w:MouseMove@5,5"}, true},
        {"wheel", 7, 0, {"w:MouseWheel(120)@5,5"}, true},
        {"cursor update", 8, 0, {}, false},
        {"past the list", 9, 0, {}, false},
        {"negative", -1, 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        ProbeWindow* w = f.Make(nullptr, "w", {0, 99, 0, 99});
        w->takes = {"MouseDown", "MouseUp", "RightMouseDown", "MouseMove", "MouseWheel"};
        f.log.clear();
        EXPECT_EQ(f.frame->HandleMouse(c.type, {5, 5}, c.modifiers, 0, 120), c.handled);
        EXPECT_EQ(f.log, c.expected);
    }
}

TEST(FrameMouse, HiddenOrDisabledWindowsAndPointsOutsideGetNothing) {
    FrameFixture f;
    ProbeWindow* hidden = f.Make(nullptr, "hidden", {0, 49, 0, 49});
    ProbeWindow* disabled = f.Make(nullptr, "disabled", {0, 49, 0, 49});
    // Lies on top of the other two and takes nothing, so routing goes on below it. That the log
    // has no entry from them shows they were skipped. It is also wider than the 100-pixel frame,
    // which makes the second click possible.
    f.Make(nullptr, "wide", {0, 199, 0, 49});
    hidden->Hide();
    disabled->SetEnabled(false);
    f.log.clear();
    f.frame->HandleMouse(MouseEvent::kLeftDown, {10, 10}, 0);
    f.frame->HandleMouse(MouseEvent::kLeftDown, {150, 10}, 0);  // inside the window, outside the frame
    EXPECT_EQ(f.log, (Log{"wide:MouseDown@10,10"}));
}

TEST(FrameMouse, MovesWithoutButtonsReachOnlyCaptureAndWindowsThatAskForThem) {
    FrameFixture f;
    ProbeWindow* plain = f.Make(nullptr, "plain", {0, 99, 0, 99});
    ProbeWindow* tracking = f.Make(plain, "tracking", {0, 49, 0, 49});
    tracking->wantsAllMouseMoves = true;
    f.log.clear();
    // Nothing is held and the window under (60, 60) has not asked for moves, so this one is lost.
    // The third move reaches the same window because a button is held.
    f.frame->HandleMouse(MouseEvent::kMove, {60, 60}, 0);
    f.frame->HandleMouse(MouseEvent::kMove, {10, 10}, 0);
    f.frame->HandleMouse(MouseEvent::kMove, {60, 60}, Modifier::kLeftButton);
    EXPECT_EQ(f.log, (Log{"tracking:MouseMove@10,10", "plain:MouseMove@60,60"}));
    f.log.clear();
    // With the capture set, the holder gets moves it did not ask for, and the tracking child under
    // the pointer gets none.
    f.frame->CaptureMouse(plain);
    f.frame->HandleMouse(MouseEvent::kMove, {10, 10}, 0);
    EXPECT_EQ(f.log, (Log{"plain:MouseMove@10,10"}));
}

TEST(FrameMouse, CaptureHandOverSendsTheOldHolderAMouseUpAtTheOrigin) {
    FrameFixture f;
    ProbeWindow* a = f.Make(nullptr, "a", {10, 19, 10, 19});
    ProbeWindow* b = f.Make(nullptr, "b", {30, 39, 30, 39});
    f.frame->CaptureMouse(a);
    f.log.clear();
    // Handing the capture on ends the old holder's press with a button up at its own (0, 0),
    // wherever the pointer is.
    f.frame->CaptureMouse(b);
    EXPECT_EQ(f.log, (Log{"a:MouseUp@0,0"}));
    EXPECT_EQ(f.frame->GetCaptureWindow(), b);
    EXPECT_EQ(f.platform.captured, f.native);
    f.log.clear();
    // The point lies outside the holder, which still gets it, relative to its corner: 12 - 30 =
    // -18.
    f.frame->HandleMouse(MouseEvent::kLeftUp, {12, 12}, 0);
    EXPECT_EQ(f.log, (Log{"b:MouseUp@-18,-18"}));
    f.frame->ReleaseMouse();
    EXPECT_EQ(f.frame->GetCaptureWindow(), nullptr);
    EXPECT_EQ(f.platform.captured, nullptr);
}

TEST(FrameMouse, HoverEntersAndLeavesAndThePointerLeavingEmptiesIt) {
    FrameFixture f;
    // Set by hand, as no host reports the pointer entering in this test.
    f.frame->pointerInside = true;
    ProbeWindow* a = f.Make(nullptr, "a", {0, 49, 0, 99});
    ProbeWindow* b = f.Make(nullptr, "b", {50, 99, 0, 99});
    a->wantsAllMouseMoves = b->wantsAllMouseMoves = true;
    f.log.clear();
    f.frame->HandleMouse(MouseEvent::kMove, {10, 10}, 0);
    f.frame->HandleMouse(MouseEvent::kMove, {60, 10}, 0);
    // The window being left hears first, then the new one enters, then the move is delivered. The
    // leave position is in the old window's coordinates and may lie outside it.
    EXPECT_EQ(f.log, (Log{"a:Enter@10,10", "a:MouseMove@10,10", "a:Leave@60,10", "b:Enter@10,10", "b:MouseMove@10,10"}));
    f.log.clear();
    // A point in frame coordinates: 120 less the window's left edge of 50 gives the 70 in the log.
    f.frame->PointerLeft({120, 10});
    EXPECT_EQ(f.log, (Log{"b:Leave@70,10"}));
    EXPECT_TRUE(f.frame->GetHoveredWindows().empty());
    EXPECT_FALSE(f.frame->pointerInside);
}

TEST(FrameMouse, WithoutANativeWindowNothingIsHandled) {
    Native::ScriptedPlatform platform;
    Canvas canvas("c");
    // Not attached to a host, so there is no native window and the frame refuses the event before
    // looking at its windows.
    Frame frame(&canvas, {0, 0}, {0, 99, 0, 99});
    std::vector<std::string> log;
    auto* w = new ProbeWindow(&frame, nullptr, "w", &log);
    w->takes = {"MouseDown"};
    EXPECT_FALSE(frame.HandleMouse(MouseEvent::kLeftDown, {0, 0}, 0));
    EXPECT_TRUE(log.empty());
}

TEST(FrameMouse, ClientPointsAreTakenRelativeToTheFrameOrigin) {
    Native::ScriptedPlatform platform;
    Canvas canvas("c");
    Frame frame(&canvas, {100, 50}, {0, 99, 0, 99});
    frame.AttachToHost(reinterpret_cast<Native::NativeWindow>(1), nullptr);
    std::vector<std::string> log;
    new ProbeWindow(&frame, nullptr, "w", &log);
    // The frame starts at (100, 50) in the client area, so this point is the window's own (0, 0).
    frame.HandleMouse(MouseEvent::kLeftDown, {100, 50}, 0);
    EXPECT_EQ(log, (Log{"w:MouseDown@0,0"}));
}

TEST(FrameMouse, TheCursorComesFromTheDeepestWindowWithOneOrIsTheArrow) {
    FrameFixture f;
    ProbeWindow* outer = f.Make(nullptr, "outer", {0, 99, 0, 99});
    ProbeWindow* inner = f.Make(outer, "inner", {0, 49, 0, 49});
    outer->cursor = std::make_unique<CursorSpec>(Cursor::CursorShape::Hand);
    outer->hasOwnCursor = true;
    inner->cursor = std::make_unique<CursorSpec>(Cursor::CursorShape::IBeam);
    inner->hasOwnCursor = true;
    EXPECT_TRUE(f.frame->HandleMouse(MouseEvent::kMove, {10, 10}, 0));  // a move with a cursor window counts
    EXPECT_TRUE(f.frame->HandleMouse(MouseEvent::kMove, {70, 70}, 0));
    // The cursor object stays in place; clearing the flag alone makes the frame ignore it. With no
    // cursor window left the move counts as unhandled.
    outer->hasOwnCursor = false;
    EXPECT_FALSE(f.frame->HandleMouse(MouseEvent::kMove, {70, 70}, 0));
    f.frame->HandleMouse(MouseEvent::kLeftDown, {10, 10}, 0);  // clicks leave the cursor alone
    // Three entries for three moves that chose a cursor: inner, outer, then the arrow. The click
    // in between would show up as a fourth.
    EXPECT_EQ(f.platform.cursorsSet, (std::vector<Native::NativeCursor>{
        inner->cursor->GetNativeCursor(), outer->cursor->GetNativeCursor(), GetArrowCursor()}));
}

TEST(FrameMouse, ButtonDownsFocusTheNativeWindowAndTheDesignToolsComeFirst) {
    FrameFixture f;
    ProbeWindow* w = f.Make(nullptr, "w", {0, 99, 0, 99});
    w->takes = {"MouseDown"};
    // Without the focus on the native window, a press must ask for it.
    f.platform.focused = nullptr;
    f.log.clear();
    f.frame->HandleMouse(MouseEvent::kRightDown, {1, 1}, 0);
    EXPECT_EQ(f.platform.focusRequests, std::vector<Native::NativeWindow>{f.native});
    auto design = std::make_unique<Testing::ActiveDesign>(f.frame.get());
    design->takeMouse = true;
    f.frame->SetDesign(std::move(design));
    EXPECT_TRUE(f.frame->HandleMouse(MouseEvent::kLeftDown, {1, 1}, 0));
    // The left press is missing because the design tools took it before the window was asked.
    EXPECT_EQ(f.log, (Log{"w:RightMouseDown@1,1"}));
}

// Hooks that delete windows or take the capture while the frame routes leave nothing dangling (ASan
// watches the walk).
TEST(FrameMouse, HooksThatDeleteOrCaptureDuringRouting) {
    FrameFixture f;
    f.frame->pointerInside = true;
    ProbeWindow* parent = f.Make(nullptr, "parent", {0, 99, 0, 99});
    ProbeWindow* lower = f.Make(parent, "lower", {0, 49, 0, 49});
    ProbeWindow* upper = f.Make(parent, "upper", {0, 49, 0, 49});
    // Deletes the sibling that would have been asked next, while the frame is still routing the
    // press.
    upper->during["MouseDown"] = [&] { delete lower; };
    f.frame->HandleMouse(MouseEvent::kLeftDown, {5, 5}, 0);
    EXPECT_EQ(parent->GetChildren(), std::vector<Window*>{upper});

    // Deletes the parent, and with it the window whose hook is running, so the frame may touch
    // neither of them afterwards.
    upper->during["MouseDown"] = [&] { delete parent; };
    f.frame->HandleMouse(MouseEvent::kLeftDown, {5, 5}, 0);
    EXPECT_TRUE(f.frame->GetTopLevelWindows().empty());

    ProbeWindow* taker = f.Make(nullptr, "taker", {0, 99, 0, 99});
    ProbeWindow* tracked = f.Make(taker, "tracked", {0, 49, 0, 49});
    tracked->wantsAllMouseMoves = true;
    // The window deletes itself while being entered, so it must not remain in the hovered list.
    tracked->during["Enter"] = [&] { delete tracked; };
    taker->during["MouseDown"] = [&] { f.frame->CaptureMouse(taker); };
    f.frame->HandleMouse(MouseEvent::kMove, {5, 5}, 0);
    EXPECT_TRUE(f.frame->GetHoveredWindows().empty());
    f.frame->HandleMouse(MouseEvent::kLeftDown, {5, 5}, 0);
    EXPECT_EQ(f.frame->GetCaptureWindow(), taker);
    // The capture holder goes away inside its own button up, and the capture has to end with it.
    taker->during["MouseUp"] = [&] { delete taker; };
    f.frame->HandleMouse(MouseEvent::kLeftUp, {5, 5}, 0);
    EXPECT_EQ(f.frame->GetCaptureWindow(), nullptr);
}

TEST(FrameMouse, DropTargetsAreTheDeepestWindowThatTakesAnOfferedType) {
    FrameFixture f;
    ProbeWindow* outer = f.Make(nullptr, "outer", {0, 99, 0, 99});
    ProbeWindow* inner = f.Make(outer, "inner", {0, 49, 0, 49});
    outer->dropTypes = {"Files"};
    inner->dropTypes = {"Text"};
    // The host is told the union of the types that the frame's windows accept.
    f.frame->UpdateDropTypes(outer);
    f.frame->UpdateDropTypes(inner);
    EXPECT_EQ(f.host.dropTypes, (std::set<String>{"Files", "Text"}));
    // The search starts at the outer window and prefers the deeper match. For Files the inner
    // window does not qualify, so the outer one is returned.
    EXPECT_EQ(f.frame->FindDropTarget(outer, {"Text"}, {10, 10}), inner);
    EXPECT_EQ(f.frame->FindDropTarget(outer, {"Files"}, {10, 10}), outer);
    EXPECT_EQ(f.frame->FindDropTarget(outer, {"files"}, {10, 10}), nullptr);  // names compare exactly
    // Deleting a window withdraws the types that no other window accepts.
    delete inner;
    EXPECT_EQ(f.host.dropTypes, (std::set<String>{"Files"}));
}

TEST(Frame, AClientAreaBelowOnePixelLeavesTheFrameOnePixel) {
    FrameFixture f;
    ProbeWindow* root = f.Make(nullptr, "root", {0, 99, 0, 99});
    f.frame->SetRootWindow(root);
    int resizes = 0;
    struct Receiver : Trackable {} receiver;
    f.frame->resizedSignal.Connect(receiver, [&] { ++resizes; });
    // A width of 0 makes the frame 1 x 1, and the height of 40 is not used. {0, 0, 0, 0} is that
    // single pixel, as rects include their last row and column.
    f.frame->ApplyClientSize(0, 40);
    EXPECT_EQ(f.frame->GetFrameRect(), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(root->GetRect(), (Rect{0, 0, 0, 0}));
    f.frame->ApplyClientSize(30, 20);
    EXPECT_EQ(root->GetRect(), (Rect{0, 29, 0, 19}));
    EXPECT_EQ(resizes, 2);
}

TEST(Frame, DyingDetachesWindowsItDoesNotOwn) {
    Native::ScriptedPlatform platform;
    Canvas canvas("c");
    auto frame = std::make_unique<Frame>(&canvas, Point{}, Rect{0, 9, 0, 9});
    // Lives on the stack, so ownership is switched off to keep the frame from deleting it. Its
    // child outlives the frame along with it.
    Window member(frame.get(), nullptr, "member");
    member.ownedByParent = false;
    auto* child = new Window(frame.get(), &member, "child");
    auto* owned = new Window(frame.get(), nullptr, "owned");
    // Belongs to a window that the frame does delete, so it has to lose its parent as well as its
    // frame, or its own destructor would meet dead pointers.
    Window held(frame.get(), owned, "held");  // freed by its dying owner while the frame closes
    held.ownedByParent = false;
    frame.reset();
    EXPECT_EQ(member.GetFrame(), nullptr);
    EXPECT_EQ(child->GetFrame(), nullptr);
    EXPECT_EQ(held.GetFrame(), nullptr);
    EXPECT_EQ(held.GetParent(), nullptr);
    EXPECT_TRUE(canvas.GetFrames().empty());
}

TEST(FrameMouse, MouseEventsFeedTheToolTipState) {
    FrameFixture f;
    f.canvas->toolTip.host = std::make_unique<Testing::RecordingHostWindow>();
    f.canvas->toolTip.window = new Testing::ProbeToolTip(f.frame.get(), "tip");
    f.canvas->toolTip.window->Hide();
    ProbeWindow* tipped = f.Make(nullptr, "tipped", {0, 49, 0, 49});
    f.platform.now = 100;
    f.frame->HandleMouse(MouseEvent::kMove, {10, 10}, 0);
    EXPECT_EQ(f.canvas->toolTip.hoverStart, 100u);
    f.platform.now = 200;
    // The clock has moved on but the pointer has not, so the start of the hover must stay at 100.
    f.frame->HandleMouse(MouseEvent::kMove, {10, 10}, 0);  // resting where it stood: the delay runs on
    EXPECT_EQ(f.canvas->toolTip.hoverStart, 100u);
    f.canvas->toolTip.target = tipped;
    f.frame->HandleMouse(MouseEvent::kMove, {20, 20}, 0);  // a move inside the target keeps the tip
    EXPECT_EQ(f.canvas->toolTip.target, tipped);
    f.frame->HandleMouse(MouseEvent::kLeftDown, {20, 20}, 0);  // a click hides it and ends the quick re-show
    EXPECT_EQ(f.canvas->toolTip.target, nullptr);
    EXPECT_EQ(f.canvas->toolTip.cancel, true);
    EXPECT_FALSE(f.canvas->toolTip.hiddenAt.has_value());
    // The state is filled in by hand so that the checks after the deletion show each field being
    // cleared.
    f.canvas->toolTip.target = tipped;
    f.canvas->toolTip.lastWindow = tipped;
    f.canvas->toolTip.hoverStart = 300;
    delete tipped;  // hides the tip: the next rest starts afresh
    EXPECT_EQ(f.canvas->toolTip.target, nullptr);
    EXPECT_EQ(f.canvas->toolTip.lastWindow, nullptr);
    EXPECT_FALSE(f.canvas->toolTip.hoverStart.has_value());
    EXPECT_FALSE(f.canvas->toolTip.lastPointerPosition.has_value());
}

TEST(Frame, TheAccessibilityRootExistsOnlyWhenEnabledAndHearsOfChanges) {
    FrameFixture f;
    EXPECT_EQ(f.frame->GetAccessibilityRoot(), nullptr);
    // Turned on after the frame exists; asking for the root again is what brings it about.
    f.canvas->accessibilityEnabled = true;
    ASSERT_NE(f.frame->GetAccessibilityRoot(), nullptr);
    // Fetched while the frame is alive, so the events can be read after the frame is gone,
    // including the closing one.
    auto recorded = f.platform.accessibility;
    ProbeWindow* w = f.Make(nullptr, "w", {0, 9, 0, 9});
    f.frame->SetFocus(w);
    delete w;
    f.frame.reset();
    // One event for each step: making the window, focusing it, deleting it and closing the frame.
    EXPECT_EQ(recorded->events, (std::vector<std::string>{"tree", "focus", "removed", "closing"}));
}

// ---- dirty region -----------------------------------------------------------------------------------------

struct DirtyCase {
    const char* name;
    std::vector<Rect> invalidations;
    // Compared in list order, so a merged rect is expected at the place of the first entry it grew
    // from.
    std::vector<Rect> expected;
};

// Two 10 x 10 neighbours have a box of 200, below the limit of 400, and become one rect. In the
// three-way case the last rect touches both others, so one call closes the gap. The frame is 200 x
// 200 here, so a rect up to 199 is the whole of it.
TEST(FrameDirtyRegion, TouchingRectsMergeWhenTheirUnionWastesLittle) {
    const DirtyCase cases[] = {
        {"touching side by side", {{0, 9, 0, 9}, {10, 19, 0, 9}}, {{0, 19, 0, 9}}},
        {"a gap keeps two", {{0, 9, 0, 9}, {20, 29, 0, 9}}, {{0, 9, 0, 9}, {20, 29, 0, 9}}},
        // Corners touch, but the union's 10201 pixels are not below 2 x (100 + 100).
        {"a corner with a wasteful union", {{0, 99, 0, 0}, {100, 100, 1, 100}}, {{0, 99, 0, 0}, {100, 100, 1, 100}}},
        {"three-way merge", {{0, 9, 0, 9}, {20, 29, 0, 9}, {10, 19, 0, 9}}, {{0, 29, 0, 9}}},
        {"the frame rect collapses the list", {{0, 9, 0, 9}, {50, 59, 50, 59}, {0, 199, 0, 199}}, {{0, 199, 0, 199}}},
        {"outside the frame is dropped", {{300, 310, 0, 9}, {-20, -1, 0, 9}}, {}},
        {"clipped to the frame", {{190, 250, 190, 250}}, {{190, 199, 190, 199}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f({0, 199, 0, 199});
        f.Settle();
        for (const Rect& r : c.invalidations) f.frame->Invalidate(nullptr, r, true);
        EXPECT_EQ(f.frame->GetDirtyRects(), c.expected);
    }
}

TEST(FramePaint, APaintWithoutVisualizeKeepsTheRegionAndAsksAgain) {
    FrameFixture f;
    f.Settle();
    // Asks for no update, so the one request counted below must come from the paint itself.
    f.frame->Invalidate(nullptr, {0, 9, 0, 9}, false);
    f.frame->Paint(false);
    EXPECT_EQ(f.frame->GetDirtyRects(), (std::vector<Rect>{{0, 9, 0, 9}}));
    EXPECT_EQ(f.host.updateRequests, 1);
    EXPECT_EQ(f.dc.presents, (std::vector<std::vector<Rect>>{{{0, 9, 0, 9}}}));
    f.frame->Paint(true);
    EXPECT_TRUE(f.frame->GetDirtyRects().empty());
    f.frame->paintEnabled = false;
    f.frame->Invalidate(nullptr, {0, 9, 0, 9}, false);
    f.frame->Paint(true);
    EXPECT_EQ(f.frame->GetDirtyRects().size(), 1u);  // not painted before the window is opened
}

TEST(FramePaint, AScaleChangeRepaintsEverythingAndTellsEveryWindow) {
    FrameFixture f;
    ProbeWindow* parent = f.Make(nullptr, "parent", {0, 49, 0, 49});
    f.Make(parent, "child", {0, 9, 0, 9});
    f.Settle();
    // No signal goes with the change; the frame notices it in its next paint by comparing scales.
    f.host.scale = 2.0f;
    // A paint with an empty region returns at once, so one pixel is marked to get it going. The
    // scale change then widens the region to the whole frame.
    f.frame->Invalidate(nullptr, {0, 0, 0, 0}, false);
    f.frame->Paint(true);
    EXPECT_EQ(f.log, (Log{"child:ScaleChanged", "child:Resized", "parent:ScaleChanged", "parent:Resized"}));
    EXPECT_EQ(f.dc.presents, (std::vector<std::vector<Rect>>{{{0, 99, 0, 99}}}));
    EXPECT_EQ(f.dc.scale, 2.0f);
}

}  // namespace
}  // namespace UI
