/*
 * Checks the role and state mapping as plain functions, with tables of input and expected output
 * and neither a window nor a bus. The roles go through RoleFor row by row and two names through
 * RoleName. The states go through StatesFor, and a last check takes With alone for the second
 * word.
 */
#include "ui/native/atspi/atspi_mapping.h"

#include <gtest/gtest.h>

#include "ui/native/a11y/accessibility_rules.h"

namespace UI::Native::Atspi {
namespace {

using K = AccessibleKind;

TEST(AtspiMapping, RolesFollowTheRulesRoleAndAToggleIsAToggleButton) {
    struct Case { int32_t rules; K kind; int32_t mode; uint32_t expected; };
    // Modes 0, 3 and 1 on the same role and kind show that 3 alone makes a toggle, and the radio
    // button row shows that the kind overrules the mode. The last row takes a role outside the
    // switch to its default.
    for (const Case c : {Case{kRolePushButton, K::PushButton, 0, Role::kPushButton},
                         Case{kRolePushButton, K::PushButton, 3, Role::kToggleButton},
                         Case{kRolePushButton, K::PushButton, 1, Role::kPushButton},  // latching: not a toggle
                         Case{kRolePushButton, K::RadioButton, 3, Role::kPushButton},
                         Case{kRoleCheckButton, K::CheckBox, 0, Role::kCheckBox},
                         Case{kRoleSlider, K::SliderGroup, 0, Role::kSlider}, Case{kRoleComboBox, K::ComboBox, 0, Role::kComboBox},
                         Case{kRoleList, K::ComboBoxPopup, 0, Role::kList}, Case{kRoleListItem, K::ListBox, 0, Role::kListItem},
                         Case{kRoleStaticText, K::Text, 0, Role::kLabel}, Case{kRoleText, K::Edit, 0, Role::kEntry},
                         Case{kRoleClient, K::OtherWindow, 0, Role::kPanel}, Case{0x7777, K::OtherWindow, 0, Role::kUnknown}}) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(RoleFor(c.rules, c.kind, c.mode), c.expected);
    }
    // Compares the characters; EXPECT_EQ on two C strings would compare addresses.
    EXPECT_STREQ(RoleName(Role::kToggleButton), "toggle button");
    EXPECT_STREQ(RoleName(Role::kPushButton), "push button");
}

TEST(AtspiMapping, StatesAreShownAndEnabledUnlessHiddenOrDisabled) {
    // Builds the expected set with the same With that StatesFor uses, so a wrong bit layout would
    // not show in these rows.
    const auto set = [](std::initializer_list<uint32_t> states) {
        StateSet s{};
        for (const uint32_t state : states) s = With(s, state);
        return s;
    };
    struct Case { const char* name; int32_t rules; K kind; StateSet expected; };
    const Case cases[] = {
        {"a plain focusable button", kStateFocusable, K::PushButton,
         set({State::kVisible, State::kShowing, State::kEnabled, State::kSensitive, State::kFocusable})},
        {"hidden, disabled and pressed", kStateInvisible | kStateReadOnly | kStatePressed, K::PushButton, set({State::kPressed})},
        {"a checked check box", kStateChecked | kStateFocused | kStateFocusable, K::CheckBox,
         set({State::kVisible, State::kShowing, State::kEnabled, State::kSensitive, State::kChecked, State::kCheckable,
              State::kFocused, State::kFocusable})},
        {"a selected item", kStateSelectable | kStateSelected, K::ListBox,
         set({State::kVisible, State::kShowing, State::kEnabled, State::kSensitive, State::kSelectable, State::kSelected})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares both words whole, so a state too many fails just like a missing one.
        EXPECT_EQ(StatesFor(c.rules, c.kind), c.expected);
    }
    // Word 1 holds states 32 and up.
    EXPECT_EQ(With({}, State::kCheckable)[1], 1u << (State::kCheckable - 32));
}

}  // namespace
}  // namespace UI::Native::Atspi
