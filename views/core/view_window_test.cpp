/*
 * Checks the window against two kinds of host. The fixture tests use a TestHost over a scripted
 * frame, or one that starts without a frame, and look at root creation, replacement, resizing and
 * teardown. The headless test goes through NativeViewHost and the platform back end, then reads
 * pixels back to show that layout and painting reach the native window. Frame and backing
 * rectangles are written left, right, top, bottom with inclusive edges, so 300 by 200 appears as
 * {0, 299, 0, 199}.
 */
#include "views/core/view_window.h"

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/native/host/headless_host_session_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "views/core/flex.h"
#include "views/core/view_test_support.h"
#include "views/draw/draw_context.h"

namespace Plexa {
namespace {

// A host window over a frame of the scripted window system, or one that waits for the window's frame.
class TestHost : public ViewHost {
public:
    // A null frame makes Create build one and hand it over through SetFrame. HasNativeWindow is
    // not overridden and stays true, so Create never calls Open on this host.
    explicit TestHost(UI::Frame* frame, RectF rect) : frame(frame), rect(rect) {}
    UI::Frame* GetFrame() override { return frame; }
    void SetFrame(std::unique_ptr<UI::Frame> made) override {
        // Ownership stays in owned, while frame is what GetFrame reports from now on.
        owned = std::move(made);
        frame = owned.get();
    }
    // Returns whatever the test last stored; a frame resize does not update it.
    RectF GetRect() override { return rect; }

