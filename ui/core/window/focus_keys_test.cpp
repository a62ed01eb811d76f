/*
 * Exercises how a frame moves the focus, shows and times out its focus indicator, and routes keys.
 * The tests set the scripted platform's clock, modifier state and native focus by hand, and read
 * the results from the frame's getters and a log of hook calls. Probe windows take a hook when its
 * name is in their takes set, and run a callback from their during map inside it. Logs are
 * compared whole, so leftovers from the setup are cleared before the event under test.
 */
#include <gtest/gtest.h>

#include "ui/core/window/design_aid_link.h"
#include "ui/core/window/window_test_support.h"

namespace UI {
namespace {

using Testing::FocusableProbe;
using Testing::FrameFixture;
using Testing::ProbeWindow;
using Log = std::vector<std::string>;

// A frame with a focus indicator, a root window and three focusable windows in the tab order.
struct FocusFixture : FrameFixture {
    ProbeWindow* root;
    FocusableProbe *a, *b, *c;

    FocusFixture() : FrameFixture({0, 99, 0, 99}, true) {
        root = Make(nullptr, "root", {0, 99, 0, 99});
        frame->SetRootWindow(root);
        a = MakeFocusable(root, "a", {0, 9, 0, 9});
        b = MakeFocusable(root, "b", {20, 29, 0, 9});
        c = MakeFocusable(root, "c", {40, 49, 0, 9});
        frame->SetTabOrder({a, b, c});
        log.clear();
    }
    // Sends the same value as key code and as character. The modifiers are an argument here, while
    // the tests for Alt and the design keys set the platform's own key state.
    bool Key(unsigned key, unsigned modifiers = 0, int type = KeyEvent::kDown) {
        return frame->HandleKey(type, key, static_cast<uint8_t>(key), modifiers, false);
    }
    Window* Indicator() const { return frame->GetFocusIndicatorWindow(); }
};

TEST(FrameFocus, TheFirstTabOnlyShowsTheIndicatorWithATabOrder) {
    FocusFixture f;
    f.frame->SetFocus(f.a);
    ASSERT_FALSE(f.Indicator()->IsVisible());
    // Focus is already on a, but with the indicator hidden the first Tab only reveals it there;
    // the second Tab does the moving.
    EXPECT_TRUE(f.Key(Key::kTab));
    EXPECT_EQ(f.frame->GetFocusWindow(), f.a);
    EXPECT_TRUE(f.Indicator()->IsVisible());
    EXPECT_EQ(f.Indicator()->GetRect(), (Rect{0, 9, 0, 9}));
    EXPECT_TRUE(f.Key(Key::kTab));
    EXPECT_EQ(f.frame->GetFocusWindow(), f.b);
    EXPECT_TRUE(f.Key(Key::kTab, Modifier::kShift));
    EXPECT_TRUE(f.Key(Key::kTab, Modifier::kShift));
    EXPECT_EQ(f.frame->GetFocusWindow(), f.c);  // wrapped backwards
}

TEST(FrameFocus, WithoutATabOrderTheFirstTabMovesAtOnce) {
    FocusFixture f;
    // Without a tab order traversal goes through the windows themselves, and the hidden indicator
    // does not use up the first Tab.
    f.frame->useTabOrder = false;
    f.frame->SetFocus(f.a);
    f.Key(Key::kTab);
    EXPECT_EQ(f.frame->GetFocusWindow(), f.b);
    f.Key(Key::kTab, Modifier::kShift);
    EXPECT_EQ(f.frame->GetFocusWindow(), f.a);
}

TEST(FrameFocus, TabSkipsEntriesHiddenOrDisabledThemselvesOrThroughAnAncestor) {
    FocusFixture f;
    f.frame->SetFocus(f.a);
    // Shown beforehand, since otherwise the first Tab would be spent on showing it.
    f.frame->ShowFocusIndicator();
    f.b->SetEnabled(false);
    f.Key(Key::kTab);
    EXPECT_EQ(f.frame->GetFocusWindow(), f.c);
    f.a->Hide();
    f.Key(Key::kTab);
    EXPECT_EQ(f.frame->GetFocusWindow(), f.c);  // nothing else qualifies: the focus stays
}

TEST(FrameFocus, AnEmptyTabOrderStillHandlesTab) {
    FocusFixture f;
    f.frame->SetTabOrder({});
    f.frame->SetFocus(f.b);
    EXPECT_TRUE(f.Key(Key::kTab));
    EXPECT_EQ(f.frame->GetFocusWindow(), f.b);
    EXPECT_TRUE(f.Indicator()->IsVisible());
}

TEST(FrameFocus, TheIndicatorTimesOutAfterThreeSecondsAcrossTheTickRollOver) {
    FocusFixture f;
    f.platform.now = 0xFFFFF000u;  // 4096 ms before the 32-bit count wraps
    f.frame->SetFocus(f.a);
    f.frame->ShowFocusIndicator();
    // One millisecond short of the limit the indicator stays; the next one makes 3000 and takes it
    // away.
    f.platform.Advance(2999);
    f.frame->CheckFocusIndicatorTimeout();
    EXPECT_TRUE(f.frame->IsFocusIndicatorVisible());
    f.platform.Advance(1);
    f.frame->CheckFocusIndicatorTimeout();
    EXPECT_FALSE(f.frame->IsFocusIndicatorVisible());
    EXPECT_FALSE(f.Indicator()->IsVisible());
}

TEST(FrameFocus, FocusIsRememberedWhileTheNativeWindowIsUnfocused) {
    FocusFixture f;
    // With the native focus elsewhere, SetFocus only records the window to return to;
    // NativeFocusGained turns that record into a real focus and runs the hook.
    f.platform.focused = nullptr;
    f.frame->SetFocus(f.b);
    EXPECT_EQ(f.frame->GetFocusWindow(), nullptr);
    EXPECT_EQ(f.frame->GetRememberedFocus(), f.b);
    EXPECT_TRUE(f.log.empty());  // no focus hook yet
    f.platform.focused = f.native;
    f.frame->NativeFocusGained();
    EXPECT_EQ(f.frame->GetFocusWindow(), f.b);
    EXPECT_EQ(f.log, (Log{"b:FocusGained"}));
    f.platform.focused = nullptr;
    // Losing the native focus clears the focus window but keeps the record, so a later return can
    // restore b.
    f.frame->KillFocus();
    EXPECT_EQ(f.frame->GetFocusWindow(), nullptr);
    EXPECT_EQ(f.frame->GetRememberedFocus(), f.b);
}

TEST(FrameFocus, DroppingTheFocusSignalsOnlyWhileTheNativeWindowHasIt) {
    FocusFixture f;
    std::vector<Window*> changes;
    struct Receiver : Trackable {} receiver;
    f.frame->focusChangedSignal.Connect(receiver, [&](Window* w) { changes.push_back(w); });
    f.frame->SetFocus(f.a);
    f.frame->ShowFocusIndicator();
    f.frame->SetFocus(nullptr);
    EXPECT_EQ(changes, (std::vector<Window*>{f.a, nullptr}));
    EXPECT_FALSE(f.Indicator()->IsVisible());
    f.frame->SetFocus(f.b);
    f.platform.focused = nullptr;
    f.frame->SetFocus(nullptr);
    // SetFocus(b) made the third signal. Dropping it while the native window is unfocused adds
    // none but still forgets the remembered window.
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_EQ(f.frame->GetRememberedFocus(), nullptr);
}

TEST(FrameFocus, AFocusHookThatMovesTheFocusWins) {
    FocusFixture f;
    // The hook runs inside SetFocus(a), so the inner call for c finishes first. The outer call
    // must then not put a back.
    f.a->during["FocusGained"] = [&] { f.frame->SetFocus(f.c); };
    f.frame->SetFocus(f.a);
    EXPECT_EQ(f.frame->GetFocusWindow(), f.c);
    EXPECT_FALSE(f.a->IsFocused());
    EXPECT_TRUE(f.c->IsFocused());
    EXPECT_TRUE(f.root->ContainsFocus());
}

TEST(FrameFocus, HidingOrDeletingTheFocusedWindowLeavesNoFocus) {
    FocusFixture f;
    f.frame->SetFocus(f.b);
    f.b->Hide();
    EXPECT_EQ(f.frame->GetFocusWindow(), nullptr);
    f.frame->SetFocus(f.c);
    // Deleting also takes the window out of the tab order, while b, only hidden, keeps its place
    // in it.
    delete f.c;
    EXPECT_EQ(f.frame->GetFocusWindow(), nullptr);
    EXPECT_EQ(f.frame->GetTabOrder(), (std::vector<Window*>{f.a, f.b}));
}

// A slider group hands the focus to one of its children; a resize button redirects traversal.
class DelegatingProbe : public ProbeWindow {
public:
    using ProbeWindow::ProbeWindow;
    Window* GetFocusDelegate() override { return delegate; }
    Window* delegate = nullptr;
};

class RedirectingProbe : public FocusableProbe {
public:
    using FocusableProbe::FocusableProbe;
    // Redirects for direction 0 only, which is what a plain Tab passes; any other direction gets
    // no redirect.
    Tamsel::CanFocus* GetFocusRedirect(int direction) override { return direction == 0 ? redirect : nullptr; }
    Tamsel::CanFocus* redirect = nullptr;
};

TEST(FrameFocus, DelegatesAndRedirectsTakeTheFocusInsteadOfTheTarget) {
    FocusFixture f;
    auto* group = new DelegatingProbe(f.frame.get(), f.root, "group", &f.log);
    group->SetGeometry(60, 0, 30, 10);
    // SetFocus and SetTabOrder both swap group for this child, and SetTabOrder also drops the null
    // entry.
    group->delegate = f.MakeFocusable(group, "inside", {0, 9, 0, 9});
    f.frame->SetFocus(group);
    EXPECT_EQ(f.frame->GetFocusWindow(), group->delegate);
    f.frame->SetTabOrder({f.a, group, nullptr});
    EXPECT_EQ(f.frame->GetTabOrder(), (std::vector<Window*>{f.a, group->delegate}));

    f.frame->useTabOrder = false;
    auto* redirecting = new RedirectingProbe(f.frame.get(), f.root, "redirecting", &f.log);
    redirecting->SetGeometry(0, 0, 1, 1);
    redirecting->SendToBack();  // first in traversal order
    redirecting->redirect = f.c;
    // With no focus to start from, Tab begins at the first window in traversal order, the
    // redirecting one.
    f.frame->SetFocus(nullptr);
    f.Key(Key::kTab);
    EXPECT_EQ(f.frame->GetFocusWindow(), f.c);
}

// ---- keys -------------------------------------------------------------------------------------------------

TEST(FrameKeys, TheRootSeesKeysFirstThenTheFocusChainBelowIt) {
    // taker names the window that takes KeyDown; an empty name matches none, so the key travels
    // the whole route and comes back unhandled.
    struct Case { const char* name; const char* taker; Log expected; };
    // The route is the root, then the focused window and its ancestors up to but not including the
    // root again, hence three entries and not four.
    const Case cases[] = {
        {"nobody", "", {"root:KeyDown(65)", "inner:KeyDown(65)", "group:KeyDown(65)"}},
        {"the root", "root", {"root:KeyDown(65)"}},
        {"the group", "group", {"root:KeyDown(65)", "inner:KeyDown(65)", "group:KeyDown(65)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FocusFixture f;
        ProbeWindow* group = f.Make(f.root, "group", {60, 99, 60, 99});
        FocusableProbe* inner = f.MakeFocusable(group, "inner", {0, 9, 0, 9});
        for (ProbeWindow* w : {f.root, group, static_cast<ProbeWindow*>(inner)})
            if (w->GetName() == c.taker) w->takes = {"KeyDown"};
        f.frame->SetFocus(inner);
        f.log.clear();
        EXPECT_EQ(f.Key('A'), *c.taker != '\0');
        EXPECT_EQ(f.log, c.expected);
    }
}

TEST(FrameKeys, CharactersGoToTheirOwnHookNeverToKeyUp) {
    FocusFixture f;
    f.frame->SetFocus(f.a);
    f.log.clear();
    f.Key('t', 0, KeyEvent::kCharacter);  // 0x74 is also the key code of F5
    f.Key(0x74, 0, KeyEvent::kUp);
    // Both events carry 116, so only the hook's name tells them apart: the character must not show
    // up as a KeyDown or KeyUp.
    EXPECT_EQ(f.log, (Log{"root:KeyChar(116)", "a:KeyChar(116)", "root:KeyUp(116)", "a:KeyUp(116)"}));
}

TEST(FrameKeys, HandledKeysShowTheIndicatorUnlessTheDesignKeysTookThem) {
    FocusFixture f;
    f.frame->SetFocus(f.a);
    f.a->takes = {"KeyDown"};
    f.Key('A');
    EXPECT_TRUE(f.frame->IsFocusIndicatorVisible());
    f.platform.Advance(5000);
    f.frame->CheckFocusIndicatorTimeout();
    ASSERT_FALSE(f.frame->IsFocusIndicatorVisible());
    // Window a still takes KeyDown, so if Ctrl+Shift+Alt+D reached it the indicator would come up.
    f.platform.ctrl = f.platform.shift = f.platform.alt = true;
    EXPECT_TRUE(f.Key('D'));
    EXPECT_TRUE(f.canvas->design.toggled);
    EXPECT_FALSE(f.frame->IsFocusIndicatorVisible());
    f.platform.ctrl = f.platform.shift = f.platform.alt = false;
    // An active design gets Q before the windows do and keeps it; handled, but again no indicator.
    f.frame->SetDesign(std::make_unique<Testing::ActiveDesign>(f.frame.get()));
    EXPECT_TRUE(f.Key('Q'));
    EXPECT_FALSE(f.frame->IsFocusIndicatorVisible());
}

// Alt+F flips the pixel zoom's freeze from a frame without live design while the design aid shows; the key
// never shows the focus indicator. Hidden or never opened, the aid leaves the key to the windows.
TEST(FrameKeys, AltFFreezesTheShownDesignAidsPixelZoomWithTheIndicatorHidden) {
    struct Aid : DesignAidLink {
        void SetStatusText(const String&) override {}
        bool IsShown() const override { return shown; }
        void TogglePixelZoomFreeze() override { ++toggles; }
        bool shown = false;
        int toggles = 0;
    };
    FocusFixture f;
    f.frame->SetFocus(f.a);
    // The root takes presses and releases, so each key that the aid leaves alone is still handled,
    // and the log shows where it went.
    f.root->takes = {"KeyDown", "KeyUp"};
    f.log.clear();
    f.platform.alt = true;
    EXPECT_TRUE(f.Key('F'));  // no design aid yet: the root window takes it
    EXPECT_EQ(f.log, (Log{"root:KeyDown(70)"}));

    const auto aid = std::make_shared<Aid>();
    f.canvas->design.designAidMaker = [&](Canvas&) -> std::shared_ptr<DesignAidLink> { return aid; };
    (void)f.canvas->ShowDesignAid();
    // Only a press of F with Alt down and the aid shown toggles. The other three cases each change
    // one of these conditions.
    const struct {
        const char* name;
        bool shown, alt;
        int type;
        int toggles;
    } cases[] = {
        {"shown, Alt+F", true, true, KeyEvent::kDown, 1},
        {"shown, F alone goes on", true, false, KeyEvent::kDown, 0},
        {"shown, Alt+F released goes on", true, true, KeyEvent::kUp, 0},
        {"hidden, Alt+F goes on", false, true, KeyEvent::kDown, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aid->shown = c.shown;
        aid->toggles = 0;
        f.platform.alt = c.alt;
        // The previous key may have shown the indicator; it must time out first, or the check
        // below would read a leftover.
        f.platform.Advance(5000);
        f.frame->CheckFocusIndicatorTimeout();
        f.log.clear();
        EXPECT_TRUE(f.Key('F', 0, c.type));
        EXPECT_EQ(aid->toggles, c.toggles);
        EXPECT_EQ(f.log.empty(), c.toggles == 1);
        EXPECT_NE(f.frame->IsFocusIndicatorVisible(), c.toggles == 1);
    }
    // The maker holds a reference to the local aid, which dies before the fixture does.
    f.canvas->design.designAidMaker = nullptr;
}

TEST(FrameKeys, AltF4AndAltSpaceBypassTheDesignTools) {
    FocusFixture f;
    auto design = std::make_unique<Testing::ActiveDesign>(f.frame.get());
    auto* tools = design.get();
    f.frame->SetDesign(std::move(design));
    // Alt comes from the platform's state, not from the key's modifiers. With it down, F4 and
    // Space reach the root although a design is active.
    f.platform.alt = true;
    f.root->takes = {"KeyDown"};
    EXPECT_TRUE(f.Key(Key::kF4));
    EXPECT_TRUE(f.Key(Key::kSpace));
    EXPECT_TRUE(tools->keysSeen.empty());
    EXPECT_EQ(f.log, (Log{"root:KeyDown(115)", "root:KeyDown(32)"}));
    f.platform.alt = false;
    EXPECT_TRUE(f.Key(Key::kF4));
    EXPECT_EQ(tools->keysSeen, std::vector<unsigned>{Key::kF4});
}

TEST(FrameKeys, UnhandledKeysGoWholeToTheKeyFrame) {
    FocusFixture f;
    Frame keyFrame(f.canvas.get(), {0, 0}, {0, 9, 0, 9});
    // A key frame needs a native window of its own: without one it would route no keys.
    keyFrame.AttachToHost(reinterpret_cast<Native::NativeWindow>(2), nullptr);
    std::vector<std::string> log;
    auto* keyRoot = new ProbeWindow(&keyFrame, nullptr, "keyRoot", &log);
    keyRoot->takes = {"KeyDown"};
    keyFrame.SetRootWindow(keyRoot);
    log.clear();
    f.canvas->keyFrame = &keyFrame;
    EXPECT_TRUE(f.Key('Z'));
    EXPECT_EQ(log, (Log{"keyRoot:KeyDown(90)"}));
    EXPECT_TRUE(keyFrame.HandleKey(KeyEvent::kDown, 'Z', 'Z', 0, false));  // the key frame itself does not loop
    f.canvas->keyFrame = nullptr;
}

TEST(FrameKeys, AHookThatDeletesTheFocusedWindowEndsTheChain) {
    FocusFixture f;
    ProbeWindow* group = f.Make(f.root, "group", {60, 99, 60, 99});
    FocusableProbe* inner = f.MakeFocusable(group, "inner", {0, 9, 0, 9});
    f.frame->SetFocus(inner);
    inner->during["KeyDown"] = [&] { delete group; };
    f.log.clear();
    // The chain stops at the dead window: group gets no call, and the key counts as unhandled.
    EXPECT_FALSE(f.Key('K'));
    EXPECT_EQ(f.log, (Log{"root:KeyDown(75)", "inner:KeyDown(75)"}));
    EXPECT_EQ(f.frame->GetFocusWindow(), nullptr);
}

TEST(FrameKeys, WithoutANativeWindowNoKeyIsRouted) {
    Native::ScriptedPlatform platform;
    Canvas canvas("c");
    Frame frame(&canvas, {0, 0}, {0, 9, 0, 9});
    std::vector<std::string> log;
    auto* root = new ProbeWindow(&frame, nullptr, "root", &log);
    // The root would take the key, so the false below comes from the missing native window alone:
    // AttachToHost is never called.
    root->takes = {"KeyDown"};
    frame.SetRootWindow(root);
    log.clear();
    EXPECT_FALSE(frame.HandleKey(KeyEvent::kDown, 'A', 'A', 0, false));
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace UI
