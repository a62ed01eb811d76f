/*
 * Checks the conversion of window events into key and mouse messages, then the routing of keys.
 * Conversion tests build events by hand and compare raw numbers, so a renumbered kind or modifier
 * bit fails here. Routing tests go through a fixture with a small parent table, a frame that
 * answers as told and counts its calls, and hooks of the same sort; the counts show which stages
 * were reached and not just how the routing ended.
 */
#include "ui/native/host/host_input.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace UI::Native {
namespace {

using Windowing::Event;
using Windowing::EventType;

// Shift and Ctrl are set in the event's own keyboard state, which is where the conversion looks
// for them.
Event KeyEvent(EventType type, uint32_t key, bool extended = false, bool shift = false,
               bool control = false) {
    Event event;
    event.type = type;
    event.key = key;
    event.extendedKey = extended;
    event.keys.SetDown(Windowing::Vk::kShift, shift);
    event.keys.SetDown(Windowing::Vk::kControl, control);
    return event;
}

TEST(HostInput, KeyMessagesCarryTheFramesCodesAndModifiers) {
    struct Case {
        const char* name;
        Event event;
        int kind;
        uint32_t code;
        uint32_t modifiers;
    };
    // Raw kinds are 0 for down, 1 for up and 2 for a character; 0x18 is Shift and Ctrl together.
    // Of the three extended Enter events only the character keeps code 13.
    const Case cases[] = {
        {"main Enter", KeyEvent(EventType::KeyDown, 13), 0, 13, 0},
        {"keypad Enter", KeyEvent(EventType::KeyDown, 13, true), 0, kKeypadEnter, 0},
        {"keypad Enter released", KeyEvent(EventType::KeyUp, 13, true), 1, kKeypadEnter, 0},
        {"Enter's character stays 13", KeyEvent(EventType::Char, 13, true), 2, 13, 0},
        {"Shift and Ctrl", KeyEvent(EventType::KeyDown, 'A', false, true, true), 0, 'A', 0x18},
        {"Alt held: a system key", KeyEvent(EventType::SysKeyDown, 0x73), 0, 0x73, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = KeyMessageFrom(c.event);
        ASSERT_TRUE(key);
        EXPECT_EQ(ToRaw(key->kind), c.kind);
        EXPECT_EQ(key->keyCode, c.code);
        EXPECT_EQ(key->modifiers.Bits(), c.modifiers);
    }
    // An event that is no key gives no message at all, rather than an empty one.
    EXPECT_FALSE(KeyMessageFrom(KeyEvent(EventType::Paint, 0)));
}

TEST(HostInput, MouseMessagesCarryButtonsAndModifiers) {
    Event drag;
    drag.type = EventType::MouseMove;
    drag.position = {-3, 7};
    drag.mouseFlags =
        Windowing::MouseFlag::kLeft | Windowing::MouseFlag::kShift | Windowing::MouseFlag::kControl;
    const auto move = MouseMessageFrom(drag);
    ASSERT_TRUE(move);
    EXPECT_EQ(ToRaw(move->type), 6);
    // 0x18 for Shift and Ctrl, as for keys, plus 0x01 for the left button.
    EXPECT_EQ(move->modifiers.Bits(), 0x19u);
    EXPECT_EQ(move->position, (Windowing::Point{-3, 7}));

    Event wheel;
    wheel.type = EventType::MouseHWheel;
    wheel.wheelDelta = -120;
    wheel.mouseFlags = Windowing::MouseFlag::kRight | Windowing::MouseFlag::kMiddle;
    // Alt goes into the keyboard state, the buttons into the mouse flags; the result has to join
    // both sources.
    wheel.keys.SetDown(Windowing::Vk::kMenu, true);
    const auto turned = MouseMessageFrom(wheel);
    ASSERT_TRUE(turned);
    EXPECT_EQ(ToRaw(turned->type), 7);
    EXPECT_EQ(turned->horizontalDelta, -120.0f);
    EXPECT_EQ(turned->verticalDelta, 0.0f);
    EXPECT_EQ(turned->modifiers, ModifierFlag::RightButton | ModifierFlag::MiddleButton | ModifierFlag::Alt);

    // A middle button held down counts as a modifier above, but its own press is not passed on.
    Event middle;
    middle.type = EventType::MButtonDown;
    EXPECT_FALSE(MouseMessageFrom(middle));
}

// A hook that answers as told and records its calls.
class Hook final : public KeyboardMessageHandler {
public:
    bool handles = false;
    bool forwards = false;
    int calls = 0;
    // Writes *forward only to set it, so a hook that does not ask leaves the router's value as it
    // was.
    bool HandleKeyboardMessage(int, int, uint32_t, uint8_t, uint32_t, bool, bool* forward) override {
        ++calls;
        if (forwards) *forward = true;
        return handles;
    }
};

class KeyRoutingTest : public testing::Test {
protected:
    // The flag is one static for the whole process. A test may end with it set, as the hook test
    // does, and the next one would lose its first Tab character.
    void SetUp() override { SwallowNextTabFlag() = false; }

    KeyRouteResult Route(const KeyMessage& key) {
        return RouteKey(
            key, routing, [this](const KeyMessage&) { return ++frameCalls, frameHandles; },
            [this](Windowing::WindowId w) { return parents.contains(w) ? parents.at(w) : 0; }, kSelf);
    }

    static constexpr Windowing::WindowId kSelf = 10;
    // The chain runs from 10, the window itself, to 20 and then 30, which has no parent.
    std::map<Windowing::WindowId, Windowing::WindowId> parents{{10, 20}, {20, 30}};
    KeyRouting routing;
    bool frameHandles = false;
    int frameCalls = 0;
};

// Key-down and character carry the same code 9; only the kind separates them.
constexpr KeyMessage kTabDown{KeyEventKind::Down, 9, 9, {}, false};
constexpr KeyMessage kTabChar{KeyEventKind::Character, 9, 9, {}, false};
constexpr KeyMessage kLetter{KeyEventKind::Down, 'Q', 'Q', {}, false};

TEST_F(KeyRoutingTest, HandledTabDownSwallowsItsCharacter) {
    frameHandles = true;
    EXPECT_EQ(Route(kTabDown).kind, KeyRouteResult::Kind::Handled);
    frameHandles = false;
    EXPECT_EQ(Route(kTabChar).kind, KeyRouteResult::Kind::Handled);  // dropped before the frame
    // Still 1 from the key-down: the swallowed character was never offered to the frame.
    EXPECT_EQ(frameCalls, 1);
    // The first character cleared the flag, so this one reaches the frame. The frame declines, and
    // with no target and depth 0 only default processing is left.
    EXPECT_EQ(Route(kTabChar).kind, KeyRouteResult::Kind::Default);  // only the one after the key-down
    EXPECT_EQ(frameCalls, 2);
}

// A declined key-down must not set the flag, or a character the frame wants would be lost. Both
// messages reach the frame, hence two calls.
TEST_F(KeyRoutingTest, UnhandledTabDownLeavesItsCharacterToTheFrame) {
    EXPECT_EQ(Route(kTabDown).kind, KeyRouteResult::Kind::Default);
    frameHandles = true;
    EXPECT_EQ(Route(kTabChar).kind, KeyRouteResult::Kind::Handled);
    EXPECT_EQ(frameCalls, 2);
}

TEST_F(KeyRoutingTest, UnhandledKeysGoToTheTargetThenTheAncestorThenDefault) {
    using Kind = KeyRouteResult::Kind;
    struct Case {
        const char* name;
        Windowing::WindowId target;
        unsigned depth;
        bool post;
        KeyRouteResult expected;
    };
    // The first case has a target and a depth, and the target wins. Depth 2 climbs from 10 to 30,
    // depth 1 to 20, and depth 5 passes the top and falls back to default. Posting shows as send =
    // false, and only in forwards.
    const Case cases[] = {
        {"forward target, sent", 77, 2, false, {Kind::Forward, 77, true}},
        {"forward target, posted", 77, 0, true, {Kind::Forward, 77, false}},
        {"grandparent", 0, 2, false, {Kind::Forward, 30, true}},
        {"parent, posted", 0, 1, true, {Kind::Forward, 20, false}},
        {"no depth: default", 0, 0, false, {Kind::Default, 0, true}},
        {"past the top: default", 0, 5, false, {Kind::Default, 0, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routing.forwardTarget = c.target;
        routing.ancestorDepth = c.depth;
        routing.postInsteadOfSend = c.post;
        EXPECT_EQ(Route(kLetter), c.expected);
    }
}

TEST_F(KeyRoutingTest, HooksComeBeforeAndAfterTheFrame) {
    Hook pre, post;
    routing.preHook = &pre;
    routing.postHook = &post;
    // Target and depth are both set so that the result tells which of them was used: 77 for the
    // target, 20 for the parent.
    routing.forwardTarget = 77;
    routing.ancestorDepth = 1;

    pre.handles = true;
    EXPECT_EQ(Route(kTabDown).kind, KeyRouteResult::Kind::Handled);
    EXPECT_TRUE(SwallowNextTabFlag());  // a hook's Tab counts as handled too
    EXPECT_EQ(frameCalls, 0);

    // A pre-hook asking to forward skips the frame and the forward target: straight to the ancestor.
    pre.handles = false;
    pre.forwards = true;
    EXPECT_EQ(Route(kLetter), (KeyRouteResult{KeyRouteResult::Kind::Forward, 20, true}));
    EXPECT_EQ(frameCalls, 0);

    // Now the pre-hook neither handles nor forwards, so the key passes the frame, which declines
    // it, and ends at the post-hook.
    pre.forwards = false;
    post.handles = true;
    EXPECT_EQ(Route(kLetter).kind, KeyRouteResult::Kind::Handled);
    EXPECT_EQ(frameCalls, 1);
    // One call over three routed keys: the first two ended at the pre-hook and never came this
    // far.
    EXPECT_EQ(post.calls, 1);
}

}  // namespace
}  // namespace UI::Native