    std::unique_ptr<UI::Frame> owned;
    UI::Frame* frame;
    RectF rect;
};

struct WindowFixture : ::testing::Test {
    // The order of these members matters: host borrows the frame from ui, and window is created
    // from both. Destruction runs the other way, so the window can still reach the frame when it
    // detaches its root.
    UI::Testing::FrameFixture ui{UI::Rect{0, 299, 0, 199}};
    std::shared_ptr<TestHost> host = std::make_shared<TestHost>(ui.frame.get(), RectF{{40, 30}, {300, 200}});
    std::shared_ptr<Window> window = [this] {
        auto w = std::make_shared<Window>();
        w->Create(ui.canvas, RectF{{40, 30}, {300, 200}}, host);
        return w;
    }();
};

TEST_F(WindowFixture, RootViewIsMadeOnceAndFillsTheFrame) {
    const auto root = window->GetRootView();
    EXPECT_EQ(window->GetRootView(), root);
    EXPECT_EQ(root->GetFrame(), (RectF{{0, 0}, {300, 200}}));
    EXPECT_EQ(root->GetWindow(), window);
    EXPECT_EQ(ui.frame->GetRootWindow(), &root->GetBackingWindow());
    EXPECT_EQ(root->GetBackingWindow().GetRect(), (UI::Rect{0, 299, 0, 199}));
    EXPECT_FALSE(ui.frame->useTabOrder);
    EXPECT_TRUE(ui.frame->paintEnabled);
}

TEST_F(WindowFixture, SetRootViewTakesTheOldRootsPlace) {
    const auto old = window->GetRootView();
    auto child = View::Make<View>();
    old->AddChild(child);
    // Starts with a different origin and size, so the checks below show that the old root's
    // rectangle replaces both.
    const auto view = View::Make<View>(RectF{{10, 10}, {50, 50}});
    window->SetRootView(view);
    EXPECT_EQ(view->GetFrame(), (RectF{{0, 0}, {300, 200}}));
    EXPECT_EQ(ui.frame->GetRootWindow(), &view->GetBackingWindow());
    EXPECT_EQ(view->GetBackingWindow().GetRect(), (UI::Rect{0, 299, 0, 199}));
    EXPECT_EQ(view->GetWindow(), window);
    EXPECT_EQ(old->GetWindow(), nullptr);
    // The child was never detached itself; it loses the window because its root did.
    EXPECT_EQ(child->GetWindow(), nullptr);
    EXPECT_EQ(old->GetBackingWindow().GetFrame(), nullptr);
    EXPECT_EQ(window->GetRootView(), view);
}

TEST_F(WindowFixture, FrameResizeResizesTheRootAndRelaysAtTheNextPaint) {
    const auto root = window->GetRootView();
    auto fill = View::Make<View>();
    fill->GetFlex().SetFlexGrow(1);
    root->AddChild(fill);
    // The first paint runs the layout that gives the growing child its size.
    ui.frame->Paint(true);
    ASSERT_EQ(fill->GetFrame(), (RectF{{0, 0}, {300, 200}}));

    // Set before the frame resizes, because the resize handler copies the host's rectangle into
    // the window's record.
    host->rect = {{40, 30}, {400, 300}};
    ui.frame->ApplyClientSize(400, 300);
    EXPECT_EQ(root->GetFrame(), (RectF{{0, 0}, {400, 300}}));
    EXPECT_EQ(window->GetRect(), (RectF{{40, 30}, {400, 300}}));
    // The root has already grown, but the child keeps its old size until the next paint lays the
    // tree out.
    EXPECT_EQ(fill->GetFrame(), (RectF{{0, 0}, {300, 200}}));
    ui.frame->Paint(true);
    EXPECT_EQ(fill->GetFrame(), (RectF{{0, 0}, {400, 300}}));
    EXPECT_EQ(fill->GetBackingWindow().GetRect(), (UI::Rect{0, 399, 0, 299}));
}

TEST_F(WindowFixture, HostWithoutFrameGetsOneAndTheRootLeavesItWithTheWindow) {
    auto bare = std::make_shared<TestHost>(nullptr, RectF{{0, 0}, {120, 80}});
    auto w = std::make_shared<Window>();
    w->Create(ui.canvas, RectF{{0, 0}, {120, 80}}, bare);
    ASSERT_NE(bare->frame, nullptr);
    EXPECT_EQ(bare->frame->GetFrameRect(), (UI::Rect{0, 119, 0, 79}));
    const auto root = w->GetRootView();
    EXPECT_EQ(bare->frame->GetRootWindow(), &root->GetBackingWindow());
    // The bare host keeps the frame alive and the test keeps the root, so both can still be
    // examined after the window is gone.
    w.reset();
    EXPECT_EQ(bare->frame->GetRootWindow(), nullptr);
    EXPECT_EQ(root->GetBackingWindow().GetFrame(), nullptr);
    EXPECT_EQ(root->GetWindow(), nullptr);
}

TEST_F(WindowFixture, SetRootViewNeedsASharedWindow) {
    // A window on the stack has no owning shared pointer, so shared_from_this throws inside
    // SetRootView.
    Window unowned;
    unowned.Create(ui.canvas, RectF{{0, 0}, {10, 10}}, std::make_shared<TestHost>(nullptr, RectF{}));
    EXPECT_THROW(unowned.SetRootView(View::Make<View>()), std::bad_weak_ptr);
}

// A view that fills its bounds with one colour.
class Fill : public View {
public:
    explicit Fill(Color colour) : colour(colour) {}
    void Draw(const RectF& bounds, DrawContext& dc) override {
        dc.fillColor = colour;
        dc.FillRect(bounds);
    }
    Color colour;
};

// The window makes its own native window in a host window of the headless back end, made through the
// platform door; the window system's resize reaches the root and the tree's pixels reach the window.
TEST(ViewWindowOnHeadless, CreateOpensTheHostWindowAndFollowsItsResize) {
    const bool scratchRegistry = UI::Testing::FrameFixture::UseScratchRegistry();
    (void)scratchRegistry;
    UI::Native::Testing::HeadlessHostSession session;
    Windowing::HeadlessWindowSystem& system = session.System();
    const auto dispatch = [&] { session.Dispatch(); };
    {
        // The inner block ends the canvas, host and window before the session they run on.
        auto canvas = std::make_shared<UI::Canvas>("Views");
        const auto host = NativeViewHost::Make(canvas.get(), "Views");
        ASSERT_NE(host, nullptr);
        // The host window exists already, but its native window is only made when Create calls
        // Open.
        ASSERT_FALSE(host->HasNativeWindow());
        auto window = std::make_shared<Window>();
        window->Create(canvas, RectF{{40, 30}, {300, 200}}, host);
        ASSERT_TRUE(host->HasNativeWindow());
        // The cast relies on the session's back end making its host windows of this type.
        auto& layer = static_cast<UI::Native::LayerHostWindow&>(host->GetHostWindow());
        EXPECT_TRUE(layer.IsShown());
        UI::Frame* frame = window->GetFrame();
        // The host window brought its own frame, so Create made none.
        ASSERT_EQ(frame, layer.GetFrame());
        EXPECT_EQ(frame->GetFrameRect(), (UI::Rect{0, 299, 0, 199}));
        EXPECT_TRUE(frame->paintEnabled);
        // Set before the first dispatch, so that the padding around the red view shows this colour
        // in the probes.
        frame->backgroundColor = 0xFF202830;

        const auto root = window->GetRootView();
        EXPECT_EQ(frame->GetRootWindow(), &root->GetBackingWindow());
        EXPECT_EQ(root->GetFrame(), (RectF{{0, 0}, {300, 200}}));
        // Padding of 10 on each side leaves 280 by 180 of the 300 by 200 root, so the child covers
        // x 10 to 289 and y 10 to 189.
        root->GetFlex().SetPadding(FlexEdge::All, 10);
        auto fill = View::Make<Fill>(Color{1, 0, 0, 1});
        fill->GetFlex().SetFlexGrow(1);
        root->AddChild(fill);
        dispatch();
        // Red from (10, 10) to the padding's inner edge; the frame's background around it.
        const auto expectPixels = [&](int32_t w, int32_t h, std::vector<std::pair<Windowing::Point, uint32_t>> probes,
                                      const char* name) {
            const Windowing::Rect client = system.GetGeometry(layer.WindowId());
            // A failed ASSERT leaves only this lambda; the test itself carries on.
            ASSERT_EQ(client.width, w);
            ASSERT_EQ(client.height, h);
            const auto pixels = system.ReadPixels(layer.WindowId(), {0, 0, w, h});
            ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w * h));
            Testing::WritePng(pixels.data(), w, h, w, name);
            for (const auto& [p, colour] : probes) {
                SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
                // Pixels are row by row: (289, 189) at width 300 is index 56989. The mask drops
                // alpha before the comparison.
                EXPECT_EQ(pixels[static_cast<std::size_t>(p.y * w + p.x)] & 0xFFFFFF, colour);
            }
        };
        // The probes sit on both sides of the edges: 9 and 10 at the top left, 289 and 290 on the
        // right, and row 190 as the first one below the red.
        expectPixels(300, 200, {{{9, 9}, 0x202830}, {{10, 10}, 0xFF0000}, {{289, 189}, 0xFF0000},
                                {{290, 100}, 0x202830}, {{150, 190}, 0x202830}},
                     "views_core_headless_300x200");

        // The window system resizes the window: the frame, the root and the window's rectangle follow.
        Windowing::Rect resized = system.GetGeometry(layer.WindowId());
        resized.width = 400;
        resized.height = 300;
        system.SetGeometry(layer.WindowId(), resized);
        // Delivers the size change to the frame and repaints; the checks below depend on it.
        dispatch();
        EXPECT_EQ(root->GetFrame(), (RectF{{0, 0}, {400, 300}}));
        EXPECT_EQ(window->GetRect().size, (Geometry::SizeType<float>{400, 300}));
        // 400 - 20 by 300 - 20, which puts the last red pixel at (389, 289).
        EXPECT_EQ(fill->GetFrame(), (RectF{{10, 10}, {380, 280}}));
        expectPixels(400, 300, {{{10, 10}, 0xFF0000}, {{389, 289}, 0xFF0000}, {{390, 150}, 0x202830},
                                {{200, 290}, 0x202830}},
                     "views_core_headless_400x300");

        // The local host still holds the host window, so the frame pointer remains valid for the
        // check that follows.
        window.reset();
        EXPECT_EQ(frame->GetRootWindow(), nullptr);
    }
}

}  // namespace
}  // namespace Plexa
