/*
 * Keeps a primitive button in step with a set of named properties. A changed property reaches one
 * of the OnPropertyChanged overloads, which forwards the value to the primitive. The interaction
 * and its timing take a longer path, since ApplyInteraction builds new press, click and release
 * callbacks from both. A bound parameter also reports back through SyncActiveState, so input and
 * outside changes alter the Active look by the same route. The primitive is made in the
 * constructor, before any handler can need it, and joins the tree at Initialize.
 */
#include "views/controls/button.h"

#include <utility>
#include <variant>

namespace Plexa {

namespace ButtonProperties {

// The result is the key under which a look property is registered, so the spacing counts: Hover,
// Inactive and "Image" give "Hover Inactive Image". The state word brings the blanks on both
// sides.
std::string LookName(Mode mode, State state, const char* aspect) {
    const char* modeName = "Normal";
    switch (mode) {
        case Mode::Normal: modeName = "Normal"; break;
        case Mode::Hover: modeName = "Hover"; break;
        case Mode::Pressed: modeName = "Pressed"; break;
        case Mode::HoverPressed: modeName = "HoverPressed"; break;
    }
    return std::string(modeName) + (state == State::Active ? " Active " : " Inactive ") + aspect;
}

}  // namespace ButtonProperties

Button::Button(const RectF& initialFrame)
    : FlexItemView(initialFrame), HasProperties<Button, ButtonProperties::List>(*this) {
    // The button's own properties are already registered by the base class, so the interaction
    // properties come after them in the holder.
    RegisterUIControlProperties();
    primitive = View::Make<Primitive::Button>(RectF{{0, 0}, {100, 100}});
}

Button::~Button() {
    // The subscriptions go first, because their callbacks capture this button and use the
    // primitive.
    interactionToken.reset();
    // The actions point at this button; the primitive may outlive it in someone else's hands.
    primitive->SetInteraction(std::nullopt);
}

void Button::Initialize() {
    Util::PropertyHolder& holder = GetPropertyHolder();
    primitive->GetFlex().SetFlexGrow(1.0f);
    // Registering defaults runs no change routine, so the starting justification and padding are
    // read and applied by hand here.
    primitive->GetFlex().SetJustifyContent(holder.GetProperty<JustifyContent>("Justify").value_or(JustifyContent::FlexStart));
    primitive->GetFlex().SetPadding(FlexEdge::All, holder.GetProperty<float>("Padding").value_or(0.0f));
    AddChild(primitive);
    Invalidate();
}

void Button::SetInteraction(std::optional<ButtonInteraction> interaction) {
    (void)GetPropertyHolder().SetProperty<std::optional<ButtonInteraction>>("Interaction", std::move(interaction));
}

std::shared_ptr<View> Button::RedirectFocus(int) { return primitive; }

std::optional<ButtonInteraction> Button::CurrentInteraction() {
    return GetPropertyHolder().GetProperty<std::optional<ButtonInteraction>>("Interaction").value_or(std::nullopt);
}

ButtonInteractionTime Button::CurrentInteractionTime() {
    return GetPropertyHolder().GetProperty<ButtonInteractionTime>("Interaction Time").value_or(ButtonInteractionTime::MouseDown);
}

void Button::ApplyInteraction(const std::optional<ButtonInteraction>& interaction, ButtonInteractionTime time) {
    if (!interaction) {
        primitive->SetInteraction(std::nullopt);
        return;
    }
    Primitive::Button::Actions actions;
    // Replacing the token destroys the previous one and with it the old parameter's subscription.
    // This has to precede the new connection, which is tied to the new token.
    interactionToken = std::make_shared<InteractionToken>();
    // A reference into actions, so it must be filled before actions is moved into the primitive at
    // the end.
    std::function<void()>& slot = time == ButtonInteractionTime::MouseDown ? actions.onPress : actions.onClick;
    const auto watch = [this](Controller::BoolParam* parameter) {
        (void)parameter->GetChangedSignal().Connect(*interactionToken,
                                                    [this, parameter](const bool&) { SyncActiveState(*parameter); });
        // The signal reports later changes; this call brings the look in line with the value the
        // parameter has now.
        SyncActiveState(*parameter);
    };
    std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, ButtonInteraction::PushButton>) {
                slot = [this, action = kind.action] {
                    ReportInteractionFinished(String(""));
                    if (action) action();
                };
            } else {
                Controller::BoolParam* parameter = kind.parameter;
                // Leaves the visitor alone, not the method: the primitive still receives a set of
                // empty callbacks, which replaces the previous ones.
                if (parameter == nullptr) return;
                if constexpr (std::is_same_v<Kind, ButtonInteraction::Toggle>) {
                    slot = [this, parameter] {
                        parameter->SetValue(!parameter->GetValue());
                        // The value is read back after the write, so the text names the state the
                        // parameter really took.
                        ReportInteractionFinished(String(parameter->GetValue() ? "On" : "Off"));
                    };
                } else if constexpr (std::is_same_v<Kind, ButtonInteraction::Momentary>) {
                    // Press and release are assigned directly and slot stays unused, so the
                    // interaction time has no influence on a momentary switch.
                    actions.onPress = [parameter] { parameter->SetValue(true); };
                    actions.onRelease = [parameter] { parameter->SetValue(false); };
                } else {
                    slot = [this, parameter] {
                        // Sets true and never toggles, so pressing a selected radio button leaves
                        // it selected.
                        parameter->SetValue(true);
                        ReportInteractionFinished(String(""));
                    };
                }
                watch(parameter);
            }
        },
        static_cast<const ButtonInteraction::variant&>(*interaction));
    primitive->SetInteraction(std::move(actions));
}

