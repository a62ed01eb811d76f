#pragma once

// Plexa::Button: the toolkit's configurable push button. A flex item owning one primitive button, which
// draws and takes the input; every aspect of its look and behaviour is one of 43 named properties, pushed
// into the primitive whenever it changes. "Interaction" binds the button to a parameter as a toggle, a
// momentary switch or a radio button (the Active look follows the parameter, whoever changes it), or to an
// action as a push button. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "properties/text_forms/button_interaction.h"
#include "vnbase/util/trackable.h"
#include "views/button_enums.h"
#include "views/controls/flex_item_properties.h"
#include "views/controls/primitive_button.h"
#include "views/controls/property_definitions.h"
#include "ui/native/a11y/accessible_widget.h"
#include "views/core/view_controls.h"
#include "views/flex_enums.h"
#include "views/view_enums.h"

namespace Plexa {

namespace ButtonProperties {

using Mode = Primitive::Button::Mode;
using State = Primitive::Button::State;

/// "HoverPressed Active " and the aspect.
[[nodiscard]] std::string LookName(Mode mode, State state, const char* aspect);

template <class Property, class Type, class Fallback>
struct ButtonProperty : PropertyDefinition<Property, Type> {
    using PropertyDefinition<Property, Type>::PropertyDefinition;
    using value_type = typename Type::value_type;
    /// What the change routine reads when the property is missing or holds another type.
    static value_type FallbackValue() { return Fallback{}(); }
};

struct NoValue {
    std::nullopt_t operator()() const { return std::nullopt; }
};

#define VN_BUTTON_LOOK_PROPERTY(Class, Aspect, ValueTag, DefaultExpression)                                     \
    template <Mode M, State S>                                                                                  \
    struct Class : ButtonProperty<Class<M, S>, OptionalProperty<ValueTag>, NoValue> {                          \
        using ButtonProperty<Class<M, S>, OptionalProperty<ValueTag>, NoValue>::ButtonProperty;                \
        static inline const std::string kName = LookName(M, S, Aspect);                                        \
        static typename OptionalProperty<ValueTag>::value_type DefaultValue() { return DefaultExpression; }    \
    }

VN_BUTTON_LOOK_PROPERTY(Image, "Image", PropertyType<Plexa::Image>, std::nullopt);
VN_BUTTON_LOOK_PROPERTY(TextColor, "Text Color", ColorPropertyType,
                        (Color{235 / 255.0f, 235 / 255.0f, 235 / 255.0f, 1}));
VN_BUTTON_LOOK_PROPERTY(BorderColor, "Border Color", ColorPropertyType, std::nullopt);
VN_BUTTON_LOOK_PROPERTY(BackgroundColor, "Background Color", ColorPropertyType,
                        (Color{86 / 255.0f, 96 / 255.0f, 104 / 255.0f, 1}));

#undef VN_BUTTON_LOOK_PROPERTY

#define VN_BUTTON_PROPERTY(Class, Key, Type, DefaultExpression, FallbackExpression)          \
    struct Class##Fallback {                                                                \
        typename Type::value_type operator()() const { return FallbackExpression; }        \
    };                                                                                      \
    struct Class : ButtonProperty<Class, Type, Class##Fallback> {                           \
        using ButtonProperty::ButtonProperty;                                               \
        static constexpr const char* kName = Key;                                           \
        static value_type DefaultValue() { return DefaultExpression; }                      \
    }

VN_BUTTON_PROPERTY(Padding, "Padding", FloatPropertyType, 10.0f, 0.0f);
VN_BUTTON_PROPERTY(Justification, "Justify", PropertyType<JustifyContent>, JustifyContent::Center,
                   JustifyContent::FlexStart);
VN_BUTTON_PROPERTY(InteractionTime, "Interaction Time", PropertyType<ButtonInteractionTime>,
                   ButtonInteractionTime::MouseUp, ButtonInteractionTime::MouseDown);
