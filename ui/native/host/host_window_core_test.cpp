/*
 * Runs a host window against the headless window system and a recording frame, and checks what
 * gets through to the frame and to the window's signals. A test changes the window or injects
 * native events, then lets the loop run once; the dispatcher looks the window up by its native id,
 * and the recorded calls are compared. Queued work waits for that dispatch, so pending posts can
 * be counted before it, while events handed straight to the dispatcher act at once. Window
 * geometry is in device pixels and the frame's rect in logical ones.
 */
#include "ui/native/host/host_window_core.h"

#include <gtest/gtest.h>

#include "platform/windowing/headless/headless_window_system.h"
#include "platform/windowing/message_ids.h"
#include "ui/native/host/host_window_test_support.h"

namespace UI::Native {
namespace {

using Windowing::EventType;
namespace Vk = Windowing::Vk;

class HostWindowTest : public testing::Test {
protected:
    // The Tab flag is reached through a function and not held by the fixture, so a handled Tab in
    // one test could otherwise swallow a character in the next.
    HostWindowTest() {
        SwallowNextTabFlag() = false;
        frame.token = token.get();
    }

    // The rect lists left, right, top, bottom with inclusive edges. The dispatch at the end works
    // off what creating and showing queued, so that a test counts only its own posts.
    void Open(const InclusiveRect& r = {100, 299, 50, 199}, Windowing::WindowStyle style = {}) {
        ASSERT_TRUE(window.Create(0, 0, "test", r, style));
        window.Show(true);
        Dispatch();
    }
    void Dispatch() { system.Loop().DispatchOnce(); }

