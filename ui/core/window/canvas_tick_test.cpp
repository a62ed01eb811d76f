#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/core/window/window_test_support.h"

namespace UI {
namespace {

using Testing::FrameFixture;

// Logs the ids it fires and runs `during` inside the callback.
class TimerWindow : public Window {
public:
    TimerWindow(Frame* frame, std::vector<uint32_t>* fired)
        : Window(frame, nullptr, "Timers"), fired(fired) {}
    void TimerFired(uint32_t id) override {
        fired->push_back(id);
        if (const auto found = during.find(id); found != during.end()) {
            auto fn = found->second;
            fn();
        }
    }
    std::map<uint32_t, std::function<void()>> during;

private:
    std::vector<uint32_t>* fired;
};

std::vector<uint32_t> Ids(const Canvas& canvas) {
    std::vector<uint32_t> ids;
    for (const auto& record : canvas.GetTimers())
        ids.push_back(record.id);
    return ids;
}

struct TimerTest : ::testing::Test {
    FrameFixture f;
    std::vector<uint32_t> fired;
    TimerWindow* window = new TimerWindow(f.frame.get(), &fired);
    Canvas& canvas = *f.canvas;

    std::vector<uint32_t> Tick() {
        fired.clear();
        canvas.OnTick();
        return fired;
    }
};

TEST_F(TimerTest, IdsStartAtOneAndTheLowestFreeComesBackInPlace) {
    EXPECT_EQ(canvas.AddTimer(window, 10, false), 1U);
    EXPECT_EQ(canvas.AddTimer(window, 10, false), 2U);
    EXPECT_EQ(canvas.AddTimer(window, 10, false), 3U);
    canvas.RemoveTimer(2);
    canvas.RemoveTimer(7);  // unknown: nothing
    EXPECT_EQ(canvas.AddTimer(window, 10, false), 2U);
    EXPECT_EQ(Ids(canvas), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(TimerTest, FiresAfterItsPeriodAcrossTheCounterWrap) {
    f.platform.now = 0xFFFFFF00U;
    (void)canvas.AddTimer(window, 0x200, false);
    f.platform.now = 0xFFFFFF10U;  // the sum of start and period wraps, the time does not yet
    EXPECT_TRUE(Tick().empty());
    f.platform.now = 0xFFU;
    EXPECT_TRUE(Tick().empty());
    f.platform.now = 0x100U;
    EXPECT_EQ(Tick(), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(Tick().empty());  // restarts from its last fire
}

TEST_F(TimerTest, CallbacksThatAddOrRemoveTimersKeepTheDispatchOnItsRecords) {
    // 1 one-shot removes itself, 2 removes 3, 4 adds a timer at period 0 in the free slot below it.
    for (int i = 0; i < 5; ++i)
        (void)canvas.AddTimer(window, 0, i == 0);
    canvas.RemoveTimer(5);
    (void)canvas.AddTimer(window, 0, false);  // id 5 again, last
    window->during[1] = [&] { canvas.RemoveTimer(1); };
    window->during[2] = [&] { canvas.RemoveTimer(3); };
    uint32_t added = 0;
    window->during[4] = [&] {
        if (added == 0) added = canvas.AddTimer(window, 0, false);
    };
    EXPECT_EQ(Tick(), (std::vector<uint32_t>{1, 2, 4, 5}));
    EXPECT_EQ(added, 1U);                                      // the lowest free id, below the timer firing
    EXPECT_EQ(Tick(), (std::vector<uint32_t>{1, 2, 4, 5}));    // the added one fires from the next tick on
    EXPECT_EQ(Ids(canvas), (std::vector<uint32_t>{2, 4, 5}));  // and, as id 1, removed itself
}

TEST_F(TimerTest, ADestroyedWindowTakesItsTimersAlong) {
    std::vector<uint32_t> otherFired;
    auto* other = new TimerWindow(f.frame.get(), &otherFired);
    (void)canvas.AddTimer(window, 0, false);
    (void)canvas.AddTimer(other, 0, false);
    (void)canvas.AddTimer(window, 0, true);
    other->during[2] = [&] { delete window; };
    (void)Tick();
    EXPECT_EQ(otherFired, (std::vector<uint32_t>{2}));
    EXPECT_EQ(Ids(canvas), (std::vector<uint32_t>{2}));
    delete other;
    EXPECT_TRUE(canvas.GetTimers().empty());
    canvas.OnTick();
}

TEST_F(TimerTest, ATickDuringTheHookDoesNothing) {
    (void)canvas.AddTimer(window, 0, false);
    int hooks = 0;
    canvas.tick.hook = [&] {
        ++hooks;
        canvas.TickFromTimer();  // as a nested message loop would
    };
    canvas.TickFromTimer();
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(fired, (std::vector<uint32_t>{1}));
}

// The tick walks the frames while their design tools recompute their state, and live design switched off
// closes its tools' frames right there: a frame dies inside an earlier frame's step, or inside its own. The
// tick goes on without it (a walk over a stale copy of the list reads freed memory under AddressSanitizer).
TEST(CanvasTick, AFrameDeletedDuringTheTickIsNotTickedAgain) {
    // Runs `during` when asked to recompute, and counts the asks.
    struct ScriptedDesign final : Design {
        using Design::Design;
        void UpdateActiveState() override {
            ++asked;
            if (during) std::exchange(during, {})();
        }
        std::function<void()> during;
        int asked = 0;
    };
    for (const bool itself : {false, true}) {
        SCOPED_TRACE(itself ? "its own step" : "an earlier frame's step");
        FrameFixture f;
        f.canvas->design.factory = [](Frame* frame) { return std::make_unique<ScriptedDesign>(frame); };
        auto* killer = new Frame(f.canvas.get(), {0, 0}, {0, 9, 0, 9});
        auto* victim = itself ? killer : new Frame(f.canvas.get(), {0, 0}, {0, 9, 0, 9});
        auto* after = new Frame(f.canvas.get(), {0, 0}, {0, 9, 0, 9});
        const DeathWatch<Frame> dead(victim);
        static_cast<ScriptedDesign&>(killer->GetDesign()).during = [&dead] { delete dead.Get(); };
        f.canvas->OnTick();
        EXPECT_TRUE(dead.Died());
        EXPECT_EQ(static_cast<ScriptedDesign&>(after->GetDesign()).asked, 1);
        EXPECT_EQ(f.canvas->GetFrames().size(), itself ? 2U : 3U);
        if (!itself) delete killer;
        delete after;
    }
}

TEST(FocusIndicatorTimeout, TheTickHidesItAfterItsTimeAcrossTheCounterWrap) {
    FrameFixture f({0, 99, 0, 99}, true);
    auto* focusable = f.MakeFocusable(nullptr, "F", {0, 9, 0, 9});
    f.frame->SetFocus(focusable);
    f.platform.now = 0xFFFFFFF0U;
    f.frame->ShowFocusIndicator();
    f.platform.now = 3000 - 0x11;  // 2999 ms later
    f.canvas->OnTick();
    EXPECT_TRUE(f.frame->IsFocusIndicatorVisible());
    f.platform.Advance(1);
    f.canvas->OnTick();
    EXPECT_FALSE(f.frame->IsFocusIndicatorVisible());
}

// Live design that turns off in one frame deletes its design host window, a frame later in the canvas's
// list: the tick goes on without it.
TEST(CanvasTick, AFrameDeletedByAnEarlierFramesStepIsSkipped) {
    FrameFixture f;
    auto doomed = std::make_unique<Frame>(f.canvas.get(), Point{0, 0}, Rect{0, 9, 0, 9});
    struct Deleting : Design {
        Deleting(Frame* frame, std::unique_ptr<Frame>& victim) : Design(frame), victim(victim) {}
        void UpdateActiveState() override { victim.reset(); }
        std::unique_ptr<Frame>& victim;
    };
    f.frame->SetDesign(std::make_unique<Deleting>(f.frame.get(), doomed));
    ASSERT_EQ(f.canvas->GetFrames().back(), doomed.get());
    f.canvas->OnTick();  // the dead frame's animator and design would be reached otherwise
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(f.canvas->GetFrames().size(), 1u);
}

// A frame under the pointer with a tool-tip window and host, windows with tips and the manual clock.
struct ToolTipTest : ::testing::Test {
    FrameFixture f{Rect{0, 199, 0, 199}};
    Canvas& canvas = *f.canvas;
    ToolTip* tip = MakeTip();
    Window* a = f.Make(nullptr, "A", {0, 49, 0, 49});
    Window* b = f.Make(nullptr, "B", {100, 149, 0, 49});

    ToolTip* MakeTip() {
        auto* made = new Testing::ProbeToolTip(f.frame.get(), "Tip");
        made->SetGeometry(300, 300, 10, 10);
        return made;
    }
    ToolTipTest() {
        tip->Hide();
        canvas.toolTip.window = tip;
        canvas.toolTip.host = std::make_unique<Testing::RecordingHostWindow>();
        a->SetToolTip("about A");
        b->SetToolTip("about B");
        f.platform.windowAtPoint = f.native;
    }
    void PointAt(Point p) {
        f.platform.cursorInFrame = p;
        f.platform.cursorScreen = p;
        canvas.toolTip.hoverStart = f.platform.now;
    }
    Window* TickAfter(uint32_t ms) {
        f.platform.Advance(ms);
        canvas.OnTick();
        return canvas.toolTip.target;
    }
};

TEST_F(ToolTipTest, ShowsAfterTheDelayAndAtOnceRightAfterATipWasHidden) {
    PointAt({10, 10});
    EXPECT_EQ(TickAfter(749), nullptr);
    EXPECT_EQ(TickAfter(1), a);
    EXPECT_EQ(tip->GetText(), "about A");
    EXPECT_TRUE(tip->IsVisible());

    canvas.HideToolTip();
    PointAt({110, 10});
    EXPECT_EQ(TickAfter(1000), b);  // hidden 1000 ms ago: no delay
    canvas.HideToolTip();
    PointAt({10, 10});
    f.platform.Advance(1001);
    canvas.toolTip.hoverStart = f.platform.now;
    EXPECT_EQ(TickAfter(0), nullptr);  // hidden longer ago: the full delay again
    EXPECT_EQ(TickAfter(750), a);
}

TEST_F(ToolTipTest, AWindowBlockingClicksEndsTheSearchButItsChildrenShowTheirs) {
    Window* blocker = f.Make(nullptr, "Blocker", {0, 49, 0, 49});
    blocker->blockMouseClicks = true;
    Window* inner = f.Make(blocker, "Inner", {0, 9, 0, 9});
    inner->SetToolTip("inner");
    PointAt({20, 20});
    EXPECT_EQ(TickAfter(750), nullptr);
    PointAt({5, 5});
    EXPECT_EQ(TickAfter(750), inner);
}

TEST_F(ToolTipTest, AHandlerThatHidesTheTipShowsNothing) {
    struct Receiver : Trackable {
    } receiver;
    a->windowSignal.Connect(receiver, [&](Window*) { canvas.HideToolTip(); });
    PointAt({10, 10});
    EXPECT_EQ(TickAfter(750), nullptr);
    EXPECT_FALSE(tip->IsVisible());
}

TEST_F(ToolTipTest, TheSameHelpWindowIsAnnouncedOnce) {
    struct Receiver : Trackable {
    } receiver;
    std::vector<std::string> announced;
    canvas.GetCommandManager()
        .GetCommandSignal("Set Dynamic Help Layout Key")
        .Connect(receiver, [&](const Command::CommandInvocation& invocation, bool* handled) {
            const auto& help = dynamic_cast<const Command::SetDynamicHelpLayoutCommand&>(invocation);
            announced.push_back(help.helpLayoutKey.Utf8());
            *handled = true;
        });
    for (Window* w : {a, b})
        (void)w->SetProperty<String>("HelpLayoutKey", w->GetName() + "Help");
    PointAt({10, 10});
    (void)TickAfter(1);
    (void)TickAfter(1);
    PointAt({110, 10});
    (void)TickAfter(1);
    EXPECT_EQ(announced, (std::vector<std::string>{"AHelp", "BHelp"}));
}

struct PlacementCase {
    const char* name;
    std::optional<Point> pointer;  ///< on the screen; nothing when the query fails
    std::optional<Rect> workArea;
    Rect expected;
};

TEST_F(ToolTipTest, TheHostGoesBelowThePointerInsideTheWorkAreaAndIsRaisedWithoutFocus) {
    tip->SetGeometry(300, 300, 100, 30);
    const Rect screen{0, 999, 0, 599};
    const PlacementCase cases[] = {
        {"below the pointer", Point{50, 50}, screen, {50, 149, 70, 99}},
        {"pushed left at the right edge", Point{950, 50}, screen, {900, 999, 70, 99}},
        {"pushed up at the bottom edge", Point{50, 590}, screen, {50, 149, 570, 599}},
        {"pointer unknown counts as 0,0", std::nullopt, screen, {0, 99, 20, 49}},
        {"narrower work area: cut to its width", Point{50, 50}, Rect{0, 79, 0, 599}, {0, 79, 70, 99}},
        {"second monitor to the left", Point{-300, 50}, Rect{-1280, -1, 0, 1023}, {-300, -201, 70, 99}},
        {"no work area: left as wanted", Point{950, 590}, std::nullopt, {950, 1049, 610, 639}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& host = static_cast<Testing::RecordingHostWindow&>(*canvas.toolTip.host);
        host.raises.clear();
        host.geometry.reset();
        canvas.toolTip.lastWindow = nullptr;
        f.platform.workArea = c.workArea;
        f.platform.cursorInFrame = {10, 10};
        f.platform.cursorScreen = c.pointer;
        canvas.toolTip.hoverStart = f.platform.now;
        TickAfter(750);
        EXPECT_EQ(host.geometry, c.expected);
        ASSERT_EQ(host.raises.size(), 1U);
        EXPECT_TRUE(host.raises[0].show);
        EXPECT_FALSE(host.raises[0].activate);  // the described window keeps the focus
        canvas.HideToolTip();
        f.platform.Advance(2000);  // past the quick re-show
    }
}

}  // namespace
}  // namespace UI
