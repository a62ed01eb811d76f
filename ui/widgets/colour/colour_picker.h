#pragma once

// The design tools' colour chooser: a window that fills its frame in the "Choose Color" tool window. The user
// picks in HSV on the field and the strip, in RGBA on four channel sliders, by typing a hexadecimal colour
// and alpha, or from the caller's swatches; a swatch box over a checkerboard shows the result with its
// alpha. The colour lives in four float parameters (0 to 255); HSV follows them, so it is only as exact as
// the 8-bit colour (the picker says so). Every change is reported at once; "Accept" and "Cancel" end the
// choice. UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "controller/memory_params.h"
#include "ui/core/window/window.h"
#include "vnbase/util/signal.h"

namespace UI {

class Box;
class ButtonGroup;
class ColorPickerGradient1D;
class ColorPickerGradient2D;
class ComboBox;
class Edit;
class MultiText;
class RadioButton;
class RGBASliderGroup;
class SimplePushButton;
class Text;

class ColorPicker : public Window {
public:
    static constexpr int kCheckerCells = 100;
    static constexpr uint32_t kInitialColour = 0xFF000000u;

    /// Builds every child on the frame; the swatches become the swatch list's items, in order.
    ColorPicker(Frame* frame, std::vector<Colour> swatches = {});
    ~ColorPicker() override;

    /// 0xAARRGGBB from the four parameters, each rounded half away from zero.
    [[nodiscard]] virtual Colour GetColor() const;
    /// ApplyColor without counting as the user's; the channel changes it makes still emit colorEdited.
    virtual void SetColor(Colour colour);
    /// Nothing when the colour is the current one; else sets the channels and places the markers, then
    /// emits colorUpdated and, when notify, colorEdited.
    void ApplyColor(Colour colour, bool notify);
    /// The axis group's choice: 0 hue, 1 saturation, 2 value.
    void SetAxis(unsigned axis);

    void Resized() override;
    [[nodiscard]] String GetClassName() const override { return String("ColorPicker"); }

    // ---- signals ----------------------------------------------------------------------------------------
    Signal<> accepted;
    Signal<> rejected;
    /// The colour after every change, programmatic or not.
    Signal<unsigned> colorUpdated;
    /// The colour after a change that counts as the user's (every channel change does).
    Signal<unsigned> colorEdited;

    // ---- children, for layouts and tests; the window tree owns them ----------------------------------------
    [[nodiscard]] ColorPickerGradient1D& Strip() const noexcept { return *strip; }
    [[nodiscard]] ColorPickerGradient2D& Field() const noexcept { return *field; }
    [[nodiscard]] RGBASliderGroup& ChannelGroup(int channel) const noexcept { return *channelGroups[std::size_t(channel)]; }
    [[nodiscard]] Box& SwatchBox() const noexcept { return *swatchBox; }
    [[nodiscard]] Box& CheckerCell(int j) const noexcept { return *checkerCells[std::size_t(j)]; }
    [[nodiscard]] Edit& ColourEdit() const noexcept { return *colourEdit; }
    [[nodiscard]] Edit& AlphaEdit() const noexcept { return *alphaEdit; }
    [[nodiscard]] Text& AlphaLabel() const noexcept { return *alphaLabel; }
    [[nodiscard]] RadioButton& AxisButton(int k) const noexcept { return *axisButtons[std::size_t(k)]; }
    [[nodiscard]] MultiText& HSVNote() const noexcept { return *hsvNote; }
    [[nodiscard]] ComboBox& SwatchList() const noexcept { return *swatchList; }
    [[nodiscard]] ComboBox& ModeList() const noexcept { return *modeList; }
    [[nodiscard]] SimplePushButton& AcceptButton() const noexcept { return *acceptButton; }
    [[nodiscard]] SimplePushButton& CancelButton() const noexcept { return *cancelButton; }
    [[nodiscard]] unsigned GetAxis() const noexcept { return axis; }
    [[nodiscard]] const std::array<double, 3>& GetHSV() const noexcept { return hsv; }
    [[nodiscard]] Controller::FloatParamMemory& ChannelParam(int channel) const noexcept {
        return *channelParams[std::size_t(channel)];
    }

private:
    [[nodiscard]] int FirstComponent() const noexcept;
    [[nodiscard]] int SecondComponent() const noexcept;
    void SetChannels(Colour colour);
    void RefreshControls(bool applyHsv);
    void PlaceGradients();
    void OnChannelChanged();
    void OnStripMoved(double value, bool notify);
    void OnFieldMoved(double x, double y, bool notify);
    void OnEditCommitted();
    void OnSwatchSelected();
    void ApplyControlMode();
    void EmitColour(bool edited);

    ColorPickerGradient1D* strip = nullptr;
    ColorPickerGradient2D* field = nullptr;
    std::vector<RGBASliderGroup*> channelGroups;
    Box* swatchBox = nullptr;
    std::vector<Box*> checkerCells;
    Edit* colourEdit = nullptr;
    Edit* alphaEdit = nullptr;
    Text* alphaLabel = nullptr;
    ButtonGroup* axisGroup = nullptr;  ///< adopted: deleted with the picker
    std::vector<RadioButton*> axisButtons;
    MultiText* hsvNote = nullptr;
    ComboBox* swatchList = nullptr;
    ComboBox* modeList = nullptr;
    SimplePushButton* acceptButton = nullptr;
    SimplePushButton* cancelButton = nullptr;
    unsigned axis = 0;
    std::array<double, 3> hsv{0.0, 0.0, 0.0};
    std::vector<std::shared_ptr<Controller::FloatParamMemory>> channelParams;
    std::vector<Colour> swatches;
};

}  // namespace UI
