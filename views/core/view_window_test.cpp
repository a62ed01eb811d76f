#include "views/core/view_window.h"

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "views/core/flex.h"

namespace Plexa {
namespace {

// A host window over a frame of the scripted window system, or one that waits for the window's frame.
class TestHost : public ViewHost {
public:
    explicit TestHost(UI::Frame* frame, RectF rect) : frame(frame), rect(rect) {}
    UI::Frame* GetFrame() override { return frame; }
    void SetFrame(std::unique_ptr<UI::Frame> made) override {
        owned = std::move(made);
        frame = owned.get();
    }
    RectF GetRect() override { return rect; }

    std::unique_ptr<UI::Frame> owned;
    UI::Frame* frame;
    RectF rect;
};

struct WindowFixture : ::testing::Test {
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
    const auto view = View::Make<View>(RectF{{10, 10}, {50, 50}});
    window->SetRootView(view);
    EXPECT_EQ(view->GetFrame(), (RectF{{0, 0}, {300, 200}}));
    EXPECT_EQ(ui.frame->GetRootWindow(), &view->GetBackingWindow());
    EXPECT_EQ(view->GetBackingWindow().GetRect(), (UI::Rect{0, 299, 0, 199}));
    EXPECT_EQ(view->GetWindow(), window);
    EXPECT_EQ(old->GetWindow(), nullptr);
    EXPECT_EQ(child->GetWindow(), nullptr);
    EXPECT_EQ(old->GetBackingWindow().GetFrame(), nullptr);
    EXPECT_EQ(window->GetRootView(), view);
}

TEST_F(WindowFixture, FrameResizeResizesTheRootAndRelaysAtTheNextPaint) {
    const auto root = window->GetRootView();
    auto fill = View::Make<View>();
    fill->GetFlex().SetFlexGrow(1);
    root->AddChild(fill);
    ui.frame->Paint(true);
    ASSERT_EQ(fill->GetFrame(), (RectF{{0, 0}, {300, 200}}));

    host->rect = {{40, 30}, {400, 300}};
    ui.frame->ApplyClientSize(400, 300);
    EXPECT_EQ(root->GetFrame(), (RectF{{0, 0}, {400, 300}}));
    EXPECT_EQ(window->GetRect(), (RectF{{40, 30}, {400, 300}}));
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
    w.reset();
    EXPECT_EQ(bare->frame->GetRootWindow(), nullptr);
    EXPECT_EQ(root->GetBackingWindow().GetFrame(), nullptr);
    EXPECT_EQ(root->GetWindow(), nullptr);
}

TEST_F(WindowFixture, SetRootViewNeedsASharedWindow) {
    Window unowned;
    unowned.Create(ui.canvas, RectF{{0, 0}, {10, 10}}, std::make_shared<TestHost>(nullptr, RectF{}));
    EXPECT_THROW(unowned.SetRootView(View::Make<View>()), std::bad_weak_ptr);
}

}  // namespace
}  // namespace Plexa
