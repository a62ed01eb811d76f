#pragma once

// What an accessibility server reports for its own window, by the window's kind: role, name, value, state,
// keyboard shortcut and default action, and how the default action and a written value are carried out.
// Pure functions of a window (null: the root, which has none). UI thread only.

#include <cstdint>
#include <optional>

#include "ui/native/a11y/accessible_widget.h"
#include "ui/native/dnd/result_codes.h"
#include "vnbase/util/string.h"

namespace UI {
class Frame;
class Window;
}

namespace UI::Native {

inline constexpr int32_t kRoleClient = 0x0A, kRoleDocument = 0x0F, kRoleList = 0x21, kRoleListItem = 0x22,
                         kRoleStaticText = 0x29, kRoleText = 0x2A, kRolePushButton = 0x2B, kRoleCheckButton = 0x2C,
                         kRoleComboBox = 0x2E, kRoleSlider = 0x33;
inline constexpr int32_t kStateSelected = 0x2, kStateFocused = 0x4, kStatePressed = 0x8, kStateChecked = 0x10,
                         kStateReadOnly = 0x40, kStateInvisible = 0x8000, kStateFocusable = 0x100000,
                         kStateSelectable = 0x200000;

/// The widget that answers for the window: the window itself, or what its delegate names; null for an
/// other window.
[[nodiscard]] AccessibleWidget* AccessibleWidgetOf(const Window* window);
/// The window's kind; a window that is not an AccessibleWidget is OtherWindow.
[[nodiscard]] AccessibleKind KindOf(const Window* window);
/// Containers have their children shown as servers of their own: plain windows and list boxes.
[[nodiscard]] bool IsAccessibleContainer(const Window* window);
/// The frame's focus window, or its parent when that is a slider with one; null without a frame.
[[nodiscard]] Window* GetAccessibleFocus(const Frame* frame);

/// `text` without `suffix` when it ends with it regardless of ASCII case.
[[nodiscard]] String CutSuffix(const String& text, const char* suffix);

[[nodiscard]] int32_t AccessibleRole(const Window* window);
/// The root's name is `rootTitle`.
[[nodiscard]] String AccessibleName(const Window* window, const String& rootTitle);
/// Nothing: the kind has no value (null and kFalse).
[[nodiscard]] std::optional<String> AccessibleValue(const Window* window);
/// Range ids -14 (minimum) and -15 (maximum); other kinds answer "".
[[nodiscard]] String AccessibleRangeValue(const Window* window, int32_t id);
[[nodiscard]] int32_t AccessibleState(const Window* window, const Frame* frame);
/// kFail for the root; kFalse with a null text for kinds without one.
[[nodiscard]] ResultCode AccessibleShortcut(const Window* window, String& out);
[[nodiscard]] std::optional<String> AccessibleDefaultAction(const Window* window);
[[nodiscard]] ResultCode DoAccessibleDefaultAction(Window* window);
[[nodiscard]] ResultCode PutAccessibleValue(Window* window, const String& value);

}  // namespace UI::Native
