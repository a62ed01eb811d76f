#pragma once

// Ties buttons to integer ids and keeps one of them selected, like a radio group: selecting one deselects the
// others and reports the id. Not a window: a named Object owned by whoever creates it; the buttons are not
// owned. A radio button bound to a controller (a valid range) follows it, and the group leaves its check
// state alone except when selecting it. Push and other buttons become sticky. UI thread only.

#include <map>

#include "properties/checked_value.h"
#include "vnbase/util/object.h"
#include "vnbase/util/signal.h"

namespace UI {

class Button;

class ButtonGroup : public Object {
public:
    /// Adopted by the owner when one is given (deleted with it).
    ButtonGroup(Object* owner, const String& name);
    ~ButtonGroup() override;

    /// Adds the button under the id, or, without one, under the largest id plus 1 (0 for an empty group). An
    /// id already held is ignored: the button is not added and nothing is reported.
    void AddButton(Button* button, checked_value<int> id = checked_value<int>::Invalid(0));
    /// Selects the id's button, or none for an id the group does not hold. No signal.
    void SetSelectedId(unsigned id);
    /// Selects the button (null: none). No signal.
    void SetSelectedButton(Button* target);
    /// A user selection: deselects the others, presses a push button, emits when notify.
    void Select(int id, bool notify);

    [[nodiscard]] const std::map<int, Button*>& GetButtons() const noexcept { return buttons; }

    /// The id of the button the user selected.
    Signal<unsigned> selectionChanged;
    /// The id of a button other than a radio button that was right-clicked.
    Signal<unsigned> buttonRightClicked;

protected:
    virtual void ButtonAdded(Button* /*button*/, int /*id*/) {}

private:
    void OnButtonChecked(int id, bool notify);

    std::map<int, Button*> buttons;
    bool exclusive = true;
};

}  // namespace UI
