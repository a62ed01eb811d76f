#pragma once

// Conveniences over the installed platform support: monitor work areas, the modal disabling of the thread's
// other windows, the message box built on it, the key state and the pointer. UI thread only.

#include <vector>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/native/platform_support.h"

namespace UI {

/// The work area of the monitor nearest to the rect; the rect itself when the platform cannot tell.
[[nodiscard]] Rect GetMonitorWorkArea(const Rect& rect);
/// Cut to the work area's size when larger, then moved inside it; a rect that fits is only moved.
[[nodiscard]] Rect ClampRectToWorkArea(const Rect& rect);

/// While it lives, every enabled window of the thread except one is disabled; those it disabled are
/// enabled again at its end, unless they were destroyed meanwhile.
class ModalWindowDisabler {
public:
    explicit ModalWindowDisabler(Native::NativeWindow except);
    ~ModalWindowDisabler();
    ModalWindowDisabler(const ModalWindowDisabler&) = delete;
    ModalWindowDisabler& operator=(const ModalWindowDisabler&) = delete;

private:
    std::vector<Native::NativeWindow> disabled;
};

/// A box with an OK button, the owner's siblings disabled while it shows. Icons 0 to 4: none, stop,
/// exclamation, question, information; others show none.
void ShowMessageBox(Native::NativeWindow owner, const String& caption, const String& text, bool systemModal,
                    int32_t icon);

/// A Yes/No question with No preselected, the owner's siblings disabled while it shows; true for Yes.
[[nodiscard]] bool AskYesNo(Native::NativeWindow owner, const String& caption, const String& text);

[[nodiscard]] bool IsControlKeyDown();
[[nodiscard]] bool IsShiftKeyDown();
[[nodiscard]] bool IsAltKeyDown();
/// The pointer on the screen; (0, 0) when the query fails.
[[nodiscard]] Point GetMouseScreenPosition();

}  // namespace UI

namespace Util::Clipboard {
/// Puts the text on the clipboard, nothing else with it.
void SetText(const String& text);
}  // namespace Util::Clipboard

namespace UI::Native {
/// The window rect whose client area is `client` under the styles the options select.
[[nodiscard]] Rect ClientToWindowRect(const Rect& client, bool hasMenu, const HostWindowOptions& options);
}  // namespace UI::Native
