#pragma once

// The default look of the slider group: a label (split at its first line break into a second label), a
// unit label and a slider that fills the group, placed around it for horizontal and vertical groups, black
// labels after a palette change, and the "-Inf" readout for a controller whose minimum stands for minus
// infinity. Values set through SetValue go through the same parsing as typed text. The widget factory's
// slider-group slot makes these. UI thread only.

#include <cstdint>
#include <memory>

#include "ui/widgets/numeric/slider_group.h"

namespace UI {

class SimpleSliderGroup : public SliderGroup {
public:
    SimpleSliderGroup(Frame* frame, Window* parent, String name, String labelText, int32_t orientation,
                      Controller::FloatParam* controller = nullptr);
    ~SimpleSliderGroup() override;

    [[nodiscard]] String GetLabel() const override;
    /// Formatted with "%1" and handed to SetValueFromText.
    void SetValue(float value) override;
    void SetReadoutVisible(bool show) override { SliderGroup::SetReadoutVisible(show); }
    void UpdateReadout() override;
    [[nodiscard]] Controller::value_range<float> GetRange() const override;
    [[nodiscard]] Text* GetSecondLabel() const noexcept { return secondLabel.get(); }
    [[nodiscard]] Text* GetUnitLabel() const noexcept { return unitLabel.get(); }

    [[nodiscard]] String GetAccessibleName() const override { return GetLabel(); }
    void Resized() override;
    void ColorChanged() override;
    void PaletteChanged() override;
    bool MouseWheel(const Point& p, int delta, unsigned modifiers) override;

    Signal<> spareSignal;  ///< never emitted
    Signal<> labelClicked;

    // Nothing in the system sets these.
    Controller::value_range<float> displayRange{1.0f, 0.0f};
    String readoutOverrideText;
    bool labelsFollowColor = false;
    bool wheelOff = false;

protected:
    void OnControllerChanged() override;

private:
    void SplitLabel();
    [[nodiscard]] std::unique_ptr<Text> MakeLabel(const char* suffix);
};

/// The widget factory's slider-group creator (slot 10).
[[nodiscard]] SliderGroupBase* CreateSimpleSliderGroup(Frame* frame, Window* parent, const String& name,
                                                       const String& label, int32_t orientation,
                                                       Controller::FloatParam* controller);

}  // namespace UI