    // Members go in reverse order: the window is destroyed first, while the frame, token,
    // dispatcher and system it refers to still exist.
    Windowing::HeadlessWindowSystem system;
    HostWindowDispatcher dispatcher{system};
    std::shared_ptr<CountingToken> token = std::make_shared<CountingToken>();
    RecordingFrame frame;
    HostWindowCore window{dispatcher, token, &frame};
};

TEST_F(HostWindowTest, ClientAreaSizesTheFrameAtTheDisplayScale) {
    Open({100, 299, 50, 199});  // 200 × 150 with a 3-pixel border and a 23-pixel caption
    // The client is 200 − 3 − 3 = 194 wide and 150 − 3 − 23 − 3 = 121 high, and its top is 50 + 3
    // + 23 = 76.
    EXPECT_EQ(system.GetGeometry(window.NativeWindow()), (Windowing::Rect{103, 76, 194, 121}));
    EXPECT_EQ(frame.rect, (InclusiveRect{0, 193, 0, 120}));
    struct Case {
        const char* name;
        float scale;
        int32_t width, height;
        InclusiveRect expected;
    };
    // At scale 2 the client of 101 × 5 gives 50.5 and 2.5, which round up to 51 and 3, so the
    // inclusive edges are 50 and 2.
    const Case cases[] = {
        {"1.5", 1.5f, 101, 3, {0, 66, 0, 1}},  // 67.3 and 2
        {"2: halves away from zero", 2.0f, 101, 5, {0, 50, 0, 2}},
        {"1", 1.0f, 7, 9, {0, 6, 0, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scale comes before the geometry, so that the resize below already divides by it.
        system.SetDisplayScale(window.NativeWindow(), c.scale);
        window.SetGeometry(0, 0, c.width + 6, c.height + 29);
        EXPECT_EQ(frame.rect, c.expected);
    }
    system.Minimize(window.NativeWindow());
    window.SetGeometry(0, 0, 50, 50);
    EXPECT_EQ(frame.rect, cases[2].expected);  // minimized: the frame keeps its size
}

TEST_F(HostWindowTest, ZeroClientGivesTheFrameAnEmptyRectAndGeometryNoOps) {
    ASSERT_TRUE(window.Create(0, 0, "", {0, 5, 0, 28}, {}));  // exactly the frame: a 0 × 0 client
    // An empty client gives edges of 0, not the −1 that a size of zero would give as an inclusive
    // edge.
    EXPECT_EQ(frame.rect, (InclusiveRect{0, 0, 0, 0}));
    // Creating the window sized the frame; only resizes made by the calls below may count.
    frame.resizes.clear();
    struct Case {
        const char* name;
        int32_t x, y, w, h;
    };
    const Case cases[] = {
        {"zero width", 0, 0, 0, 40}, {"negative height", 0, 0, 40, -1}, {"current rect", 0, 0, 6, 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.SetGeometry(c.x, c.y, c.w, c.h);
        EXPECT_EQ(window.GetGeometry(), (InclusiveRect{0, 5, 0, 28}));
        EXPECT_TRUE(frame.resizes.empty());
    }
}

TEST_F(HostWindowTest, WithoutANativeWindowStateIsNotKept) {
    window.SetMaximized(true);  // before Create: forgotten
    EXPECT_FALSE(window.IsMaximized());
    EXPECT_EQ(window.GetGeometry(), (InclusiveRect{0, -1, 0, -1}));
    window.RequestClose();
    window.RequestUpdate();
    // Nothing stays queued that could close or paint the window opened below.
    EXPECT_EQ(system.Loop().PendingPostCount(), 0u);
    window.SetSizeLimits({.minWidth = 10, .minHeight = {}, .maxWidth = {}, .maxHeight = {}});
    Open();
    EXPECT_FALSE(system.SizeLimitsOf(window.NativeWindow()).minWidth);
    window.SetMaximized(true);
    EXPECT_TRUE(system.IsMaximized(window.NativeWindow()));
    window.SetSizeLimits({.minWidth = {}, .minHeight = {}, .maxWidth = 640, .maxHeight = {}});
    EXPECT_EQ(system.SizeLimitsOf(window.NativeWindow()).maxWidth, 640);
}

TEST_F(HostWindowTest, UpdateRequestsPostOnceUntilHandled) {
    Open();
    for (int i = 0; i < 100; ++i)
        window.RequestUpdate();
    EXPECT_EQ(system.Loop().PendingPostCount(), 1u);
    Dispatch();
    EXPECT_EQ(frame.paints, 1);
    window.RequestUpdate();
    EXPECT_EQ(system.Loop().PendingPostCount(), 1u);  // handled: the next request posts again
    Dispatch();
    EXPECT_EQ(frame.paints, 2);

    // A request whose message is never handled is replaced 3000 ms later, also across the clock's wrap.
    system.Clock().Set(0xFFFFFC00u);
    // The clock stands 1024 ms before its 32-bit wrap. Advancing 2999 leaves it at 1975, a smaller
    // number than at the request, so the age has to come from an unsigned difference.
    window.RequestUpdate();
    system.Clock().Advance(2999);
    window.RequestUpdate();
    EXPECT_EQ(system.Loop().PendingPostCount(), 1u);
    system.Clock().Advance(1);
    // At an age of exactly 3000 ms the request posts again; the first post is still queued, which
    // makes two.
    window.RequestUpdate();
    EXPECT_EQ(system.Loop().PendingPostCount(), 2u);
}

TEST_F(HostWindowTest, CloseRequestsPostOnceAndAVetoKeepsTheWindow) {
    Open();
    int asked = 0, closing = 0, destroyed = 0;
    bool veto = true;
    window.Signals().closeRequested = [&](bool& v) { ++asked, v = veto; };
    window.Signals().closing = [&] { ++closing; };
    window.Signals().destroyed = [&] { ++destroyed; };
    window.RequestClose();
    // The first request is still pending, so this one posts nothing and closeRequested is asked
    // once.
    window.RequestClose();
    Dispatch();
    EXPECT_EQ(asked, 1);
    EXPECT_NE(window.NativeWindow(), 0u);  // vetoed
    EXPECT_EQ(closing, 0);

    veto = false;
    window.RequestClose();  // a vetoed close does not block the next one
    Dispatch();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(closing, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(window.NativeWindow(), 0u);

    // The block is kept without a native window and holds for the one opened next: its close is
    // swallowed before closeRequested is asked, so the count stays at 2.
    window.SetCloseBlocked(true);
    Open();
    system.InjectClose(window.NativeWindow());
    Dispatch();
    EXPECT_EQ(asked, 2);
}

TEST_F(HostWindowTest, KeysReachTheFrameUnderTheLockWithTheirCodes) {
    Open();
    frame.handlesKeys = true;
    system.SetKeyDown(Vk::kShift, true);
    system.SetKeyDown(Vk::kControl, true);
    system.InjectKey(Vk::kReturn, true, true);   // keypad Enter
    system.InjectKey(Vk::kReturn, true, false);  // main Enter
    // Both modifiers are up again before the dispatch, so the bits found on the first key show
    // that modifiers are taken when a key is injected, not when it is delivered.
    system.SetKeyDown(Vk::kShift, false);
    system.SetKeyDown(Vk::kControl, false);
    system.InjectKey(Vk::kTab, true, false, false, '\t');  // handled Tab: its character is dropped
    Dispatch();
    ASSERT_EQ(frame.keys.size(), 3u);
    EXPECT_EQ(frame.keys[0].keyCode, kKeypadEnter);
    EXPECT_EQ(frame.keys[0].modifiers.Bits(), 0x18u);
    EXPECT_EQ(frame.keys[1].keyCode, 13u);
    EXPECT_EQ(frame.keys[2].keyCode, 9u);
    EXPECT_EQ(frame.lockedDuringKey, 1);
    EXPECT_EQ(token->GetUseCount(), 0);
}

TEST_F(HostWindowTest, UnhandledKeysGoToTheForwardTargetWindow) {
    Open();
    RecordingFrame targetFrame;
    targetFrame.handlesKeys = true;
    HostWindowCore target(dispatcher, token, &targetFrame);
    ASSERT_TRUE(target.Create(0, 0, "target", {0, 99, 0, 99}, {}));
    // The first frame leaves handlesKeys alone and so declines 'K', which is what sends the key on
    // to the target.
    window.Routing().forwardTarget = target.NativeWindow();
    system.SetFocus(window.NativeWindow());
    system.InjectKey('K', true);
    Dispatch();
    ASSERT_EQ(targetFrame.keys.size(), 1u);
    EXPECT_EQ(targetFrame.keys[0].keyCode, static_cast<uint32_t>('K'));

    // Two windows forwarding to each other: the key that comes back stops there.
    targetFrame.handlesKeys = false;
    target.Routing().forwardTarget = window.NativeWindow();
    system.InjectKey('L', true);
    Dispatch();
    // Each frame has 'K' and 'L' once. The 'L' that the target sends back is stopped before it
    // reaches the first frame a second time.
    EXPECT_EQ(frame.keys.size(), 2u);
    EXPECT_EQ(targetFrame.keys.size(), 2u);
}

TEST_F(HostWindowTest, UnhandledKeysReachAForeignAncestorAsKeys) {
    // The host's window, not a host window of ours, with our window inside it.
    const Windowing::WindowId hostWindow = system.CreateWindow({.rect = {0, 0, 300, 300}});
    RecordingFrame childFrame;
    HostWindowCore child(dispatcher, token, &childFrame);
    ASSERT_TRUE(child.Create(0, hostWindow, "", {10, 109, 10, 109}, {}));
    // One step up from the child is the host's window. The dispatcher has no host window for it,
    // so the key is sent through the window system.
    child.Routing().ancestorDepth = 1;
    system.SetFocus(child.NativeWindow());
    system.InjectKey('M', true);
    Dispatch();
    ASSERT_EQ(childFrame.keys.size(), 1u);  // the frame saw it first
    ASSERT_EQ(system.SentKeys().size(), 1u);
    EXPECT_EQ(system.SentKeys()[0].window, hostWindow);
    EXPECT_EQ(system.SentKeys()[0].key, static_cast<uint32_t>('M'));
}

TEST_F(HostWindowTest, PaintShowsTheScaledRectAndEmptyPaintsNothing) {
    Open();
    system.SetDisplayScale(window.NativeWindow(), 2.0f);
    Windowing::Event paint;
    paint.type = EventType::Paint;
    paint.window = window.NativeWindow();
    paint.rect = {3, 4, 0, 10};
    dispatcher.Dispatch(paint);
    EXPECT_TRUE(frame.presented.empty());
    paint.rect = {3, 4, 5, 10};  // device pixels 3..7 × 4..13
    // At scale 2 the rect spans 1.5 to 4 across and 2 to 7 down; rounding outwards gives x 1 to 4
    // and y 2 to 7, so no damaged pixel is left out.
    dispatcher.Dispatch(paint);
    ASSERT_EQ(frame.presented.size(), 1u);
    EXPECT_EQ(frame.presented[0], (Windowing::Rect{1, 2, 3, 5}));  // logical 1..3 × 2..6 covers it
}

TEST_F(HostWindowTest, EventsOfADyingFrameOrAGoneInstanceTakeTheDefaultPath) {
    Open();
    frame.dying = true;
    system.InjectMouse(window.NativeWindow(), EventType::LButtonDown, {1, 1});
    Dispatch();
    EXPECT_TRUE(frame.mice.empty());
    frame.dying = false;
    system.InjectMouse(window.NativeWindow(), EventType::LButtonDown, {1, 1});
    Dispatch();
    EXPECT_EQ(frame.mice.size(), 1u);
    token->reopenPending = true;
    system.InjectMouse(window.NativeWindow(), EventType::LButtonDown, {1, 1});
    Dispatch();
    EXPECT_EQ(frame.mice.size(), 1u);
    token->reopenPending = false;

    // The window destroyed between an event's injection and its dispatch: nothing reaches the frame.
    system.InjectMouse(window.NativeWindow(), EventType::LButtonDown, {1, 1});
    // The queued click still carries the old window id, which the dispatcher no longer finds.
    window.Destroy();
    Dispatch();
    EXPECT_EQ(frame.mice.size(), 1u);
}

TEST(HostWindowDispatcher, PostsOutlivingTheWindowsAndTheDispatcherDoNothing) {
    Windowing::HeadlessWindowSystem system;
    RecordingFrame frame;
    {
        // The inner scope ends the window and then the dispatcher, while the system with its loop
        // and the frame live on.
        HostWindowDispatcher dispatcher(system);
        HostWindowCore window(dispatcher, nullptr, &frame);
        ASSERT_TRUE(window.Create(0, 0, "", {0, 99, 0, 99}, {}));
        window.RequestUpdate();
        window.RequestClose();
        dispatcher.PostMessage(window.NativeWindow(),
                               Windowing::RegisterMessage("DeDeder_WM_VN_AUDIO_CUSTOM"), 0, 0);
    }
    EXPECT_EQ(system.Loop().PendingPostCount(), 3u);
    system.Loop().DispatchOnce();  // nothing of the window or dispatcher may be touched
    EXPECT_EQ(frame.paints, 0);
}

}  // namespace
}  // namespace UI::Native
