#pragma once

// The words of the window core's input: mouse and key event kinds, modifier flags and the focus direction.
// Their numbers are the ones the host, the platform back ends and the frame's entry points carry
// (UI::Frame::HandleMouse and HandleKey, the window hooks' modifier bits); each raw number is turned into
// its word by one named conversion where it arrives, and back by ToRaw where a raw signature needs it.

#include <type_traits>
#include <utility>

namespace UI {

enum class MouseEventKind : int {
    LeftDown = 0,
    LeftUp = 1,
    LeftDoubleClick = 2,
    RightDown = 3,
    RightUp = 4,
    RightDoubleClick = 5,
    Move = 6,
    Wheel = 7,
    // Only the pointer's cursor is asked for; no window is offered it.
    CursorUpdate = 8,
};

enum class KeyEventKind : int { Down = 0, Up = 1, Character = 2 };

/// Traversal direction of the focus: Tab goes forward, Shift+Tab backward.
enum class FocusDirection : int { Forward = 0, Backward = 1 };

/// A raw kind keeps its number: one outside the list is delivered to no window, as before.
[[nodiscard]] constexpr MouseEventKind ToMouseEventKind(int type) noexcept {
    return static_cast<MouseEventKind>(type);
}
[[nodiscard]] constexpr KeyEventKind ToKeyEventKind(int type) noexcept {
    return static_cast<KeyEventKind>(type);
}
/// 0 is forward; any other raw direction walks backward.
[[nodiscard]] constexpr FocusDirection ToFocusDirection(int direction) noexcept {
    return direction == 0 ? FocusDirection::Forward : FocusDirection::Backward;
}

template <class E>
requires std::is_same_v<E, MouseEventKind> || std::is_same_v<E, KeyEventKind> ||
    std::is_same_v<E, FocusDirection>
[[nodiscard]] constexpr int ToRaw(E value) noexcept {
    return std::to_underlying(value);
}

/// One modifier bit of the window hooks' `modifiers` argument.
enum class ModifierFlag : unsigned {
    LeftButton = 0x01,
    MiddleButton = 0x02,
    RightButton = 0x04,
    Ctrl = 0x08,
    Shift = 0x10,
    Alt = 0x40,
};

/// A set of modifier bits. Bits no flag names (0x20, say) pass through unchanged.
class Modifiers {
public:
    constexpr Modifiers() noexcept = default;
    /// Implicit: one flag is a set of one.
    constexpr Modifiers(ModifierFlag flag) noexcept : bits(std::to_underlying(flag)) {}

    /// The window hooks' raw `modifiers` argument.
    [[nodiscard]] static constexpr Modifiers FromBits(unsigned raw) noexcept {
        Modifiers m;
        m.bits = raw;
        return m;
    }
    [[nodiscard]] constexpr unsigned Bits() const noexcept { return bits; }

    /// True when every flag of `flags` is set.
    [[nodiscard]] constexpr bool Has(Modifiers flags) const noexcept {
        return (bits & flags.bits) == flags.bits;
    }
    /// True when any flag of `flags` is set.
    [[nodiscard]] constexpr bool HasAny(Modifiers flags) const noexcept { return (bits & flags.bits) != 0; }
    [[nodiscard]] constexpr Modifiers Without(Modifiers flags) const noexcept {
        return FromBits(bits & ~flags.bits);
    }

    friend constexpr Modifiers operator|(Modifiers a, Modifiers b) noexcept {
        return FromBits(a.bits | b.bits);
    }
    friend constexpr Modifiers operator&(Modifiers a, Modifiers b) noexcept {
        return FromBits(a.bits & b.bits);
    }
    constexpr Modifiers& operator|=(Modifiers other) noexcept {
        bits |= other.bits;
        return *this;
    }
    friend constexpr bool operator==(Modifiers, Modifiers) noexcept = default;

private:
    unsigned bits = 0;
};

[[nodiscard]] constexpr Modifiers operator|(ModifierFlag a, ModifierFlag b) noexcept {
    return Modifiers(a) | b;
}

}  // namespace UI
