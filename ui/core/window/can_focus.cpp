#include "ui/core/window/can_focus.h"

#include "ui/core/window/window.h"

namespace Tamsel {

CanFocus* CanFocus::GetPreviousFocusTarget() {
    return UI::FindNextFocusTarget(1, dynamic_cast<UI::Window*>(this));
}

CanFocus* CanFocus::GetNextFocusTarget() {
    return UI::FindNextFocusTarget(0, dynamic_cast<UI::Window*>(this));
}

}  // namespace Tamsel
