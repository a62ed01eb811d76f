#pragma once

// What a host window's message handling makes of the window layer's input events, before the frame sees
// them: key messages (kind, code, modifiers, repeat), mouse messages (type, position, modifiers, wheel),
// and the routing of a key through the pre-hook, the frame, the post-hook, a forward target and an
// ancestor. The frame and the window tree are reached through callables, so the routing runs without
// them. UI thread only.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/windowing/events.h"
#include "ui/core/window/input_vocabulary.h"

namespace UI {

/// Key hooks around the frame (the editor's main window): phase 0 before the frame, 1 after it. A hook
/// may set *forward to send the key on to an ancestor window.
class KeyboardMessageHandler {
public:
    virtual ~KeyboardMessageHandler() = default;
    virtual bool HandleKeyboardMessage(int phase, int kind, uint32_t keyCode, uint8_t wparamLow,
                                       uint32_t modifiers, bool repeat, bool* forward) = 0;
};

}  // namespace UI

namespace UI::Native {

/// The code keypad Enter reaches the frame with (main Enter stays 13).
inline constexpr uint32_t kKeypadEnter = 4096;

struct KeyMessage {
    KeyEventKind kind = KeyEventKind::Down;
    uint32_t keyCode = 0;
    uint8_t wparamLow = 0;
    Modifiers modifiers;  // Ctrl and Shift only
    bool repeat = false;
};

/// A key event as the frame receives it, or nothing for another event.
[[nodiscard]] std::optional<KeyMessage> KeyMessageFrom(const Windowing::Event& event) noexcept;

struct MouseMessage {
    MouseEventKind type = MouseEventKind::LeftDown;
    Windowing::Point position;
    Modifiers modifiers;
    float horizontalDelta = 0.0f;
    float verticalDelta = 0.0f;
};

/// A mouse event as the frame receives it, or nothing for events the frame does not take (middle button).
[[nodiscard]] std::optional<MouseMessage> MouseMessageFrom(const Windowing::Event& event) noexcept;

/// Where a key goes when neither hooks nor frame took it.
struct KeyRouting {
    KeyboardMessageHandler* preHook = nullptr;
    KeyboardMessageHandler* postHook = nullptr;
    Windowing::WindowId forwardTarget = 0;
    unsigned ancestorDepth = 0;
    bool postInsteadOfSend = false;
};

struct KeyRouteResult {
    enum class Kind { Handled, Forward, Default };
    Kind kind = Kind::Default;
    Windowing::WindowId target = 0;
    bool send = true;  // deliver synchronously (else post)
    friend bool operator==(const KeyRouteResult&, const KeyRouteResult&) = default;
};

/// Set when a Tab key-down was handled, so that its Tab character is dropped; shared by every host window
/// of this copy of the module.
[[nodiscard]] bool& SwallowNextTabFlag() noexcept;

/// Routes one key: drops the Tab character after a handled Tab key-down, then the pre-hook, the frame, the
/// post-hook, the forward target, the ancestor `ancestorDepth` parents up (parentOf answers 0 at the top),
/// and default processing last.
[[nodiscard]] KeyRouteResult RouteKey(const KeyMessage& key, const KeyRouting& routing,
                                      const std::function<bool(const KeyMessage&)>& frameHandleKey,
                                      const std::function<Windowing::WindowId(Windowing::WindowId)>& parentOf,
                                      Windowing::WindowId self);

}  // namespace UI::Native
