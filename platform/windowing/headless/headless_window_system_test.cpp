/*
 * Tests the headless window system through its public calls, with no real display. Each test
 * starts from the same two windows, a shown top window and a child inside it. Input and window
 * changes are queued as events, and a dispatch of the run loop hands them to the fixture's
 * handler, which records them. Tests therefore act, dispatch, then compare the recorded list,
 * while state queries such as the focused window or a pixel are asked directly.
 */
#include "platform/windowing/headless/headless_window_system.h"

#include <cstring>

#include <gtest/gtest.h>

namespace Windowing {
namespace {

// The child covers screen x 110 to 117 and y 55 to 60: top's origin (100, 50) plus the child's
// offset (10, 5), 8 × 6 pixels. The expected coordinates in the tests derive from these numbers.
class Headless : public testing::Test {
protected:
    Headless() {
        system.SetEventHandler([this](const Event& e) { events.push_back(e); });
        top = system.CreateWindow({.rect = {100, 50, 40, 30}, .title = "top"});
        child = system.CreateWindow({.parent = top, .rect = {10, 5, 8, 6}});
        system.Show(top, true);
        system.Show(child, false);
        system.Loop().DispatchOnce();
        // Drops what creating and showing the windows reported, so that exact event counts in a
        // test cover only its own actions.
        events.clear();
    }

    std::vector<Event> Dispatch() {
        system.Loop().DispatchOnce();
        // Hands over the recorded events and leaves the list empty, so each call returns only what
        // came since the last one.
        return std::exchange(events, {});
    }

    HeadlessWindowSystem system;
    std::vector<Event> events;
    WindowId top = 0, child = 0;
};

TEST_F(Headless, EventsCarryTheKeyboardOfTheirTimeQueriesTheLiveOne) {
    system.SetKeyDown(Vk::kShift, true);
    system.SetKeyDown(Vk::kControl, true);
    system.SetKeyToggled(Vk::kCapital, true);
    system.InjectKey('A', true, false, false, 'A');
    system.SetKeyDown(Vk::kShift, false);  // released before the event is handled
    const auto seen = Dispatch();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, EventType::KeyDown);
    EXPECT_EQ(seen[0].window, top);  // the focus followed the activation
    EXPECT_EQ(seen[1].type, EventType::Char);
    EXPECT_TRUE(seen[0].keys.IsDown(Vk::kShift));
    EXPECT_FALSE(system.LiveKeys().IsDown(Vk::kShift));
    EXPECT_TRUE(system.LiveKeys().IsToggled(Vk::kCapital));
    EXPECT_FALSE(system.LiveKeys().IsDown(Vk::kCapital));  // toggled on, not held

    // Control is still down from the first half, so the mouse flags below must hold it as well as
    // Shift and the left button.
    system.SetKeyDown(Vk::kShift, true);
    system.SetKeyDown(Vk::kLButton, true);
    system.InjectMouse(child, EventType::LButtonDown, {2, 3});
    const auto mouse = Dispatch();
    ASSERT_EQ(mouse.size(), 1u);
    EXPECT_EQ(mouse[0].window, child);
    EXPECT_EQ(mouse[0].mouseFlags, MouseFlag::kLeft | MouseFlag::kShift | MouseFlag::kControl);
}

TEST_F(Headless, FocusActivationAndGrabs) {
    const WindowId popup =
        system.CreateWindow({.owner = top, .rect = {0, 0, 5, 5}, .style = {.popup = true}});
    system.Show(popup, true);
    system.Activate(popup);
    EXPECT_EQ(system.ActiveWindow(), top);  // popups are never active
    system.SetFocus(child);
    const auto focus = Dispatch();
    // Exactly two events also proves that showing and activating the popup moved no focus.
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0].type, EventType::KillFocus);
    EXPECT_EQ(focus[1].type, EventType::SetFocus);
    EXPECT_EQ(focus[1].window, child);

    // A grab sends the pointer to the grabbing window, in its own client coordinates.
    ASSERT_TRUE(system.GrabPointer(child));
    system.InjectMouse(top, EventType::MouseMove, {20, 15});
    const auto moved = Dispatch();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].window, child);
    // (20, 15) in top less the child's offset (10, 5) is (10, 10), which lies outside the 8 × 6
    // child: a grab does not clamp positions.
    EXPECT_EQ(moved[0].position, (Point{10, 10}));
    system.ReleasePointer();
    // Only the parent is hidden; the child counts as hidden through it.
    system.Hide(top);
    EXPECT_FALSE(system.GrabPointer(child));  // a hidden window cannot grab
}

