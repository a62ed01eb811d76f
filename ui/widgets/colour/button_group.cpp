/*
 * Routes the buttons' signals into one selection. AddButton ties each button's signals to the id
 * it is stored under; a user's click or check then reaches Select, which deselects the others and
 * emits the id, while a radio's stateChangedSignal takes the same path with notify off.
 * SetSelectedId and SetSelectedButton set the states directly and emit no selectionChanged
 * themselves.
 */
#include "ui/widgets/colour/button_group.h"

#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/buttons/radio_button.h"

namespace UI {

namespace {

// A radio with a controller is skipped because its check follows the controller's value;
// unchecking it here could make the two disagree.
void Deselect(Button& button) {
    if (auto* radio = dynamic_cast<RadioButton*>(&button)) {
        if (!radio->HasController()) radio->SetChecked(false);
    } else {
        button.SetPressed(false);
    }
}

void CheckRadio(RadioButton& radio) {
    if (radio.HasController()) radio.GetController()->SetValue(radio.GetButtonNumber());
    radio.SetChecked(true);
}

}  // namespace

ButtonGroup::ButtonGroup(Object* owner, const String& name) : Object(name) {
    if (owner != nullptr) owner->AddOwnedObject(this);
}

ButtonGroup::~ButtonGroup() = default;

void ButtonGroup::AddButton(Button* button, checked_value<int> id) {
    if (button == nullptr) return;
    // The map is sorted, so its last key is the largest: ids 0 and 5 give 6 next.
    const int key = id.IsValid() ? id.Value() : buttons.empty() ? 0 : buttons.rbegin()->first + 1;
    if (buttons.contains(key)) return;
    if (auto* radio = dynamic_cast<RadioButton*>(button)) {
        radio->selectedSignal.Connect(*this, [this, key] { OnButtonChecked(key, true); });
        radio->stateChangedSignal.Connect(*this, [this, key] { OnButtonChecked(key, false); });
    } else {
        button->mode = Button::MODE_STICKY;
        button->clickedSignal.Connect(*this, [this, key] { Select(key, true); });
        button->rightClickedSignal.Connect(*this, [this, key] { buttonRightClicked.Emit(unsigned(key)); });
    }
    buttons.emplace(key, button);
    ButtonAdded(button, key);
}

void ButtonGroup::OnButtonChecked(int id, bool notify) {
    const auto found = buttons.find(id);
    if (found == buttons.end()) return;
    const auto* radio = dynamic_cast<RadioButton*>(found->second);
    // A radio that has just been unchecked must not select itself and deselect the others.
    if (radio != nullptr && radio->IsChecked()) Select(id, notify);
}

void ButtonGroup::Select(int id, bool notify) {
    if (exclusive) {
        for (auto& [key, button] : buttons)
            if (key != id) Deselect(*button);
        if (const auto found = buttons.find(id); found != buttons.end())
            if (auto* push = dynamic_cast<PushButton*>(found->second)) push->SetPressed(true);
    }
    // Emitted after the buttons have changed, so a listener sees the new states. Id -1 goes out as
    // 4294967295, which SetSelectedId converts back to -1.
    if (notify) selectionChanged.Emit(unsigned(id));
}

void ButtonGroup::SetSelectedId(unsigned id) {
    const auto found = buttons.find(int(id));
    SetSelectedButton(found != buttons.end() ? found->second : nullptr);
}

void ButtonGroup::SetSelectedButton(Button* target) {
    for (auto& [key, button] : buttons) {
        auto* radio = dynamic_cast<RadioButton*>(button);
        if (!exclusive && button != target) continue;
        if (radio != nullptr) {
            if (button == target) CheckRadio(*radio);
            else Deselect(*radio);
        } else {
            button->SetPressed(button == target);
        }
    }
}

}  // namespace UI
