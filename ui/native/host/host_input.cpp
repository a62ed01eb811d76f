#include "ui/native/host/host_input.h"

namespace UI::Native {

using Windowing::EventType;
namespace Vk = Windowing::Vk;

std::optional<KeyMessage> KeyMessageFrom(const Windowing::Event& event) noexcept {
    KeyMessage key;
    switch (event.type) {
        case EventType::KeyDown:
        case EventType::SysKeyDown:
            key.kind = 0;
            break;
        case EventType::KeyUp:
        case EventType::SysKeyUp:
            key.kind = 1;
            break;
        case EventType::Char:
            key.kind = 2;
            break;
        default:
            return std::nullopt;
    }
    key.keyCode = event.key;
    if (key.kind != 2 && event.key == Vk::kReturn && event.extendedKey) key.keyCode = kKeypadEnter;
    key.wparamLow = static_cast<uint8_t>(event.key & 0xFF);
    // The keyboard of the message's own time, not of now.
    if (event.keys.IsDown(Vk::kShift)) key.modifiers |= KeyModifier::kShift;
    if (event.keys.IsDown(Vk::kControl)) key.modifiers |= KeyModifier::kControl;
    key.repeat = event.repeat;
    return key;
}

std::optional<MouseMessage> MouseMessageFrom(const Windowing::Event& event) noexcept {
    MouseMessage mouse;
    switch (event.type) {
        case EventType::LButtonDown:
            mouse.type = 0;
            break;
        case EventType::LButtonUp:
            mouse.type = 1;
            break;
        case EventType::LButtonDoubleClick:
            mouse.type = 2;
            break;
        case EventType::RButtonDown:
            mouse.type = 3;
            break;
        case EventType::RButtonUp:
            mouse.type = 4;
            break;
        case EventType::MouseMove:
            mouse.type = 6;
            break;
        case EventType::MouseWheel:
            mouse.type = 7;
            mouse.verticalDelta = static_cast<float>(event.wheelDelta);
            break;
        case EventType::MouseHWheel:
            mouse.type = 7;
            mouse.horizontalDelta = static_cast<float>(event.wheelDelta);
            break;
        default:
            return std::nullopt;
    }
    mouse.position = event.position;
    const uint32_t flags = event.mouseFlags;
    if (flags & Windowing::MouseFlag::kLeft) mouse.modifiers |= MouseModifier::kLeft;
    if (flags & Windowing::MouseFlag::kMiddle) mouse.modifiers |= MouseModifier::kMiddle;
    if (flags & Windowing::MouseFlag::kRight) mouse.modifiers |= MouseModifier::kRight;
    if (flags & Windowing::MouseFlag::kControl) mouse.modifiers |= MouseModifier::kControl;
    if (flags & Windowing::MouseFlag::kShift) mouse.modifiers |= MouseModifier::kShift;
    if (event.keys.IsDown(Vk::kMenu)) mouse.modifiers |= MouseModifier::kAlt;
    return mouse;
}

bool& SwallowNextTabFlag() noexcept {
    static bool swallow = false;
    return swallow;
}

KeyRouteResult RouteKey(const KeyMessage& key, const KeyRouting& routing,
                        const std::function<bool(const KeyMessage&)>& frameHandleKey,
                        const std::function<Windowing::WindowId(Windowing::WindowId)>& parentOf,
                        Windowing::WindowId self) {
    using Kind = KeyRouteResult::Kind;
    const bool tabDown = key.kind == 0 && key.keyCode == Vk::kTab;
    const bool tabChar = key.kind == 2 && key.keyCode == Vk::kTab;
    bool& swallow = SwallowNextTabFlag();
    if (swallow && tabChar) {
        swallow = false;
        return {Kind::Handled};
    }
    const auto handled = [&] {
        if (tabDown) swallow = true;
        return KeyRouteResult{Kind::Handled};
    };
    const auto toAncestor = [&]() -> KeyRouteResult {
        Windowing::WindowId window = self;
        for (unsigned i = 0; i < routing.ancestorDepth && window != 0; ++i)
            window = parentOf(window);
        if (window != 0 && window != self) return {Kind::Forward, window, !routing.postInsteadOfSend};
        return {Kind::Default};
    };

    bool forward = false;
    if (routing.preHook) {
        if (routing.preHook->HandleKeyboardMessage(0, key.kind, key.keyCode, key.wparamLow, key.modifiers,
                                                   key.repeat, &forward)) {
            return handled();
        }
        if (forward) return toAncestor();
    }
    if (frameHandleKey && frameHandleKey(key)) return handled();
    if (forward) return toAncestor();
    if (routing.postHook) {
        if (routing.postHook->HandleKeyboardMessage(1, key.kind, key.keyCode, key.wparamLow, key.modifiers,
                                                    key.repeat, &forward)) {
            return handled();
        }
        if (forward) return toAncestor();
    }
    if (routing.forwardTarget != 0) return {Kind::Forward, routing.forwardTarget, !routing.postInsteadOfSend};
    return toAncestor();
}

}  // namespace UI::Native
