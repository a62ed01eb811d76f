/*
 * Turns a window style into frame margins and applies them to a rectangle, outwards for client to
 * window and inwards for the way back. Both directions share one helper and differ only in the
 * sign they pass, so they undo each other as long as nothing saturates.
 */
#include "platform/windowing/frame_metrics.h"

#include <algorithm>
#include <limits>

namespace Windowing {

namespace {

int32_t Saturate(int64_t value) noexcept {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A sign of 1 grows and -1 shrinks: with a sizing border and normal caption, 200x100 at 100,100
// grows to 216x139 at 92,69.
Rect Grow(const Rect& r, const FrameMargins& m, int64_t sign) noexcept {
    return {Saturate(int64_t{r.x} - sign * m.left), Saturate(int64_t{r.y} - sign * m.top),
            Saturate(int64_t{r.width} + sign * (m.left + m.right)),
            Saturate(int64_t{r.height} + sign * (m.top + m.bottom))};
}

}  // namespace

FrameMargins FrameMarginsFor(const WindowStyle& style) noexcept {
    const int32_t menu = style.hasMenu ? kMenuBarHeight : 0;
    if (style.popup) return {0, menu, 0, 0};
    const int32_t border = style.resizable ? kSizingBorder : kDialogBorder;
    const int32_t caption = style.toolWindow ? kToolCaptionHeight : kCaptionHeight;
    return {border, border + caption + menu, border, border};
}

Rect ClientToWindow(const Rect& client, const WindowStyle& style) noexcept {
    return Grow(client, FrameMarginsFor(style), 1);
}

Rect WindowToClient(const Rect& window, const WindowStyle& style) noexcept {
    return Grow(window, FrameMarginsFor(style), -1);
}

}  // namespace Windowing