void Button::SyncActiveState(Controller::BoolParam& parameter) {
    const bool active = parameter.GetValue();
    // Without this test, a notification that brings no new state would still emit activeChanged to
    // its listeners.
    if (active == primitive->IsActive()) return;
    primitive->SetActive(active);
    activeChanged.Emit();
}

String Button::GetAccessibleText() const {
    const auto caption = const_cast<Button*>(this)->GetPropertyHolder().GetProperty<std::optional<std::string>>("Text");
    // Two levels of optional: the outer is empty when the lookup fails, the inner when no caption
    // is set. Both end as an empty string.
    return String(caption && *caption ? **caption : std::string());
}

int32_t Button::GetButtonMode() const {
    const std::optional<ButtonInteraction> interaction = const_cast<Button*>(this)->CurrentInteraction();
    if (!interaction) return 0;
    return std::holds_alternative<ButtonInteraction::Toggle>(*interaction) ||
                   std::holds_alternative<ButtonInteraction::Radio>(*interaction)
               ? 3
               : 0;
}

void Button::PerformClick() {
    UI::Window& target = primitive->GetBackingWindow();
    // Measured from the window's own corner with integer division; a 101 by 40 window is clicked
    // at (50, 20).
    const UI::Point centre{target.Width() / 2, target.Height() / 2};
    (void)target.MouseDown(centre, 0);
    (void)target.MouseUp(centre, 0);
}

void Button::OnPropertyChanged(ButtonProperties::Padding, float value) {
    primitive->GetFlex().SetPadding(FlexEdge::All, value);
}
void Button::OnPropertyChanged(ButtonProperties::Justification, JustifyContent value) {
    primitive->GetFlex().SetJustifyContent(value);
}
void Button::OnPropertyChanged(ButtonProperties::InteractionTime, ButtonInteractionTime value) {
    // The timing decides which callback holds the action, so a new timing rebuilds the callbacks
    // from the stored interaction. The Interaction handler does the reverse, so the two properties
    // may be set in either order.
    ApplyInteraction(CurrentInteraction(), value);
}
void Button::OnPropertyChanged(ButtonProperties::Interaction, const std::optional<ButtonInteraction>& value) {
    ApplyInteraction(value, CurrentInteractionTime());
}
void Button::OnPropertyChanged(ButtonProperties::Font, const Typeface& value) {
    primitive->GetLabel()->SetFont(value);
    // The font goes straight to the label, past the primitive, so the primitive is told here to
    // lay out and draw again.
    primitive->SetLayoutDirty();
    primitive->Invalidate();
}
void Button::OnPropertyChanged(ButtonProperties::TextTruncation, std::optional<TextTruncationMode> value) {
    primitive->GetLabel()->SetTruncation(value);
}
void Button::OnPropertyChanged(ButtonProperties::Text, const std::optional<std::string>& value) {
    primitive->SetText(value);
}
void Button::OnPropertyChanged(ButtonProperties::TextPosition, Primitive::ButtonTextPosition value) {
    primitive->SetTextPosition(value);
}
void Button::OnPropertyChanged(ButtonProperties::TextImageSpacing, float value) {
    primitive->SetTextImageSpacing(value);
}
void Button::OnPropertyChanged(ButtonProperties::BorderWidth, float value) { primitive->SetBorderWidth(value); }
void Button::OnPropertyChanged(ButtonProperties::CornerRadius, const Float4Dim& value) {
    primitive->SetCornerRadius(value);
}

}  // namespace Plexa
