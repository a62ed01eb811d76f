#include "ui/core/helpers/window_system.h"

#include "vnbase/util/clipboard.h"

namespace UI {

Rect GetMonitorWorkArea(const Rect& rect) {
    return Native::Platform().GetMonitorWorkArea(rect).value_or(rect);
}

Rect ClampRectToWorkArea(const Rect& rect) {
    const Rect area = GetMonitorWorkArea(rect);
    if (!IsValid(area)) return rect;
    Rect r = rect;
    if (Width(r) > Width(area)) r.right = r.left + (area.right - area.left);
    if (Height(r) > Height(area)) r.bottom = r.top + (area.bottom - area.top);
    const bool inside = r.left >= area.left && r.right <= area.right && r.top >= area.top && r.bottom <= area.bottom;
    if (inside || !IsValid(r)) return r;
    if (r.left < area.left) r = Offset(r, {area.left - r.left, 0});
    else if (r.right > area.right) r = Offset(r, {area.right - r.right, 0});
    if (r.top < area.top) r = Offset(r, {0, area.top - r.top});
    else if (r.bottom > area.bottom) r = Offset(r, {0, area.bottom - r.bottom});
    return r;
}

ModalWindowDisabler::ModalWindowDisabler(Native::NativeWindow except) {
    auto& platform = Native::Platform();
    for (Native::NativeWindow window : platform.GetThreadWindows()) {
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
