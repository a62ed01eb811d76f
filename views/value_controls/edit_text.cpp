/*
 * Joins a label to the in-place editor: a press arms it, and the release uses up that arming and
 * opens the entry.
 */
#include "views/value_controls/edit_text.h"

#include <utility>

namespace Plexa::Primitive {

EditText::EditText(const RectF& initialFrame) : Label(initialFrame) {}

EditText::~EditText() = default;

void EditText::SetEditCallbacks(std::optional<EditCallbacks> callbacks) {
    editing.SetEditCallbacks(std::move(callbacks));
}

InPlaceEditing::Outcome EditText::BeginEdit() {
    return editing
        .Run(*this, GetText(), GetAlignment(), GetFont(),
             [this](InPlaceEditing::Result& result) {
                 // With callbacks set, the owner has already taken or dropped the text. This can
                 // run after BeginEdit has returned.
                 if (result.outcome == InPlaceEditing::Outcome::SetText) SetText(result.text);
             })
        .outcome;
}

void EditText::MouseDown(Event& event) { editing.Press(event); }

void EditText::MouseUp(Event& /*event*/) {
    if (editing.TakeArmed()) (void)BeginEdit();
}

}  // namespace Plexa::Primitive
