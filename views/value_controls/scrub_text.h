#pragma once

// Plexa::ScrubText, the toolkit's numeric readout of a float parameter: the value as text (an optional
// leading plus, fixed decimals, an optional unit) that the user changes by dragging vertically, with the
// wheel, with the arrow, page, Home and End keys, and by typing into the in-place entry opened by a double
// click, F2 or the keypad's Enter. Twelve properties set its look and behaviour, then come the flex-item and
// the two interaction properties, registered in that order. Every change is a SetValue of the parameter
// (bracketed by a grab during a drag), except the Alt-click reset. Positions and typed values are finite
// and within the range before they reach the parameter. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "controller/grab_param.h"
#include "views/controls/flex_item_properties.h"
#include "views/draw/typeface_resolution.h"
#include "views/value_controls/edit_text.h"
#include "views/value_controls/value_properties.h"
#include "vnbase/util/signal.h"

namespace Plexa {

namespace ScrubTextProperties {

using namespace ValueProperties;

VN_VALUE_PROPERTY(EnableScrub, BoolType, "Enable Scrub", true);
VN_VALUE_PROPERTY(BackgroundColor, OptionalProperty<ColorPropertyType>, "Background Color", std::nullopt);
VN_VALUE_PROPERTY(BorderColor, OptionalProperty<ColorPropertyType>, "Border Color", std::nullopt);
struct Controller : PropertyDefinition<Controller, PropertyType<::Controller::FloatParam*>> {
    using PropertyDefinition::PropertyDefinition;
    static constexpr const char* kName = "Controller";
    static value_type DefaultValue() { return nullptr; }
    [[nodiscard]] Util::PropertyDeserializationResult Default() const override { return DefaultFloatController(); }
};
/// "Label Font" and "Label Text Color" as the scrub text names them.
using Font = LabelFont;
using TextColor = LabelTextColor;

/// Declared last-registered first.
using List = PropertyList<Sensitivity, TextColor, Font, ReadoutDecimalPlaces, ShowUnits, Controller, Scale, BorderColor,
                          BackgroundColor, DisplayLeadingPlus, EnableScrub, InlineEditDecimalPlaces>;

}  // namespace ScrubTextProperties

class ScrubText : public Primitive::EditText,
                  public KeyboardListener,
                  public ScrollListener,
                  public HasPropertiesBase,
                  public HasProperties<ScrubText, ScrubTextProperties::List>,
                  public HasFlexItemProperties<ScrubText>,
                  public HasUIControlProperties<ScrubText> {
public:
    static constexpr float kDragFactor = 0.01f;
    static constexpr float kWheelFactor = 0.0005f;

    explicit ScrubText(const RectF& initialFrame = {});
    ~ScrubText() override;

    /// Sets the edit callbacks, binds the controller and lets the frame deliver every mouse move.
    void Initialize() override;
    /// Background, border, then the label's text.
    void Draw(const RectF& bounds, DrawContext& dc) override;
    /// The position and the text from the parameter's value.
    void UpdateReadout();

    void MouseDown(Event& event) override;
    void MouseUp(Event& event) override;
    void MouseMove(Event& event) override;
    int32_t KeyDown(Event& event) override;
    int32_t KeyUp(Event& event) override;
    void Scroll(Event& event) override;

    /// The normalised position of the last refresh, drag or wheel step, within 0..1.
    [[nodiscard]] float GetPosition() const noexcept { return position; }
    [[nodiscard]] ::Controller::FloatParam* GetController();

    // ---- accessibility: a slider group of its parameter (not the text label it draws as) ---------------
    [[nodiscard]] UI::Native::AccessibleKind GetAccessibleKind() const override {
        return UI::Native::AccessibleKind::SliderGroup;
    }
    [[nodiscard]] double GetValue() const override;
    [[nodiscard]] double GetMinimum() const override;
    [[nodiscard]] double GetMaximum() const override;
    /// One edit of the user, held to the range.
    void SetValueByUser(float value) override;
    Connection ConnectAccessibleChange(const Trackable& tracker, std::function<void()> changed) override;

    // One change handler per property, for the registration.
    using HasFlexItemProperties<ScrubText>::MakeChangeHandler;
    std::function<void()> MakeChangeHandler(ScrubTextProperties::InlineEditDecimalPlaces);
    std::function<void()> MakeChangeHandler(ScrubTextProperties::EnableScrub);
    std::function<void()> MakeChangeHandler(ScrubTextProperties::DisplayLeadingPlus);
    std::function<void()> MakeChangeHandler(ScrubTextProperties::BackgroundColor);
    std::function<void()> MakeChangeHandler(ScrubTextProperties::BorderColor);
    std::function<void()> MakeChangeHandler(ScrubTextProperties::Scale);
    std::function<void()> MakeChangeHandler(ScrubTextProperties::Controller);
    std::function<void()> MakeChangeHandler(ScrubTextProperties::ShowUnits);
    std::function<void()> MakeChangeHandler(ScrubTextProperties::ReadoutDecimalPlaces);
    std::function<void()> MakeChangeHandler(ScrubTextProperties::Font);
    std::function<void()> MakeChangeHandler(ScrubTextProperties::TextColor);
    std::function<void()> MakeChangeHandler(ScrubTextProperties::Sensitivity);

private:
    void BindController();
    [[nodiscard]] std::optional<std::string> StartText();
    void Commit(std::string& text);
    /// The position moved by delta, held to 0..1, and the value there set.
    void MovePosition(float delta);
    template <class T>
    [[nodiscard]] T Read(const char* key, T fallback) {
        return ReadProperty(GetPropertyHolder(), key, std::move(fallback));
    }

    float position = 0;
    PointF dragAnchor{};
    bool dragging = false;
    std::shared_ptr<::Controller::GrabbedParamHandle<float>> gesture;
    ScopedConnection controllerConnection;
    std::string editStartText;
    std::unordered_set<int32_t> pressedKeys;
    /// The text's face, held so that the process's weak face cache keeps it between paints.
    std::shared_ptr<const Raster2D::Typeface> textFace;
};

}  // namespace Plexa
