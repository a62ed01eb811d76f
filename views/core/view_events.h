#pragma once

// The input events of the flex views and the listener interfaces through which a view takes them. A view
// takes part in a kind of input only by deriving from its listener; the backing window builds each event on
// its own stack for one listener call. A listener reaches a part by dynamic_cast from Event&: a part the
// event lacks gives null (a key event has no position).

#include <cstdint>

#include "views/core/view_geometry.h"
#include "views/view_enums.h"

namespace Plexa {

class Event {
public:
    Event() noexcept;
    virtual ~Event() = default;
    /// Steady clock, nanoseconds.
    int64_t timestamp;
    /// Set by a listener that did not consume the input: the backing window then reports it not handled.
    bool ignored = false;
};

struct MouseEvent {
    /// Frame coordinates.
    PointF position{};
    /// Held buttons: 1 left, 2 right.
    uint32_t buttons = 0;
    /// 0 left, 1 right; 0 for moves, entries, exits and scrolls.
    int32_t button = 0;
    /// 1 press, 2 double press, 0 otherwise.
    int32_t clickCount = 0;
};

struct KeyboardEvent {
    /// The window's key code: the virtual-key code, keypad Enter 4096.
    int32_t key = 0;
};

struct ScrollEvent {
    /// Wheel units, 120 a notch; vertical positive away from the user, horizontal positive to the right.
    float deltaX = 0;
    float deltaY = 0;
};

/// The bit of a modifier in ModifierEvent::modifiers: its ModifierKey value is the bit number (Caps Lock 1,
/// Windows 2, Control 4, Alt 16, Shift 32; FUNCTION's 8 is never set). Kept apart from the window core's
/// mouse flags and the host's bits.
[[nodiscard]] constexpr uint32_t ModifierBit(ModifierKey key) noexcept {
    return 1u << static_cast<uint32_t>(static_cast<ModifierKey::Value>(key));
}

struct ModifierEvent {
    uint32_t modifiers = 0;
};

/// The modifier bits an event carries; 0 for an event without them.
[[nodiscard]] inline uint32_t ModifiersOf(Event& event) {
    const auto* modifiers = dynamic_cast<ModifierEvent*>(&event);
    return modifiers != nullptr ? modifiers->modifiers : 0;
}

template <class... Parts>
class CompositeEvent : public Event, public Parts... {};

using MouseInputEvent = CompositeEvent<MouseEvent, ModifierEvent>;
using KeyInputEvent = CompositeEvent<KeyboardEvent, ModifierEvent>;
using ScrollInputEvent = CompositeEvent<ScrollEvent, MouseEvent, ModifierEvent>;

/// The live key state of the platform, read at each call.
[[nodiscard]] ModifierEvent GetCurrentModifierKeys();

class EventListener {
public:
    virtual ~EventListener() = default;
};

class MouseListener : public EventListener {
public:
    /// Window coordinates (those of the view's bounds). By default inside the bounds, every edge included;
    /// false for a listener that is not a view.
    [[nodiscard]] virtual bool HitTest(const PointF& point);
    virtual void MouseDown(Event& /*event*/) {}
    virtual void MouseDragged(Event& /*event*/) {}
    virtual void MouseUp(Event& /*event*/) {}
    virtual void MouseMove(Event& /*event*/) {}
    virtual void MouseEnter(Event& /*event*/) {}
    virtual void MouseLeave(Event& /*event*/) {}
    virtual void RightMouseDown(Event& /*event*/) {}
    virtual void RightMouseDragged(Event& /*event*/) {}
    virtual void RightMouseUp(Event& /*event*/) {}
    virtual void OtherMouseDown(Event& /*event*/) {}
    virtual void OtherMouseDragged(Event& /*event*/) {}
    virtual void OtherMouseUp(Event& /*event*/) {}
};

class ScrollListener : public EventListener {
public:
    virtual void Scroll(Event& /*event*/) {}
};

class ModifierListener : public EventListener {};

/// A key handler's 1 means handled; any other value does not.
class KeyboardListener : public ModifierListener {
public:
    virtual void ModifiersChanged(Event& /*event*/) {}
    [[nodiscard]] virtual int32_t KeyDown(Event& /*event*/) { return 0; }
    [[nodiscard]] virtual int32_t KeyUp(Event& /*event*/) { return 0; }
    virtual void TextInput(Event& /*event*/) {}
};

}  // namespace Plexa
