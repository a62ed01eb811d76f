#pragma once

// Plexa::Knob, the toolkit's styled rotary control: a flex item stacking a sprite-sheet dial and under it a
// caption, its label at rest or a readout of the bound parameter while the pointer rests on it, during a
// drag or an inline edit and for the hold time after (knob_display.h). It binds the dial to a float or an
// enum parameter ("Controller"), maps values to dial positions through "Scale" and back, steps the value
// from the keyboard, brackets every drag as a parameter gesture, resets on a double click or Alt-click of
// the dial and reports each finished interaction. A double click on the readout, or F2 or the keypad's
// Enter on the focused knob, opens the in-place entry for a typed value. Positions, typed values and enum
// indices are finite and within the range before they reach the parameter. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>

#include "controller/grab_param.h"
#include "properties/controller_references.h"
#include "properties/text_forms/image_text.h"
#include "ui/native/a11y/accessible_widget.h"
#include "views/content/label.h"
#include "views/controls/flex_item_properties.h"
#include "views/draw/typeface_resolution.h"
#include "views/value_controls/edit_text.h"
#include "views/value_controls/knob_display.h"
#include "views/value_controls/primitive_knob.h"
#include "views/value_controls/value_properties.h"
#include "vnbase/util/signal.h"

namespace Plexa {

namespace KnobProperties {

using namespace ValueProperties;

struct Controller : PropertyDefinition<Controller, PropertyType<EnumOrFloatController>> {
    using PropertyDefinition::PropertyDefinition;
    static constexpr const char* kName = "Controller";
    static value_type DefaultValue() { return static_cast<::Controller::FloatParam*>(nullptr); }
    [[nodiscard]] Util::PropertyDeserializationResult Default() const override {
        return DefaultEnumOrFloatController();
    }
};
VN_VALUE_PROPERTY(ReadoutPrecision, OptionalProperty<IntType>, "Readout Precision", std::nullopt);
VN_VALUE_PROPERTY(LabelText, StringPropertyType, "Label Text", std::string());
VN_VALUE_PROPERTY(SpriteSheet, OptionalProperty<PropertyType<Plexa::SpriteSheet>>, "Sprite Sheet", std::nullopt);
VN_VALUE_PROPERTY(TextImageSpacing, FloatPropertyType, "Text Image Spacing", 5.0f);

/// Declared last-registered first.
using List = PropertyList<TextImageSpacing, Sensitivity, SpriteSheet, LabelText, LabelTextColor, LabelFont,
                          ReadoutPrecision, ReadoutDecimalPlaces, ShowUnits, Controller, DisplayLeadingPlus, Scale,
                          InlineEditDecimalPlaces>;

}  // namespace KnobProperties

class Knob : public FlexItemView,
             public KeyboardListener,
             public MouseListener,
             public UIControl,
             public HasProperties<Knob, KnobProperties::List>,
             public HasUIControlProperties<Knob>,
             public UI::Native::AccessibleWidget {
public:
    static constexpr float kWidthPoints = 70;

    explicit Knob(const RectF& initialFrame = {});
    ~Knob() override;

    /// Wires the dial and the readout, binds the controller, lays the column out and shows the label.
    void Initialize() override;

    /// The dial's position and the readout's text from the parameter's value.
    void UpdateReadout();
    /// 0 shows the label, 1 and 2 the readout; any other value does nothing.
    void ShowLabelOrReadout(int32_t displayState);
    void ApplyLabelFont();
    void ApplyLabelTextColor();
    [[nodiscard]] bool GetShowUnits();
    /// The readout text of a float parameter's value.
    [[nodiscard]] std::string FormatReadout(float value, ::Controller::FloatParam& parameter);

    // Typed setters of the editor.
    void SetLabelTextColor(Color color);
    void SetLabelFont(Typeface font);
    void SetReadoutDecimalPlaces(int32_t places);
    void SetController(::Controller::FloatParam* parameter);

    int32_t KeyDown(Event& event) override;
    int32_t KeyUp(Event& event) override;
    void MouseEnter(Event& event) override;
    void MouseLeave(Event& event) override;
    /// Tab treats the knob as one stop and does not enter its readout.
    bool ManagesChildFocus() override { return true; }
    /// Live design moves the knob as a whole, never its dial, readout or caption.
    [[nodiscard]] bool IsDesignable() const override { return true; }

    // ---- accessibility: a slider group of its float parameter under its label text ----------------------
    [[nodiscard]] UI::Native::AccessibleKind GetAccessibleKind() const override {
        return UI::Native::AccessibleKind::SliderGroup;
    }
    [[nodiscard]] String GetAccessibleLabel() const override;
    [[nodiscard]] double GetValue() const override;
    [[nodiscard]] double GetMinimum() const override;
    [[nodiscard]] double GetMaximum() const override;
    /// One edit of the user, held to the range; an enumerated parameter takes the nearest index.
    void SetValueByUser(float value) override;
    Connection ConnectAccessibleChange(const Trackable& tracker, std::function<void()> changed) override;

    [[nodiscard]] Primitive::Knob& GetDial() const noexcept { return *dial; }
    [[nodiscard]] Primitive::EditText& GetReadout() const noexcept { return *readout; }
    [[nodiscard]] Primitive::Label& GetLabel() const noexcept { return *label; }
    [[nodiscard]] const KnobDisplay& GetDisplay() const noexcept { return display; }

    std::function<void()> MakeChangeHandler(KnobProperties::InlineEditDecimalPlaces);
    std::function<void()> MakeChangeHandler(KnobProperties::Scale);
    std::function<void()> MakeChangeHandler(KnobProperties::DisplayLeadingPlus);
    std::function<void()> MakeChangeHandler(KnobProperties::Controller);
    std::function<void()> MakeChangeHandler(KnobProperties::ShowUnits);
    std::function<void()> MakeChangeHandler(KnobProperties::ReadoutDecimalPlaces);
    std::function<void()> MakeChangeHandler(KnobProperties::ReadoutPrecision);
    std::function<void()> MakeChangeHandler(KnobProperties::LabelFont);
    std::function<void()> MakeChangeHandler(KnobProperties::LabelTextColor);
    std::function<void()> MakeChangeHandler(KnobProperties::LabelText);
    std::function<void()> MakeChangeHandler(KnobProperties::SpriteSheet);
    std::function<void()> MakeChangeHandler(KnobProperties::Sensitivity);
    std::function<void()> MakeChangeHandler(KnobProperties::TextImageSpacing);

private:
    using GestureHandle = std::variant<std::monostate, std::shared_ptr<::Controller::GrabbedParamHandle<float>>,
                                       std::shared_ptr<::Controller::GrabbedParamHandle<uint32_t>>>;

    void BindController();
    [[nodiscard]] EnumOrFloatController GetController();
    void GestureBegin();
    void RequestPosition(float position);
    void Reset();
    void GestureEnd();
    [[nodiscard]] std::optional<std::string> BeginReadoutEdit();
    /// "Sprite Sheet" as the dial takes it: none when missing or of another type.
    void ApplySpriteSheet();
    void CommitReadoutEdit(std::string& text);
    template <class T>
    [[nodiscard]] T Read(const char* key, T fallback) {
        return ReadProperty(GetPropertyHolder(), key, std::move(fallback));
    }

    // Declared first, released last: the display's timers call back into the knob.
    KnobDisplay display;
    std::shared_ptr<Primitive::Knob> dial;
    std::shared_ptr<Primitive::EditText> readout;
    std::shared_ptr<Primitive::Label> label;
    /// One blank between number and unit text.
    bool unitsSeparator = true;
    GestureHandle gesture;
    std::string editStartText;
    ScopedConnection controllerConnection;
    std::unordered_set<int32_t> pressedKeys;
    /// The caption's face: while something holds it the process's weak face cache keeps it, instead of
    /// loading the font again for every text drawn.
    std::shared_ptr<const Raster2D::Typeface> captionFace;
};

}  // namespace Plexa
