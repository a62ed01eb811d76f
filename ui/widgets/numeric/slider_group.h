#pragma once

// The classic numeric control: a slider (track, handle, readout) with a label, an optional second label and
// a unit label, bound to a float controller. Handle positions become values through a scale type (or two
// mapping functions), the handle and readout follow the controller, drags and held keys are edit gestures,
// each finished edit is named in an undo text ("%1: %2%3" from "UndoPrefix", the readout and "UndoUnits"),
// and the readout takes typed text back. SliderGroupBase is what the accessibility layer recognises;
// SliderGroup is abstract too: a subclass creates the slider and labels and calls ConnectSlider.
//
// The readout enum controller is held by its key path and re-resolved when the parameter it named is
// destroyed (an element rebuild replaces its parameters), so the group never keeps a dangling one.
// UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "controller/param_kinds.h"
#include "controller/value_range.h"
#include "properties/checked_value.h"
#include "ui/core/geometry/orientation.h"
#include "ui/core/window/can_focus.h"
#include "ui/core/window/window.h"
#include "ui/native/a11y/accessible_widget.h"
#include "ui/widgets/basic/param_view.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/numeric/slider.h"
#include "ui/widgets/numeric/value_scale.h"

namespace UI {

using SliderOrientation = Orientation;

/// Registers "Orientation" and "Scale Type" with the serializer, each unless a type of that name is there;
/// item names are parsed in any letter case. "Font" is the canvas's own (a canvas font id).
void RegisterSliderGroupTypes(Util::PropertySerializer& serializer);

class SliderGroupBase : public Window, public ParamView<float>, public Tamsel::CanFocus, public Native::AccessibleWidget {
public:
    SliderGroupBase(Frame* frame, Window* parent, String name, Controller::FloatParam* controller);

    [[nodiscard]] String GetClassName() const override { return String("SliderGroupBase"); }
    [[nodiscard]] virtual String GetLabel() const = 0;
    [[nodiscard]] virtual Slider* GetSlider() const = 0;
    /// Sets the bound controller (the accessibility layer's typed value).
    virtual void SetValue(float value) { GetController()->SetValue(value); }

    Signal<> accessibilitySignal;  ///< for the accessibility layer; never emitted here

    // ---- accessibility: the label, the bound controller's value and range -------------------------------
    [[nodiscard]] Native::AccessibleKind GetAccessibleKind() const override { return Native::AccessibleKind::SliderGroup; }
    [[nodiscard]] String GetAccessibleLabel() const override { return GetLabel(); }
    [[nodiscard]] double GetValue() const override;
    [[nodiscard]] double GetMinimum() const override;
    [[nodiscard]] double GetMaximum() const override;
    void SetValueByUser(float value) override { SetValue(value); }
    Connection ConnectAccessibleChange(const Trackable& tracker, std::function<void()> changed) override {
        return accessibilitySignal.Connect(tracker, std::move(changed));
    }
};

class SliderGroup : public SliderGroupBase {
public:
    static constexpr const char* kClipboardFormatName = "Velnora_Audio_SliderValue";
    enum MenuCommand : int { kCopy = 0, kPaste = 1, kEdit = 2 };

    /// Live design selects it as a whole, never one of its inner windows.
    [[nodiscard]] bool IsDesignable() const override { return true; }

    SliderGroup(Frame* frame, Window* parent, String name, int32_t orientation,
                Controller::FloatParam* controller = nullptr);
    ~SliderGroup() override;

    void SetFixedMinimum(std::optional<float> value, String text);
    void SetFixedMaximum(std::optional<float> value, String text);
    void SetUnitLabelText(const String& text);
    [[nodiscard]] SliderScaleType GetScaleType() const;
    [[nodiscard]] float GetRatioPercent() const;

    // ---- operations, in the order the group adds them ---------------------------------------------------
    [[nodiscard]] Slider* GetSlider() const override { return slider; }
    [[nodiscard]] virtual Text* GetLabelWindow() const { return label.get(); }
    [[nodiscard]] virtual float PositionToValue(int32_t position) const;
    [[nodiscard]] virtual int32_t ValueToPosition(float value) const;
    virtual void SetReadoutVisible(bool show);
    virtual void RememberPreviousValue() { previousValue = GetController()->GetValue(); }
    virtual void SliderPositionChanged(unsigned position);
    virtual void FineStep(unsigned startPosition, int count);
    virtual void SliderMovedByPointer(unsigned) {}
    virtual void SliderReleased();
    virtual void SetValueFromText(const String& text);
    virtual void RunMenuCommand(int id);
    virtual void SyncLabelVisibility();
    virtual void EmitUndoText();
    virtual void SyncSliderToValue();
    virtual void UpdateReadout();
    virtual void UpdateMarker();
    virtual void ScaleTypeChanged() {}
    virtual void ResetToDefault();
    virtual void BeginGesture();
    virtual void EndGesture() { ReleaseGrab(); }
    /// An invalid magnitude steps to the end of the range.
    virtual void StepByKey(bool up, checked_value<unsigned> magnitude);
    virtual void EndKeyGesture();
    virtual void FocusSlider();
    [[nodiscard]] virtual Controller::value_range<float> GetRange() const { return GetController()->GetRange(); }
    virtual void ConnectSlider();
    /// Sets the controller when the value differs (or either is NaN), then UserValueChanged.
    virtual void ChangeValue(float value);
    virtual void UpdateLabelColor();

