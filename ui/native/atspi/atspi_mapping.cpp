/*
 * Turns one control's rules role, kind, button mode and state bits into AT-SPI's numbers, names
 * and state words. The functions share no state and can be called in any order. Input outside the
 * tables is no error: an unlisted role becomes kUnknown and an unlisted state bit is dropped.
 */
#include "ui/native/atspi/atspi_mapping.h"

#include "ui/native/a11y/accessibility_rules.h"

namespace UI::Native::Atspi {

uint32_t RoleFor(int32_t rulesRole, AccessibleKind kind, int32_t buttonMode) {
    switch (rulesRole) {
        case kRoleClient: return Role::kPanel;
        case kRoleDocument: return Role::kFrame;
        case kRoleList: return Role::kList;
        case kRoleListItem: return Role::kListItem;
        case kRoleStaticText: return Role::kLabel;
        case kRoleText: return Role::kEntry;
        case kRolePushButton:
            // The rules role alone cannot tell a toggle, so mode 3 decides. A radio button that
            // comes with this role stays kPushButton even in mode 3.
            return IsButtonKind(kind) && kind != AccessibleKind::RadioButton && buttonMode == 3 ? Role::kToggleButton
                                                                                               : Role::kPushButton;
        case kRoleCheckButton: return Role::kCheckBox;
        case kRoleComboBox: return Role::kComboBox;
        case kRoleSlider: return Role::kSlider;
        default: return Role::kUnknown;
    }
}

const char* RoleName(uint32_t role) {
    switch (role) {
        case Role::kCheckBox: return "check box";
        case Role::kComboBox: return "combo box";
        case Role::kFrame: return "frame";
        case Role::kLabel: return "label";
        case Role::kList: return "list";
        case Role::kListItem: return "list item";
        case Role::kPanel: return "panel";
        case Role::kPushButton: return "push button";
        case Role::kSlider: return "slider";
        case Role::kToggleButton: return "toggle button";
        case Role::kWindow: return "window";
        case Role::kApplication: return "application";
        case Role::kEntry: return "entry";
        default: return "unknown";
    }
}

StateSet StatesFor(int32_t rulesState, AccessibleKind kind) {
    StateSet set{};
    // These two rules bits say what is missing while AT-SPI says what is there, so a clear bit
    // adds a pair. A rulesState of 0 gives states 30, 25, 8 and 24, which makes word 0 0x43000100.
    if ((rulesState & kStateInvisible) == 0) set = With(With(set, State::kVisible), State::kShowing);
    if ((rulesState & kStateReadOnly) == 0) set = With(With(set, State::kEnabled), State::kSensitive);
    const std::pair<int32_t, uint32_t> bits[] = {{kStateFocusable, State::kFocusable}, {kStateFocused, State::kFocused},
                                                 {kStatePressed, State::kPressed},     {kStateChecked, State::kChecked},
                                                 {kStateSelectable, State::kSelectable}, {kStateSelected, State::kSelected}};
    for (const auto& [rule, state] : bits)
        if (rulesState & rule) set = With(set, state);
    // Taken from the kind, so an unchecked box has it too. State 41 is bit 9 of word 1.
    if (kind == AccessibleKind::CheckBox) set = With(set, State::kCheckable);
    return set;
}

}  // namespace UI::Native::Atspi