TEST_F(Headless, WindowFromPointFindsTheDeepestShowingWindow) {
    // The far edges are exclusive: 100 + 10 + 8 = 118 is the first column past the child, where
    // the hit falls through to top. Window 0 means none.
    struct Case {
        const char* name;
        Point screen;
        bool childShown;
        WindowId expected;
    };
    const Case cases[] = {
        {"on the child", {112, 57}, true, child},
        {"child's last pixel", {117, 60}, true, child},
        {"just past the child", {118, 60}, true, top},
        {"hidden child", {112, 57}, false, top},
        {"outside", {99, 57}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.childShown ? system.Show(child, false) : system.Hide(child);
        EXPECT_EQ(system.WindowFromPoint(c.screen), c.expected);
    }
}

TEST_F(Headless, GeometryMovesAndSizesOnlyOnRealChanges) {
    struct Case {
        const char* name;
        Rect rect;
        std::vector<EventType> expected;
    };
    // The rows build on each other, as top keeps its rect from one to the next. Had a rejected
    // size been stored, the "moved" row would report a Size too.
    const Case cases[] = {
        {"unchanged", {100, 50, 40, 30}, {}},
        {"zero width", {0, 0, 0, 30}, {}},
        {"negative height", {0, 0, 10, -1}, {}},
        {"moved", {101, 50, 40, 30}, {EventType::Move}},
        {"sized", {101, 50, 41, 30}, {EventType::Size}},
        {"both", {0, 0, 20, 20}, {EventType::Move, EventType::Size}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        system.SetGeometry(top, c.rect);
        std::vector<EventType> types;
        for (const Event& e : Dispatch())
            types.push_back(e.type);
        EXPECT_EQ(types, c.expected);
    }
    // Top now sits at (0, 0), so the point is the child's offset (10, 5) plus (1, 1).
    EXPECT_EQ(system.ClientToScreen(child, {1, 1}), (Point{11, 6}));
}

TEST_F(Headless, PresentedPixelsReadBackOpaqueAndClipped) {
    // 3 × 2 BGRA with a padded stride; one pixel half transparent.
    const uint8_t rows[2][16] = {
        {0x01, 0x02, 0x03, 0xFF, 0x10, 0x20, 0x30, 0x80, 0xAA, 0xBB, 0xCC, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE},
        {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE},
    };
    const PixelView view{&rows[0][0], 3, 2, 16};
    const Rect dirty[] = {{1, 0, 5, 5}};  // runs past the buffer: only columns 1 and 2 change
    system.Present(child, view, dirty);
    // Column 0 was outside the dirty rect and still reads opaque black. The half transparent pixel
    // keeps its colour bytes unscaled and only its alpha becomes 0xFF.
    EXPECT_EQ(
        system.ReadPixels(child, {0, 0, 3, 2}),
        (std::vector<uint32_t>{0xFF000000, 0xFF302010, 0xFFCCBBAA, 0xFF000000, 0xFF00FF00, 0xFF0000FF}));
    // An empty dirty list presents the whole buffer, so column 0 is filled now. The read starts at
    // x = -1, and the pixel outside the window comes back as 0.
    system.Present(child, view, {});
    EXPECT_EQ(system.ReadPixels(child, {-1, 1, 2, 1}), (std::vector<uint32_t>{0, 0xFFFF0000}));
    // (110, 55) is the child's first pixel on the screen, given without alpha.
    EXPECT_EQ(system.ScreenPixel({110, 55}), 0x030201u);
    EXPECT_EQ(system.PresentCount(child), 2);
}

TEST_F(Headless, DisplayScaleIsPerWindow) {
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        system.SetDisplayScale(child, scale);
        EXPECT_EQ(system.DisplayScale(child), scale);
        EXPECT_EQ(system.DisplayScale(top), 1.0f);
    }
}

TEST_F(Headless, DestroyingAParentDestroysItsChildrenAndReportsBoth) {
    system.DestroyWindow(top);
    std::vector<WindowId> destroyed;
    // Read without a dispatch: the Destroy events have reached the handler by the time
    // DestroyWindow returns, children before their parent.
    for (const Event& e : events) {
        if (e.type == EventType::Destroy) destroyed.push_back(e.window);
    }
    EXPECT_EQ(destroyed, (std::vector<WindowId>{child, top}));
    EXPECT_FALSE(system.IsWindow(child));
    EXPECT_EQ(system.FocusedWindow(), 0u);
    EXPECT_EQ(system.CreateWindow({.parent = top}), 0u);  // a parent that is gone
}

}  // namespace
}  // namespace Windowing
