/*
 * Forwards window, key, pointer and clipboard requests to the installed platform support and adds
 * the rules it leaves to callers. Rect clamping starts from the monitor's work area and does its
 * arithmetic in 64 bits before narrowing the result. Both message boxes hold a ModalWindowDisabler
 * on the stack, so the thread's other windows come back however the call ends.
 */
#include "ui/core/helpers/window_system.h"

#include <cstdint>

#include "vnbase/util/clipboard.h"

namespace UI {

Rect GetMonitorWorkArea(const Rect& rect) {
    // Falling back to the rect itself makes ClampRectToWorkArea return a valid rect unchanged,
    // since it then lies inside its own area.
    return Native::Platform().GetMonitorWorkArea(rect).value_or(rect);
}

Rect ClampRectToWorkArea(const Rect& rect) {
    const Rect area = GetMonitorWorkArea(rect);
    if (!IsValid(area)) return rect;
    // In 64 bits: a rect from saved text may lie anywhere in the 32-bit plane, and the distance to the
    // area would not fit.
    int64_t left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
    // The left edge stays and the right gives way: with an area of 0 to 1919, -100 to 2400 becomes
    // -100 to 1819, which the shift below turns into 0 to 1919.
    if (right - left > int64_t{area.right} - area.left) right = left + (int64_t{area.right} - area.left);
    if (bottom - top > int64_t{area.bottom} - area.top) bottom = top + (int64_t{area.bottom} - area.top);
    const bool inside = left >= area.left && right <= area.right && top >= area.top && bottom <= area.bottom;
    if (inside || right < left || bottom < top)
        return {static_cast<int32_t>(left), static_cast<int32_t>(right), static_cast<int32_t>(top),
                static_cast<int32_t>(bottom)};
    int64_t dx = 0, dy = 0;
    // After the cut the span fits, so at most one side sticks out and one shift is enough.
    if (left < area.left) dx = area.left - left;
    else if (right > area.right) dx = area.right - right;
    if (top < area.top) dy = area.top - top;
    else if (bottom > area.bottom) dy = area.bottom - bottom;
    return {static_cast<int32_t>(left + dx), static_cast<int32_t>(right + dx), static_cast<int32_t>(top + dy),
            static_cast<int32_t>(bottom + dy)};
}

ModalWindowDisabler::ModalWindowDisabler(Native::NativeWindow except) {
    auto& platform = Native::Platform();
    for (Native::NativeWindow window : platform.GetThreadWindows()) {
        // Windows that were already disabled are not recorded, so a nested disabler never enables
        // what an outer one disabled.
        if (window == except || !platform.IsWindowEnabled(window)) continue;
        platform.EnableWindow(window, false);
        disabled.push_back(window);
    }
}

ModalWindowDisabler::~ModalWindowDisabler() {
    auto& platform = Native::Platform();
    for (Native::NativeWindow window : disabled)
        if (platform.IsWindow(window)) platform.EnableWindow(window, true);
}

void ShowMessageBox(Native::NativeWindow owner, const String& caption, const String& text, bool systemModal,
                    int32_t icon) {
    // Must be a named local: a temporary would enable the windows again before the box opens.
    const ModalWindowDisabler disabler(owner);
    Native::Platform().MessageBox(owner, caption, text, systemModal, icon >= 0 && icon <= 4 ? icon : 0);
}

bool AskYesNo(Native::NativeWindow owner, const String& caption, const String& text) {
    const ModalWindowDisabler disabler(owner);
    return Native::Platform().AskYesNo(owner, caption, text);
}

bool IsControlKeyDown() { return Native::Platform().IsControlKeyDown(); }
bool IsShiftKeyDown() { return Native::Platform().IsShiftKeyDown(); }
bool IsAltKeyDown() { return Native::Platform().IsAltKeyDown(); }

// Callers cannot tell a failed query from a pointer at the origin.
Point GetMouseScreenPosition() { return Native::Platform().GetCursorScreenPos().value_or(Point{}); }

}  // namespace UI

namespace Util::Clipboard {
void SetText(const String& text) { SetData(nullptr, std::nullopt, {}, text); }
}  // namespace Util::Clipboard

namespace UI::Native {
Rect ClientToWindowRect(const Rect& client, bool hasMenu, const HostWindowOptions& options) {
    return Platform().ClientToWindowRect(client, hasMenu, options, String());
}
}  // namespace UI::Native
