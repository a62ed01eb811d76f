/*
 * Answers accessibility questions about a single window: its role, name, value, state, shortcut
 * and default action, and carries out clicks and written values. Each function finds the window's
 * AccessibleWidget, switches on its kind and reads or calls just what that kind uses. Nothing is
 * stored here, so answers follow the window's present state. A null window stands for the root
 * where a rule has an answer for it. Window-tree facts, such as hidden ancestors and a slider's
 * parent, come from the window itself.
 */
#include "ui/native/a11y/accessibility_rules.h"

#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"

namespace UI::Native {
namespace {

const AccessibleWidget* WidgetOf(const Window* window) { return AccessibleWidgetOf(window); }
AccessibleWidget* WidgetOf(Window* window) { return AccessibleWidgetOf(window); }

// The index is checked against the items, since the two are fetched by separate calls: a selection
// of 5 in a list of 3 gives "No selection" and not a read past the end.
String ItemText(const AccessibleWidget& widget) {
    const std::vector<String> items = widget.GetAccessibleItems();
    const std::optional<size_t> selected = widget.GetAccessibleSelection();
    return selected && *selected < items.size() ? items[*selected] : String("No selection");
}

}  // namespace

// A window either implements the interface itself, which is tried first, or hands out a widget as
// a delegate. dynamic_cast of null gives null, so a null window falls through to a null result and
// callers need no check of their own before calling.
AccessibleWidget* AccessibleWidgetOf(const Window* window) {
    auto* own = const_cast<Window*>(window);
    if (auto* widget = dynamic_cast<AccessibleWidget*>(own)) return widget;
    if (const auto* delegate = dynamic_cast<const AccessibleWidgetDelegate*>(window)) return delegate->GetAccessibleWidget();
    return nullptr;
}

// Null and windows without a widget both come out as OtherWindow, so a caller that treats the root
// differently must test for null itself.
AccessibleKind KindOf(const Window* window) {
    const AccessibleWidget* widget = WidgetOf(window);
    return widget != nullptr ? widget->GetAccessibleKind() : AccessibleKind::OtherWindow;
}

bool IsAccessibleContainer(const Window* window) {
    const AccessibleKind kind = KindOf(window);
    return kind == AccessibleKind::OtherWindow || kind == AccessibleKind::ListBox;
}

Window* GetAccessibleFocus(const Frame* frame) {
    if (frame == nullptr) return nullptr;
    Window* focus = frame->GetFocusWindow();
    // A slider reports its parent as the focused window, whatever kind the parent is. A slider
    // with no parent keeps the focus, so a focus that exists is never turned into null.
    if (focus != nullptr && KindOf(focus) == AccessibleKind::Slider && focus->GetParent() != nullptr)
        return focus->GetParent();
    return focus;
}

// The false argument makes the match ignore case. The suffixes passed in start with a space, so
// "PushButton" does not end in " Button" and a name that is just "Button" stays whole.
String CutSuffix(const String& text, const char* suffix) {
    const String cut(suffix);
    return text.EndsWith(cut, false) ? text.Left(text.Length() - cut.Length()) : text;
}

int32_t AccessibleRole(const Window* window) {
    if (window == nullptr) return kRoleDocument;
    switch (KindOf(window)) {
        case AccessibleKind::Edit: return kRoleText;
        case AccessibleKind::CheckBox: return kRoleCheckButton;
        case AccessibleKind::RadioButton:
        case AccessibleKind::PushButton:
        case AccessibleKind::OtherButton: return kRolePushButton;
        case AccessibleKind::SliderGroup:
        case AccessibleKind::Slider: return kRoleSlider;
        case AccessibleKind::ListBox:
        case AccessibleKind::ComboBoxPopup: return kRoleList;
        case AccessibleKind::ComboBox: return kRoleComboBox;
        case AccessibleKind::Text: return kRoleStaticText;
        case AccessibleKind::OtherWindow: return kRoleClient;
    }
    // Reached only if the kind holds a value outside the enumerators above. The switch has no
    // default, so a compiler can warn when a new kind is added without a role.
    return kRoleClient;
}

String AccessibleName(const Window* window, const String& rootTitle) {
    if (window == nullptr) return rootTitle;
    // A window may name itself for accessibility (a toolkit control by its interaction name); else its
    // object name.
    const String name = window->GetInteractionName();
    switch (KindOf(window)) {
        case AccessibleKind::PushButton: return CutSuffix(CutSuffix(name, " PushButton"), " Button");
        // The object name is ignored here. The widget cannot be null in this branch, because
        // KindOf reports a window without one as OtherWindow.
        case AccessibleKind::RadioButton: return WidgetOf(window)->GetAccessibleLabel();
        case AccessibleKind::CheckBox:
        case AccessibleKind::OtherButton: return CutSuffix(name, " Button");
        case AccessibleKind::SliderGroup: {
            const String label = WidgetOf(window)->GetAccessibleLabel();
            if (!label.IsEmpty()) return label;
            // The order of the cuts decides the result: "Gain Slider SliderGroup" loses just its
            // last word, while "Gain SliderGroup Slider" would lose both.
            return CutSuffix(CutSuffix(name, " Slider"), " SliderGroup");
        }
        case AccessibleKind::Slider: return CutSuffix(CutSuffix(name, " Slider"), " SliderGroup");
        case AccessibleKind::Edit: return CutSuffix(CutSuffix(name, " Edit"), " Text");
        case AccessibleKind::ListBox: return CutSuffix(name, " ListBox");
        case AccessibleKind::Text: return CutSuffix(name, " Label");
        case AccessibleKind::ComboBox: return CutSuffix(name, " ComboBox");
        case AccessibleKind::ComboBoxPopup:
        case AccessibleKind::OtherWindow: return name;
    }
    return name;
}

// No value (nullopt) is kept apart from an empty one: an edit with no text still has a value, the
// empty string.
std::optional<String> AccessibleValue(const Window* window) {
    const AccessibleWidget* widget = WidgetOf(window);
    if (widget == nullptr) return std::nullopt;
    switch (widget->GetAccessibleKind()) {
        case AccessibleKind::Edit:
        case AccessibleKind::PushButton:
        case AccessibleKind::Text: return widget->GetAccessibleText();
        case AccessibleKind::CheckBox: return String(widget->IsChecked() ? "1" : "0");
        case AccessibleKind::ListBox:
        case AccessibleKind::ComboBox: return ItemText(*widget);
        case AccessibleKind::SliderGroup: return String::FromDouble(widget->GetValue(), 1, 'f');
        case AccessibleKind::Slider: return String::FromUInt(widget->GetAccessiblePosition());
        case AccessibleKind::RadioButton:
        case AccessibleKind::OtherButton:
        case AccessibleKind::ComboBoxPopup:
        case AccessibleKind::OtherWindow: return std::nullopt;
    }
    return std::nullopt;
}

String AccessibleRangeValue(const Window* window, int32_t id) {
    const AccessibleWidget* widget = WidgetOf(window);
    if (widget == nullptr) return String("");
    switch (widget->GetAccessibleKind()) {
        case AccessibleKind::SliderGroup:
            // Id -14 selects the minimum and any other id the maximum, so the caller must pass
            // only ids that mean a range end.
            return String::FromDouble(id == -14 ? widget->GetMinimum() : widget->GetMaximum());
        case AccessibleKind::Slider: return id == -14 ? String("0") : String::FromUInt(widget->GetAccessiblePositionCount());
        default: return String("");
    }
}

int32_t AccessibleState(const Window* window, const Frame* frame) {
    int32_t state = 0;
    for (const Window* w = window; w != nullptr; w = w->GetParent())
        if (!w->IsVisible()) {
            // This assigns and does not add a bit, so the walk has to stay ahead of the steps that
            // add theirs. It starts at the window itself and stops at the first hidden one.
            state = kStateInvisible;
            break;
        }
    if (const AccessibleWidget* widget = WidgetOf(window); widget != nullptr && IsButtonKind(widget->GetAccessibleKind())) {
        // A latching button reports pressed whether or not it is: kept as the platform's rule states it.
        if (widget->GetAccessibleKind() == AccessibleKind::CheckBox && widget->IsChecked())
            state |= kStateChecked;
        else if (widget->GetButtonMode() == 1 || (widget->GetButtonMode() == 3 && widget->IsPressed()))
            state |= kStatePressed;
    }
    // Must come before the calls on window. It also keeps a null window from matching a null focus
    // below and being reported as focused.
    if (window == nullptr) return state;
    if (!window->IsEnabled())
        state |= kStateReadOnly;
    else if (!IsAccessibleContainer(window))
        state |= kStateFocusable;
    if (window == GetAccessibleFocus(frame)) state |= kStateFocused;
    return state;
}

ResultCode AccessibleShortcut(const Window* window, String& out) {
    if (window == nullptr) return kFail;
    switch (KindOf(window)) {
        case AccessibleKind::Edit:
        case AccessibleKind::PushButton:
        case AccessibleKind::CheckBox:
        case AccessibleKind::ComboBox:
        case AccessibleKind::SliderGroup:
        case AccessibleKind::Slider: out = "Enter"; return kOk;
        default: out = String(); return kFalse;
    }
}

std::optional<String> AccessibleDefaultAction(const Window* window) {
    const AccessibleKind kind = KindOf(window);
    if (window == nullptr) return std::nullopt;
    if (IsButtonKind(kind)) return String("Press");
    switch (kind) {
        case AccessibleKind::Slider:
        case AccessibleKind::SliderGroup:
        case AccessibleKind::Edit: return String("Edit");
        case AccessibleKind::ComboBox: return String("Expand");
        default: return std::nullopt;
    }
}

ResultCode DoAccessibleDefaultAction(Window* window) {
    AccessibleWidget* widget = WidgetOf(window);
    // Kinds such as Edit and ComboBox do name a default action, but performing it is limited to
    // button kinds.
    if (widget == nullptr || !IsButtonKind(widget->GetAccessibleKind())) return kMemberNotFound;
    widget->PerformClick();
    return kOk;
}

// Text is parsed or matched before the widget is touched, so a text that cannot be read gives
// kInvalidArg and changes nothing.
ResultCode PutAccessibleValue(Window* window, const String& value) {
    AccessibleWidget* widget = WidgetOf(window);
    if (widget == nullptr) return kInvalidArg;
    switch (widget->GetAccessibleKind()) {
        case AccessibleKind::Edit: widget->SetTextByUser(value); return kOk;
        case AccessibleKind::SliderGroup: {
            const std::optional<float> parsed = value.ToFloat();
            if (!parsed) return kInvalidArg;
            widget->SetValueByUser(*parsed);
            return kOk;
        }
        case AccessibleKind::Slider: {
            const std::optional<uint32_t> parsed = value.ToUInt(10);
            if (!parsed) return kInvalidArg;
            widget->SetPositionByUser(*parsed);
            return kOk;
        }
        case AccessibleKind::ComboBox: {
            const std::vector<String> items = widget->GetAccessibleItems();
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].Find(value, false)) return widget->SelectAccessibleItem(i) ? kOk : kInvalidArg;
            return kInvalidArg;
        }
        case AccessibleKind::CheckBox: {
            const String lower = value.ToLower();
            // Only the two words are accepted, in any case and without trimming, so "TRUE" works
            // while "1", "yes" and " true" are refused, even though AccessibleValue reads a check
            // box as "1" or "0".
            if (lower != "true" && lower != "false") return kInvalidArg;
            widget->SetChecked(lower == "true");
            return kOk;
        }
        default: return kInvalidArg;
    }
}

}  // namespace UI::Native
