#pragma once

// A square box bound to a bool controller with a label beside or above it (a sibling window). A
// click on the box or the label toggles the controller, Alt with a click resets it to its default; the box
// sizes itself around its label (each line of the text kept whole), or with a fixed size wraps the label inside
// its width; it posts an undo text and can join a pulse timer's shared highlight.
// SimpleCheckBox is the default look, dimmed as a group when disabled and without keys. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "ui/widgets/basic/multi_text.h"
#include "ui/widgets/basic/param_view.h"
#include "ui/widgets/basic/pulse_overlay_timer.h"
#include "ui/widgets/buttons/button.h"

namespace UI {

struct CheckBoxOptions {
    bool noResetOnAltClick = false;
    int32_t labelPosition = 0;  ///< 0 right of the box, anything else above it
};

class CheckBox : public Button, public ParamView<bool>, public PulseOverlayTimerClient {
public:
    using Options = CheckBoxOptions;
    static constexpr uint8_t kDisabledSquareAlpha = 68;

    CheckBox(Frame* frame, Window* parent, String name, String labelText,
             Controller::BoolParam* controller = nullptr, Options options = Options());
    ~CheckBox() override;

    [[nodiscard]] bool IsChecked() const override;
    /// Sets the controller when the value differs, then CheckedChangedSignal.
    void SetChecked(bool checked) override;
    void Toggle();
    /// The controller's default; a change counts as the user's.
    void ResetToDefault();
    /// Stored only; the next value change joins the timer when the box should pulse.
    void SetPulseTimer(PulseOverlayTimer* timer);
    [[nodiscard]] MultiText& GetLabel() const noexcept { return *label; }

    virtual void OnLabelChanged();
    virtual void UserToggled();
    virtual void PulseStateChanged() {}
    virtual void FitToLabel();

    void Draw(DrawContext& dc) override;
    [[nodiscard]] Rect GetFocusRect() override;
    [[nodiscard]] String GetClassName() const override { return String("CheckBox"); }
    void OnShow() override;
    void OnHide() override;
    void EnabledChanged(bool enabled) override;
    void Resized() override;
    void ColorChanged() override { UpdateLabelColor(); }
    void AlphaChanged() override;
    void ScaleChanged() override { FitToLabel(); }
    void PulseOverlayUpdate(int32_t state, uint8_t level) override;

    [[nodiscard]] Native::AccessibleKind GetAccessibleKind() const override { return Native::AccessibleKind::CheckBox; }
    [[nodiscard]] String GetAccessibleText() const override { return label->GetText(); }

    Signal<> userToggledSignal;
    Signal<> checkedChangedSignal;

    // Owners set these directly.
    /// The owner sizes the box; the label wraps inside its width and is centred on it.
    bool fixedSize = false;
    bool labelColorFollows = true;
    std::optional<Colour> checkedLabelColor;
    int32_t labelXOffset = 0, labelYOffset = 0;
    int32_t labelGapRight = 4, labelGapAbove = 4;

    [[nodiscard]] bool IsPulsing() const noexcept { return pulsing; }
    [[nodiscard]] std::optional<Colour> GetCurrentPulseColor() const noexcept { return pulseColor; }

protected:
    void OnControllerValueChanged(bool value) override;
    void UpdateLabelColor();
    void UpdatePulse();
    [[nodiscard]] bool LabelAbove() const noexcept { return labelPosition != 0; }

private:
    void LabelClicked();
    void BreakLabel();

    int32_t labelPosition;
    std::unique_ptr<MultiText> label;
    int32_t labelBrokenForWidth = -1;  ///< the box width a fixed-size label was last broken for
    std::optional<Colour> pulseColor;
    PulseOverlayTimer* pulseTimer = nullptr;
    ScopedConnection pulseTimerGone;
    bool pulsing = false;
    bool pulsePhaseOn = false;
};

class SimpleCheckBox : public CheckBox {
public:
    static constexpr uint8_t kDisabledGroupAlpha = 110;

    SimpleCheckBox(Frame* frame, Window* parent, String name, String labelText);

    void Draw(DrawContext& dc) override;
    [[nodiscard]] Rect GetFocusRect() override { return {0, -1, 0, -1}; }
    /// Dimmed through the group alpha alone (the own alpha stays), so a disabled box shows at 110.
    [[nodiscard]] uint8_t GetDisabledAlpha() const override { return 255; }
    void EnabledChanged(bool enabled) override;
    bool KeyDown(unsigned, unsigned, bool) override { return false; }
    bool KeyUp(unsigned, unsigned) override { return false; }
};

}  // namespace UI
