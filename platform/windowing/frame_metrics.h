#pragma once

// The frame a window of a given style wears around its client area, and the conversions between client
// and window rectangles. On X11 the window manager draws the frame; these margins are the layer's fixed
// model of it (a Windows 10 frame at 96 dpi), so that a saved window rect means the same on every machine
// and every conversion has an exact inverse.

#include <cstdint>

#include "platform/windowing/events.h"

namespace Windowing {

struct WindowStyle {
    bool popup = false;
    bool toolWindow = false;
    bool resizable = false;
    bool minimizeBox = false;
    bool maximizeBox = false;
    bool hasMenu = false;
};

struct FrameMargins {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const FrameMargins&, const FrameMargins&) = default;
};

inline constexpr int32_t kDialogBorder = 3;
inline constexpr int32_t kSizingBorder = 8;
inline constexpr int32_t kCaptionHeight = 23;
inline constexpr int32_t kToolCaptionHeight = 17;
inline constexpr int32_t kMenuBarHeight = 20;

/// A popup has no frame; every other style has a caption and a border (thicker when resizable); a menu
/// bar adds to the top in either case. The box flags change nothing of the size.
[[nodiscard]] FrameMargins FrameMarginsFor(const WindowStyle& style) noexcept;

/// The window rect around a client rect, and back. The arithmetic is 64-bit and saturates at the int32
/// range, so an absurd rect gives a clamped answer rather than an overflow.
[[nodiscard]] Rect ClientToWindow(const Rect& client, const WindowStyle& style) noexcept;
[[nodiscard]] Rect WindowToClient(const Rect& window, const WindowStyle& style) noexcept;

}  // namespace Windowing
