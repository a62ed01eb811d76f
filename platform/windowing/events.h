#pragma once

// What the window layer reports and accepts, in the numbers the host boundary carries: window message
// codes, Win32 virtual-key codes and the message's key flags. Both back ends produce the same events, so
// the code above them never learns which one runs.

#include <array>
#include <cstdint>

namespace Windowing {

/// A window of the layer: ours or, as a parent, a foreign one (an X window id). 0 is none.
using WindowId = uint64_t;

/// A rectangle in pixels; x and y are screen coordinates for top-level windows, parent client coordinates
/// for children.
struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// Window message codes of the events (the values the host boundary passes through).
enum class EventType : uint32_t {
    Destroy = 0x0002,
    Move = 0x0003,
    Size = 0x0005,
    Activate = 0x0006,
    SetFocus = 0x0007,
    KillFocus = 0x0008,
    Paint = 0x000F,
    Close = 0x0010,
    KeyDown = 0x0100,
    KeyUp = 0x0101,
    Char = 0x0102,
    SysKeyDown = 0x0104,
    SysKeyUp = 0x0105,
    MouseMove = 0x0200,
    LButtonDown = 0x0201,
    LButtonUp = 0x0202,
    LButtonDoubleClick = 0x0203,
    RButtonDown = 0x0204,
    RButtonUp = 0x0205,
    MButtonDown = 0x0207,
    MButtonUp = 0x0208,
    MouseWheel = 0x020A,
    MouseHWheel = 0x020E,
    CaptureChanged = 0x0215,
    MouseLeave = 0x02A3,
};

/// Key flags of a mouse message (its WPARAM's low word).
namespace MouseFlag {
inline constexpr uint32_t kLeft = 0x01;
inline constexpr uint32_t kRight = 0x02;
inline constexpr uint32_t kShift = 0x04;
inline constexpr uint32_t kControl = 0x08;
inline constexpr uint32_t kMiddle = 0x10;
}  // namespace MouseFlag

/// Virtual-key codes the layer itself refers to.
namespace Vk {
inline constexpr uint32_t kBack = 0x08;
inline constexpr uint32_t kTab = 0x09;
inline constexpr uint32_t kReturn = 0x0D;
inline constexpr uint32_t kShift = 0x10;
inline constexpr uint32_t kControl = 0x11;
inline constexpr uint32_t kMenu = 0x12;
inline constexpr uint32_t kCapital = 0x14;
inline constexpr uint32_t kEscape = 0x1B;
inline constexpr uint32_t kSpace = 0x20;
inline constexpr uint32_t kDelete = 0x2E;
inline constexpr uint32_t kLWin = 0x5B;
inline constexpr uint32_t kRWin = 0x5C;
inline constexpr uint32_t kF4 = 0x73;
inline constexpr uint32_t kScroll = 0x91;
inline constexpr uint32_t kLButton = 0x01;
inline constexpr uint32_t kRButton = 0x02;
inline constexpr uint32_t kMButton = 0x04;
inline constexpr uint32_t kCount = 256;
}  // namespace Vk

/// The keyboard as it was when an event was made (GetKeyState's view) or as it is now (GetAsyncKeyState's).
struct KeyStates {
    std::array<uint8_t, Vk::kCount> bits{};  // bit 0x80: held, bit 0x01: toggled on

    [[nodiscard]] bool IsDown(uint32_t vk) const noexcept {
        return vk < Vk::kCount && (bits[vk] & 0x80) != 0;
    }
    [[nodiscard]] bool IsToggled(uint32_t vk) const noexcept {
        return vk < Vk::kCount && (bits[vk] & 0x01) != 0;
    }
    void SetDown(uint32_t vk, bool down) noexcept {
        if (vk < Vk::kCount) bits[vk] = static_cast<uint8_t>(down ? bits[vk] | 0x80 : bits[vk] & ~0x80);
    }
    void SetToggled(uint32_t vk, bool on) noexcept {
        if (vk < Vk::kCount) bits[vk] = static_cast<uint8_t>(on ? bits[vk] | 0x01 : bits[vk] & ~0x01);
    }
};

struct Event {
    EventType type = EventType::Paint;
    WindowId window = 0;
    /// Key events: the virtual-key code; Char: the character (UTF-32).
    uint32_t key = 0;
    /// Key events: the key is on the extended block (keypad Enter, the arrow block, right Ctrl and Alt).
    bool extendedKey = false;
    /// Key-down: the key was already down (auto-repeat).
    bool repeat = false;
    /// Key events: the back end's own key number and modifier state (X keycode and state), kept so that
    /// a key can be passed on to another window as it came.
    uint32_t nativeKeyCode = 0;
    uint32_t nativeState = 0;
    /// Mouse events: MouseFlag bits at the event.
    uint32_t mouseFlags = 0;
    /// Mouse events: client coordinates; Move and Size: the new client rect's corner and size.
    Point position;
    /// Wheel events: 120 per notch, positive away from the user (or to the right).
    int32_t wheelDelta = 0;
    /// Size, Move and Paint: the client rect (Paint: the part to draw again).
    Rect rect;
    /// Activate and SetFocus: true when gained.
    bool gained = false;
    /// The keyboard at the time of the event.
    KeyStates keys;
    /// Milliseconds of the layer's clock.
    uint32_t time = 0;
};

}  // namespace Windowing
