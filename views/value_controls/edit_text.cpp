#include "views/value_controls/edit_text.h"

#include <utility>

namespace Plexa::Primitive {

EditText::EditText(const RectF& initialFrame) : Label(initialFrame) {}

EditText::~EditText() = default;

void EditText::SetEditCallbacks(std::optional<EditCallbacks> callbacks) {
    editing.SetEditCallbacks(std::move(callbacks));
}

InPlaceEditing::Outcome EditText::BeginEdit() {
    InPlaceEditing::Result result = editing.Run(*this, GetText(), GetAlignment(), GetFont());
    if (result.outcome == InPlaceEditing::Outcome::SetText) SetText(std::move(result.text));
    return result.outcome;
}

void EditText::MouseDown(Event& event) { editing.Press(event); }

void EditText::MouseUp(Event& /*event*/) {
    if (editing.TakeArmed()) (void)BeginEdit();
}

}  // namespace Plexa::Primitive
