#pragma once

// What the accessibility layer reads of a widget and asks it to do. The widget classes implement this next
// to UI::Window; a window that does not is an "other window" (a container of its children). Every answer
// has a neutral default, so a kind implements only what its rules read. UI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace UI::Native {

/// Most specific first: a check box, radio button or push button is not an "other button".
enum class AccessibleKind {
    Edit, CheckBox, RadioButton, PushButton, OtherButton, SliderGroup, Slider, ListBox, ComboBox, ComboBoxPopup,
    Text, OtherWindow,
};

[[nodiscard]] constexpr bool IsButtonKind(AccessibleKind kind) {
    return kind == AccessibleKind::CheckBox || kind == AccessibleKind::RadioButton ||
           kind == AccessibleKind::PushButton || kind == AccessibleKind::OtherButton;
}

class AccessibleWidget {
public:
    virtual ~AccessibleWidget() = default;
    [[nodiscard]] virtual AccessibleKind GetAccessibleKind() const = 0;

    // ---- reading ----------------------------------------------------------------------------------------
    /// Radio button: its label window's text. Slider group: its label (may be empty).
    [[nodiscard]] virtual String GetAccessibleLabel() const { return String(""); }
    /// Edit: its text. Push button: its caption. Text: its "Text" property.
    [[nodiscard]] virtual String GetAccessibleText() const { return String(""); }
    /// Check box: its bound controller. Toggle buttons: pressed.
    [[nodiscard]] virtual bool IsChecked() const { return false; }
    [[nodiscard]] virtual bool IsPressed() const { return false; }
    /// Buttons: 1 latching, 3 toggle, others plain.
    [[nodiscard]] virtual int32_t GetButtonMode() const { return 0; }
    /// Buttons: the hit rectangle in the button's coordinates (invalid: the whole window).
    [[nodiscard]] virtual Rect GetHitRect() const { return {0, -1, 0, -1}; }
    /// Slider group: the controller's value and range.
    [[nodiscard]] virtual double GetValue() const { return 0; }
    [[nodiscard]] virtual double GetMinimum() const { return 0; }
    [[nodiscard]] virtual double GetMaximum() const { return 0; }
    /// Slider: position 0..position count.
    [[nodiscard]] virtual uint32_t GetAccessiblePosition() const { return 0; }
    [[nodiscard]] virtual uint32_t GetAccessiblePositionCount() const { return 0; }
    /// List box, combo box, combo-box popup: the item texts and the selection.
    [[nodiscard]] virtual std::vector<String> GetAccessibleItems() const { return {}; }
    [[nodiscard]] virtual std::optional<size_t> GetAccessibleSelection() const { return std::nullopt; }
    [[nodiscard]] virtual bool AllowsMultipleSelection() const { return false; }
    [[nodiscard]] virtual bool IsItemSelected(size_t) const { return false; }
    /// Combo-box popup: the row under the pointer.
    [[nodiscard]] virtual std::optional<size_t> GetAccessibleHoverIndex() const { return std::nullopt; }
    /// List box: the item's window rect; popup: the row rect; both in the widget's frame coordinates.
    [[nodiscard]] virtual Rect GetItemFrameRect(size_t) const { return {0, -1, 0, -1}; }
    /// Connects `changed` to the signal that announces a value change (slider group, slider, list box, combo
    /// box, popup), tracked by `tracker`; kinds without one connect nothing.
    virtual Connection ConnectAccessibleChange(const Trackable& /*tracker*/, std::function<void()> /*changed*/) {
        return {};
    }

    // ---- doing ------------------------------------------------------------------------------------------
    /// Buttons: a mouse-down and a mouse-up at the centre.
    virtual void PerformClick() {}
    /// Edit: the text, then the user-change signal.
    virtual void SetTextByUser(const String&) {}
    /// Slider group.
    virtual void SetValueByUser(float) {}
    /// Slider: the position, then the user-position signal.
    virtual void SetPositionByUser(uint32_t) {}
    /// Combo box: false while its own selection change runs.
    virtual bool SelectAccessibleItem(size_t) { return false; }
    /// Check box.
    virtual void SetChecked(bool) {}
    /// Combo-box popup: the item chosen, then the popup goes.
    virtual void ChooseItem(size_t) {}
};

/// A window that answers for accessibility through another object (a toolkit's backing window through its
/// view); null: the window is an "other window".
class AccessibleWidgetDelegate {
public:
    virtual ~AccessibleWidgetDelegate() = default;
    [[nodiscard]] virtual AccessibleWidget* GetAccessibleWidget() const = 0;
};

}  // namespace UI::Native
