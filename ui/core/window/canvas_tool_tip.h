#pragma once

// The canvas's tool-tip and dynamic help, which follow the pointer across its frames: the frames' mouse
// handling feeds the hover times and the target, the tick searches for a tip and shows it in its own popup
// host window. Canvas's tool-tip methods (canvas.cpp, canvas_tick.cpp) work on it. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "ui/core/geometry/geometry.h"
#include "ui/core/native/host_window.h"

namespace UI {

class ToolTip;
class Window;

struct CanvasToolTip {
    /// The tool-tip window, the root of its host's frame; null until Canvas::CreateToolTip.
    ToolTip* window = nullptr;
    std::unique_ptr<Native::HostWindow> host;
    /// The window whose tip shows.
    Window* target = nullptr;
    /// The window last shown a tip for, which the pointer must leave before it shows one again.
    Window* lastWindow = nullptr;
    uint32_t delayMs = 750;
    /// Within this time after a tip was hidden the next one shows without the delay.
    uint32_t quickReshowMs = 1000;
    std::optional<uint32_t> hoverStart;
    std::optional<uint32_t> hiddenAt;
    std::optional<uint32_t> lastLeaveCheck;
    std::optional<Point> lastPointerPosition;
    /// Set by a hide while a tip request is being handled, which then shows nothing.
    std::optional<bool> cancel;
    /// The window whose help layout the dynamic help last named.
    Window* lastHelpWindow = nullptr;
};

}  // namespace UI
