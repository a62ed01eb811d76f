#pragma once

// Plexa::Primitive::EditText: a label the user can retype. It draws as its label; a press (or the second
// press of a double click, by trigger) arms it and the release opens the platform's in-place entry over
// it, pre-filled with the owner's text or its own. An accepted text replaces the label's text, or goes to
// the owner's commit callback. Every press is consumed, so it captures the mouse and takes the focus.
// UI thread only; the entry runs a modal loop inside BeginEdit.

#include <cstdint>
#include <optional>

#include "views/content/label.h"
#include "views/core/view_controls.h"
#include "views/core/view_events.h"
#include "views/value_controls/in_place_editing.h"

namespace Plexa::Primitive {

class EditText : public Label, public MouseListener, public UIControl {
public:
    explicit EditText(const RectF& initialFrame = {});
    ~EditText() override;

    /// Replaces earlier callbacks; none removes them (the entry then sets the label's text).
    void SetEditCallbacks(std::optional<EditCallbacks> callbacks);
    /// InPlaceEditing::kDoubleClickTrigger: a double click starts editing; any other value a single click.
    void SetEditTrigger(int32_t trigger) noexcept { editing.editTrigger = trigger; }
    /// Runs one edit now (also from keys); nothing without a window.
    InPlaceEditing::Outcome BeginEdit();

    void MouseDown(Event& event) override;
    void MouseUp(Event& event) override;

protected:
    InPlaceEditing editing;
};

}  // namespace Plexa::Primitive