VN_BUTTON_PROPERTY(Interaction, "Interaction", OptionalProperty<PropertyType<ButtonInteraction>>, std::nullopt,
                   std::nullopt);
// The generic sans-serif entry at 12 points.
VN_BUTTON_PROPERTY(Font, "Font", FontPropertyType, Typeface(), Typeface());
VN_BUTTON_PROPERTY(TextTruncation, "TextTruncation", OptionalProperty<PropertyType<TextTruncationMode>>,
                   std::nullopt, std::nullopt);
VN_BUTTON_PROPERTY(Text, "Text", OptionalProperty<StringPropertyType>, std::nullopt, std::nullopt);
VN_BUTTON_PROPERTY(TextPosition, "Text Position", PropertyType<Primitive::ButtonTextPosition>,
                   Primitive::ButtonTextPosition::Bottom, Primitive::ButtonTextPosition::Left);
VN_BUTTON_PROPERTY(TextImageSpacing, "Text Image Spacing", FloatPropertyType, 5.0f, 0.0f);
VN_BUTTON_PROPERTY(BorderWidth, "Border Width", FloatPropertyType, 0.0f, 0.0f);
VN_BUTTON_PROPERTY(CornerRadius, "Corner Radius", Float4DimPropertyType, Float4Dim(5.0f), Float4Dim(0.0f));

#undef VN_BUTTON_PROPERTY

// Each aspect's eight cells, declared so that they register HoverPressed Active first, Normal Inactive last.
template <template <Mode, State> class Aspect>
using Cells = PropertyList<Aspect<Mode::Normal, State::Inactive>, Aspect<Mode::Normal, State::Active>,
                           Aspect<Mode::Hover, State::Inactive>, Aspect<Mode::Hover, State::Active>,
                           Aspect<Mode::Pressed, State::Inactive>, Aspect<Mode::Pressed, State::Active>,
                           Aspect<Mode::HoverPressed, State::Inactive>, Aspect<Mode::HoverPressed, State::Active>>;

template <class... Lists>
struct Concat;
template <class... A>
struct Concat<PropertyList<A...>> {
    using type = PropertyList<A...>;
};
template <class... A, class... B, class... Rest>
struct Concat<PropertyList<A...>, PropertyList<B...>, Rest...> : Concat<PropertyList<A..., B...>, Rest...> {};

/// Declared last to first: the holder receives "HoverPressed Active Image" first and "Corner Radius" last.
using List = typename Concat<PropertyList<CornerRadius, BorderWidth, TextImageSpacing, TextPosition, Text,
                                          TextTruncation, Font, Interaction, InteractionTime, Justification, Padding>,
                             Cells<BackgroundColor>, Cells<BorderColor>, Cells<TextColor>, Cells<Image>>::type;

}  // namespace ButtonProperties

