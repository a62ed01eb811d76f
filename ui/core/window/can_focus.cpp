/*
 * Both steps cross-cast this object to its window and start UI::FindNextFocusTarget there,
 * differing only in direction.
 */
#include "ui/core/window/can_focus.h"

#include "ui/core/window/window.h"

namespace Tamsel {

CanFocus* CanFocus::GetPreviousFocusTarget() {
    return UI::FindNextFocusTarget(UI::FocusDirection::Backward, dynamic_cast<UI::Window*>(this));
}

CanFocus* CanFocus::GetNextFocusTarget() {
    return UI::FindNextFocusTarget(UI::FocusDirection::Forward, dynamic_cast<UI::Window*>(this));
}

}  // namespace Tamsel
