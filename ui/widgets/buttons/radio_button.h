#pragma once

// One choice of an enumerated parameter: checked while the bound controller's value equals its number; a
// click sets the controller to that number and posts an undo text. Buttons on one controller with
// different numbers form a group without a group object. Draws its two images (with optional overlays and
// hover colours) or, without them, squares in palette colours; a Text label sits beside it as a sibling.
// UI thread only.

#include <cstdint>
#include <memory>

#include "properties/checked_value.h"
#include "ui/native/draw/image.h"
#include "ui/widgets/basic/param_view.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/buttons/button.h"

namespace UI {

class RadioButton : public Button, public ParamView<unsigned int> {
public:
    static constexpr int32_t kLabelGap = 4;

    RadioButton(Frame* frame, Window* parent, String name, String text);
    ~RadioButton() override;

    [[nodiscard]] bool IsChecked() const override { return checked; }
    [[nodiscard]] unsigned GetButtonNumber() const noexcept { return buttonNumber; }
    [[nodiscard]] bool HasController() const noexcept { return hasController; }
    [[nodiscard]] Text& GetLabel() const noexcept { return *label; }

    /// Checks or unchecks the button without touching its controller or emitting anything (a button group
    /// deselecting its other buttons).
    void SetChecked(bool check);
    virtual void EmitUndoText();
    virtual void UpdateLabelLayout();

    void Draw(DrawContext& dc) override;
    [[nodiscard]] String GetClassName() const override { return String("RadioButton"); }
    void OnShow() override { label->Show(); }
    void OnHide() override { label->Hide(); }
    void EnabledChanged(bool enabled) override;
    void Resized() override;
    void AlphaChanged() override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    void OnMouseEnter(const Point&, unsigned) override;
    void OnMouseLeave(const Point&, unsigned) override;

    [[nodiscard]] Native::AccessibleKind GetAccessibleKind() const override { return Native::AccessibleKind::RadioButton; }
    [[nodiscard]] String GetAccessibleLabel() const override { return label->GetText(); }

    Signal<> selectedSignal;
    Signal<> stateChangedSignal;

protected:
    void OnControllerChanged() override;

private:
    void UpdateState();
    void Clicked();
    void AltClicked();
    void PlaceLabel();
    void ImageChanged(const char* property, std::shared_ptr<Image>& field);

    std::unique_ptr<Text> label;
    unsigned buttonNumber = 0;
    bool hasController = false;
    bool checked = false;
    std::shared_ptr<Image> onImage, offImage;
    bool hovered = false;
    checked_value<uint32_t> overlayChecked = checked_value<uint32_t>::Invalid(0);
    checked_value<uint32_t> overlayUnchecked = checked_value<uint32_t>::Invalid(0);
    checked_value<uint32_t> onHoverColor = checked_value<uint32_t>::Invalid(0);
    checked_value<uint32_t> offHoverColor = checked_value<uint32_t>::Invalid(0);
    bool applyOverlaysToLabel = false;
    Point bitsOffset{0, 0};
    bool autoSetLabelGeometry = true;
    bool autoSize = true;
    ScopedConnection valueConnection;
};

}  // namespace UI