class Button : public FlexItemView,
               public UIControl,
               public HasProperties<Button, ButtonProperties::List>,
               public HasUIControlProperties<Button>,
               public UI::Native::AccessibleWidget {
public:
    /// Registers the flex-item, button and interaction properties with their defaults (nothing is applied
    /// yet) and makes the primitive, which becomes the only child at Initialize.
    explicit Button(const RectF& initialFrame = {});
    ~Button() override;

    void Initialize() override;

    /// Writes "Interaction"; its change routine wires the primitive.
    void SetInteraction(std::optional<ButtonInteraction> interaction);
    /// None gives the primitive no actions. Otherwise the previous interaction's parameter is no longer
    /// watched, and the action goes into the press (MouseDown) or the click (MouseUp); a momentary switch
    /// sets its parameter at the press and clears it at every release.
    void ApplyInteraction(const std::optional<ButtonInteraction>& interaction, ButtonInteractionTime time);

    [[nodiscard]] const std::shared_ptr<Primitive::Button>& GetPrimitive() const noexcept { return primitive; }

    // ---- accessibility: a push button; toggles and radio buttons report their Active look as pressed -----
    [[nodiscard]] UI::Native::AccessibleKind GetAccessibleKind() const override {
        return UI::Native::AccessibleKind::PushButton;
    }
    /// The "Text" caption, empty without one.
    [[nodiscard]] String GetAccessibleText() const override;
    /// 3 (a toggle) for toggles and radio buttons, else 0.
    [[nodiscard]] int32_t GetButtonMode() const override;
    [[nodiscard]] bool IsPressed() const override { return primitive->IsActive(); }
    /// A press and a release at the primitive's centre, as the mouse gives them.
    void PerformClick() override;
    Connection ConnectAccessibleChange(const Trackable& tracker, std::function<void()> changed) override {
        return activeChanged.Connect(tracker, std::move(changed));
    }
    /// The Active look changed.
    Signal<> activeChanged;
    /// Focus lands on the primitive.
    [[nodiscard]] std::shared_ptr<View> RedirectFocus(int direction) override;

    template <class P>
        requires FlexItemProperties::InList<P, ButtonProperties::List>::value
    std::function<void()> MakeChangeHandler(P) {
        // One closure type for every property keeps the handlers' type erasure to one instance.
        return [self = this, handle = &Handle<P>] { handle(*self); };
    }

private:
    struct InteractionToken : Trackable {};

    template <class P>
    static void Handle(Button& button) {
        using V = typename P::value_type;
        const String name(P::kName);
        button.OnPropertyChanged(P{}, button.GetPropertyHolder().template GetProperty<V>(name).value_or(P::FallbackValue()));
    }

    template <template <ButtonProperties::Mode, ButtonProperties::State> class Aspect, ButtonProperties::Mode M,
              ButtonProperties::State S, class V>
    void OnPropertyChanged(Aspect<M, S>, const V& value) {
        if constexpr (std::is_same_v<Aspect<M, S>, ButtonProperties::Image<M, S>>) primitive->SetImage(value, M, S);
        else if constexpr (std::is_same_v<Aspect<M, S>, ButtonProperties::TextColor<M, S>>) primitive->SetTextColor(value, M, S);
        else if constexpr (std::is_same_v<Aspect<M, S>, ButtonProperties::BorderColor<M, S>>) primitive->SetBorderColor(value, M, S);
        else primitive->SetBackgroundColor(value, M, S);
    }
    void OnPropertyChanged(ButtonProperties::Padding, float value);
    void OnPropertyChanged(ButtonProperties::Justification, JustifyContent value);
    void OnPropertyChanged(ButtonProperties::InteractionTime, ButtonInteractionTime value);
    void OnPropertyChanged(ButtonProperties::Interaction, const std::optional<ButtonInteraction>& value);
    void OnPropertyChanged(ButtonProperties::Font, const Typeface& value);
    void OnPropertyChanged(ButtonProperties::TextTruncation, std::optional<TextTruncationMode> value);
    void OnPropertyChanged(ButtonProperties::Text, const std::optional<std::string>& value);
    void OnPropertyChanged(ButtonProperties::TextPosition, Primitive::ButtonTextPosition value);
    void OnPropertyChanged(ButtonProperties::TextImageSpacing, float value);
    void OnPropertyChanged(ButtonProperties::BorderWidth, float value);
    void OnPropertyChanged(ButtonProperties::CornerRadius, const Float4Dim& value);

    /// The Active flag follows the parameter; an equal value changes nothing.
    void SyncActiveState(Controller::BoolParam& parameter);
    [[nodiscard]] std::optional<ButtonInteraction> CurrentInteraction();
    [[nodiscard]] ButtonInteractionTime CurrentInteractionTime();

    std::shared_ptr<Primitive::Button> primitive;
    // After the primitive: released first, so that no parameter change reaches a button being destroyed.
    std::shared_ptr<InteractionToken> interactionToken = std::make_shared<InteractionToken>();
};

}  // namespace Plexa
