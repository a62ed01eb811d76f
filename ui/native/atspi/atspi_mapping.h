#pragma once

// The accessibility rules' answers (roles and state bits in the numbers of the Windows accessibility
// interface, accessibility_rules.h) in AT-SPI 2's terms: its role numbers and names and its state set, two
// 32-bit words with bit n for state n.

#include <array>
#include <cstdint>

#include "ui/native/a11y/accessible_widget.h"

namespace UI::Native::Atspi {

namespace Role {
inline constexpr uint32_t kCheckBox = 7, kComboBox = 11, kFrame = 23, kLabel = 29, kList = 31, kListItem = 32,
                          kPanel = 39, kPushButton = 43, kSlider = 51, kToggleButton = 62, kUnknown = 67, kWindow = 69,
                          kApplication = 75, kEntry = 79;
}

namespace State {
inline constexpr uint32_t kActive = 1, kChecked = 4, kDefunct = 6, kEnabled = 8, kFocusable = 11, kFocused = 12,
                          kPressed = 20, kSelectable = 22, kSelected = 23, kSensitive = 24, kShowing = 25,
                          kVisible = 30, kCheckable = 41;
}

using StateSet = std::array<uint32_t, 2>;

[[nodiscard]] constexpr StateSet With(StateSet set, uint32_t state) {
    set[state / 32] |= 1u << (state % 32);
    return set;
}
[[nodiscard]] constexpr bool Has(const StateSet& set, uint32_t state) { return (set[state / 32] >> (state % 32)) & 1u; }

/// A control's role from its rules' role; a push button that toggles is a toggle button.
[[nodiscard]] uint32_t RoleFor(int32_t rulesRole, AccessibleKind kind, int32_t buttonMode);
/// The role's name as AT-SPI spells it ("push button").
[[nodiscard]] const char* RoleName(uint32_t role);
/// The state set of the rules' state bits: visible and showing unless hidden, enabled and sensitive unless
/// disabled, and the rest bit for bit; a check box is checkable.
[[nodiscard]] StateSet StatesFor(int32_t rulesState, AccessibleKind kind);

}  // namespace UI::Native::Atspi
