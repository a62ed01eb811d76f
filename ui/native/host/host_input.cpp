/*
 * Turns window events into the key and mouse messages a frame takes, and decides where a key goes.
 * The conversions keep no state and read everything from the event; the routing keeps one flag
 * between calls, for a Tab character still to be dropped. Hooks and frame are called during the
 * routing, but a forward or default processing is only reported in the result and left to the
 * caller.
 */
#include "ui/native/host/host_input.h"

namespace UI::Native {

using Windowing::EventType;
namespace Vk = Windowing::Vk;

std::optional<KeyMessage> KeyMessageFrom(const Windowing::Event& event) noexcept {
    KeyMessage key;
    switch (event.type) {
        case EventType::KeyDown:
        case EventType::SysKeyDown:
            key.kind = KeyEventKind::Down;
            break;
        case EventType::KeyUp:
        case EventType::SysKeyUp:
            key.kind = KeyEventKind::Up;
            break;
        case EventType::Char:
            key.kind = KeyEventKind::Character;
            break;
        default:
            return std::nullopt;
    }
    key.keyCode = event.key;
    // Both Enter keys arrive as the same key code and differ only in the extended flag. A
    // character is left alone, so keypad Enter gives 4096 on down and up but 13 as its character.
    if (key.kind != KeyEventKind::Character && event.key == Vk::kReturn && event.extendedKey)
        key.keyCode = kKeypadEnter;
    // Taken from the event and not from the translated code: for keypad Enter it stays 13 while
    // keyCode is 4096.
    key.wparamLow = static_cast<uint8_t>(event.key & 0xFF);
    // The keyboard of the message's own time, not of now.
    if (event.keys.IsDown(Vk::kShift)) key.modifiers |= ModifierFlag::Shift;
    if (event.keys.IsDown(Vk::kControl)) key.modifiers |= ModifierFlag::Ctrl;
    key.repeat = event.repeat;
    return key;
}

std::optional<MouseMessage> MouseMessageFrom(const Windowing::Event& event) noexcept {
    MouseMessage mouse;
    switch (event.type) {
        case EventType::LButtonDown:
            mouse.type = MouseEventKind::LeftDown;
            break;
        case EventType::LButtonUp:
            mouse.type = MouseEventKind::LeftUp;
            break;
        case EventType::LButtonDoubleClick:
            mouse.type = MouseEventKind::LeftDoubleClick;
            break;
        case EventType::RButtonDown:
            mouse.type = MouseEventKind::RightDown;
            break;
        case EventType::RButtonUp:
            mouse.type = MouseEventKind::RightUp;
            break;
        case EventType::MouseMove:
            mouse.type = MouseEventKind::Move;
            break;
        case EventType::MouseWheel:
            mouse.type = MouseEventKind::Wheel;
            mouse.verticalDelta = static_cast<float>(event.wheelDelta);
            break;
        case EventType::MouseHWheel:
            // Both wheels share one kind, and the delta that is filled tells them apart: -120 here
            // gives horizontalDelta -120 and leaves verticalDelta at 0.
            mouse.type = MouseEventKind::Wheel;
            mouse.horizontalDelta = static_cast<float>(event.wheelDelta);
            break;
        default:
            return std::nullopt;
    }
    mouse.position = event.position;
    const uint32_t flags = event.mouseFlags;
    if (flags & Windowing::MouseFlag::kLeft) mouse.modifiers |= ModifierFlag::LeftButton;
    if (flags & Windowing::MouseFlag::kMiddle) mouse.modifiers |= ModifierFlag::MiddleButton;
    if (flags & Windowing::MouseFlag::kRight) mouse.modifiers |= ModifierFlag::RightButton;
    if (flags & Windowing::MouseFlag::kControl) mouse.modifiers |= ModifierFlag::Ctrl;
    if (flags & Windowing::MouseFlag::kShift) mouse.modifiers |= ModifierFlag::Shift;
    // Alt is not among the mouse flags, so it comes from the keyboard state stored with the event.
    if (event.keys.IsDown(Vk::kMenu)) mouse.modifiers |= ModifierFlag::Alt;
    return mouse;
}

bool& SwallowNextTabFlag() noexcept {
    static bool swallow = false;
    return swallow;
}

// frameHandleKey may be empty, but parentOf is called unchecked and must be set whenever
// ancestorDepth is above 0.
KeyRouteResult RouteKey(const KeyMessage& key, const KeyRouting& routing,
                        const std::function<bool(const KeyMessage&)>& frameHandleKey,
                        const std::function<Windowing::WindowId(Windowing::WindowId)>& parentOf,
                        Windowing::WindowId self) {
    using Kind = KeyRouteResult::Kind;
    const bool tabDown = key.kind == KeyEventKind::Down && key.keyCode == Vk::kTab;
    const bool tabChar = key.kind == KeyEventKind::Character && key.keyCode == Vk::kTab;
    bool& swallow = SwallowNextTabFlag();
    // Only a Tab character uses the flag up; other keys in between leave it set.
    if (swallow && tabChar) {
        swallow = false;
        return {Kind::Handled};
    }
    // Every handled exit after the swallow check goes through here, so a Tab taken by a hook drops
    // its character just as one taken by the frame.
    const auto handled = [&] {
        if (tabDown) swallow = true;
        return KeyRouteResult{Kind::Handled};
    };
    // Climbs at most ancestorDepth parents. With parents 10 to 20 to 30, depth 2 from window 10
    // gives 30, while depth 5 runs into 0 and ends in default processing. Depth 0 stays at self,
    // which is refused because the key would come straight back.
    const auto toAncestor = [&]() -> KeyRouteResult {
        Windowing::WindowId window = self;
        for (unsigned i = 0; i < routing.ancestorDepth && window != 0; ++i)
            window = parentOf(window);
        if (window != 0 && window != self) return {Kind::Forward, window, !routing.postInsteadOfSend};
        return {Kind::Default};
    };

    bool forward = false;
    // Handling wins over a forward request made in the same call. A forward request alone skips
    // the frame, the post-hook and the forward target.
    if (routing.preHook) {
        if (routing.preHook->HandleKeyboardMessage(0, ToRaw(key.kind), key.keyCode, key.wparamLow,
                                                   key.modifiers.Bits(), key.repeat, &forward)) {
            return handled();
        }
        if (forward) return toAncestor();
    }
    if (frameHandleKey && frameHandleKey(key)) return handled();
    if (forward) return toAncestor();
    // Reached only when the frame declined the key. A forward request from here still bypasses the
    // forward target.
    if (routing.postHook) {
        if (routing.postHook->HandleKeyboardMessage(1, ToRaw(key.kind), key.keyCode, key.wparamLow,
                                                    key.modifiers.Bits(), key.repeat, &forward)) {
            return handled();
        }
        if (forward) return toAncestor();
    }
    // A fixed target takes precedence over the ancestor, whatever the depth.
    if (routing.forwardTarget != 0) return {Kind::Forward, routing.forwardTarget, !routing.postInsteadOfSend};
    return toAncestor();
}

}  // namespace UI::Native