    // ---- clipboard ----------------------------------------------------------------------------------------
    /// What a paste would give: the private format first, else the whole clipboard text as a number.
    [[nodiscard]] std::optional<float> ClipboardValue() const;

    // ---- window hooks -------------------------------------------------------------------------------------
    [[nodiscard]] String GetClassName() const override { return String("SliderGroup"); }
    [[nodiscard]] Window* GetFocusDelegate() override { return slider; }
    void OnShow() override;
    void OnHide() override;
    void EnabledChanged(bool enabled) override;
    void Resized() override;
    void ColorChanged() override;
    void AlphaChanged() override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool RightMouseDown(const Point& p, unsigned modifiers) override;
    bool MouseWheel(const Point& p, int delta, unsigned modifiers) override;

    // ---- signals ------------------------------------------------------------------------------------------
    Signal<> userValueChanged;
    Signal<> sliderFocusGained;
    Signal<> sliderFocusLost;
    Signal<> inlineEditRequested;
    Signal<> sliderTouched;
    Signal<SliderGroup*> defaultRestored;

    // ---- options only code sets -----------------------------------------------------------------------------
    bool reversed = false;
    int32_t maxAutoDecimals = 2;
    std::optional<int32_t> maxTotalDigits;
    std::optional<int32_t> maxIntegerDigits;
    bool showPlusSign = false;
    bool copyPasteItems = true;
    bool editItem = true;
    std::optional<float> defaultMarkerValue;
    std::optional<float> keyStepBase;
    std::optional<float> keyStepExponentOffset;
    bool wheelMovesPositions = false;
    bool snapTypedValues = false;
    std::optional<double> valueQuantum;
    std::function<float(float)> positionToValueMapping;
    std::function<float(float)> valueToPositionMapping;
    int32_t readoutDecimals = 1;  ///< owners may write it and call UpdateReadout

    [[nodiscard]] float GetPreviousValue() const noexcept { return previousValue; }
    [[nodiscard]] Controller::EnumParam* GetReadoutEnumController();
    [[nodiscard]] uint32_t GetClipboardFormat() const noexcept { return clipboardFormat; }

protected:
    void OnControllerValueChanged(float value) override;
    /// Limited to the range and snapped (integer, then quantum).
    [[nodiscard]] float Quantise(float value) const;
    [[nodiscard]] float MappedPositionToValue(int32_t position) const;
    [[nodiscard]] int32_t MappedValueToPosition(float value) const;
    [[nodiscard]] std::optional<float> FixedEndPositionValue(int32_t position) const;
    [[nodiscard]] std::optional<int32_t> FixedEndValuePosition(float value) const;
    /// A locked slider dimension becomes the group's, locked; an unlocked one unlocks the group's.
    void CopyLockedDimensions();
    [[nodiscard]] int32_t TrackLength() const { return slider != nullptr ? slider->GetTrackLength() : 0; }

    std::unique_ptr<Text> label;
    std::unique_ptr<Text> secondLabel;
    std::unique_ptr<Text> unitLabel;
    Slider* slider = nullptr;  ///< a child window; the window tree owns it
    int32_t labelOffsetX = 0, labelOffsetY = 0, unitLabelOffsetX = 0, unitLabelOffsetY = 0;
    std::optional<float> fixedMinimum, fixedMaximum;
    String fixedMinimumText, fixedMaximumText;
    bool autoAdjustDecimals = false;
    bool snapToInteger = false;
    Colour labelColor = 0xFFFFFFFFu;

private:
    void RegisterProperties(int32_t orientation);
    void ApplyLabelFont(Text* text, uint32_t font);
    void ResolveReadoutEnumController();
    void ApplyOrientation();

    ScopedConnection positionConnection;
    uint32_t clipboardFormat = 0;
    float previousValue = 0.0f;
    bool keyGestureRunning = false;
    std::optional<uint32_t> inlineEditDecimals;
    float readoutScaleAmount = 1.0f;
    Controller::EnumParam* readoutEnumController = nullptr;
    ScopedConnection enumControllerGone;
};

}  // namespace UI
