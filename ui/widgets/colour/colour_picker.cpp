/*
 * Keeps one colour in four float channels and makes the controls follow it. A dragged marker, a
 * committed text or a chosen swatch ends up as changes to the channels; each change recomputes hsv
 * from the rounded bytes and places the markers of both gradients, whose signals in turn refresh
 * the other controls. The last argument of a marker signal separates a move that may write to the
 * channels from one that only follows them, which keeps this loop from feeding row-rounded HSV
 * back into the colour.
 */
#include "ui/widgets/colour/colour_picker.h"

#include <cmath>
#include <utility>

#include "properties/classic_value_types.h"
#include "ui/widgets/basic/box.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/multi_text.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/basic/text_template.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/buttons/radio_button.h"
#include "ui/widgets/colour/button_group.h"
#include "ui/widgets/colour/colour_gradients.h"
#include "ui/widgets/colour/colour_model.h"
#include "ui/widgets/colour/rgba_slider.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/combo/combo_box_popup.h"

namespace UI {

namespace {

// The index is at once the axis id, the button's id in the group and the component's place in hsv,
// so the order must stay hue, saturation, value.
constexpr const char* kAxisNames[] = {"Hue", "Saturation", "Value"};
constexpr Colour kNoteColour = 0xFF666666u;  // MakePixel(102, 102, 102)
constexpr int32_t kNoteShownAbove = 325;     // the HSV note needs a picker taller than this

uint32_t Channel(Colour c, int shift) { return (c >> shift) & 0xFFu; }

/// The byte a channel parameter holds: rounded half away from zero, its low 8 bits.
uint32_t ChannelByte(float value) { return uint32_t(int64_t(std::round(double(value)))) & 0xFFu; }

// Edges are inclusive: a window at x 5 that is 290 wide has its right edge at 294, so Right() + 5
// starts at 299 and leaves four empty pixels.
int32_t Bottom(const Window& w) { return w.GetRect().bottom; }
int32_t Right(const Window& w) { return w.GetRect().right; }

ComboBox* MakeList(Frame* frame, Window* parent, const char* name, const char* label) {
    auto* list = new ComboBox(frame, parent, name, String(label), nullptr, std::nullopt,
                              ComboBox::PopupCreation::ByCreator);
    if (list->GetPopupHost() != nullptr) list->SetPopup(new ComboBoxPopup(list->GetPopupHost(), list));
    return list;
}

}  // namespace

// The gradients are made first because a channel change reaches them through PlaceGradients. The
// axis and the mode are selected before their signals are connected, so the initial choices run no
// handler; the calls at the end bring the controls in line with the starting colour instead.
ColorPicker::ColorPicker(Frame* frame, std::vector<Colour> swatchColours)
    : Window(frame, nullptr, String("ColorPicker")), swatches(std::move(swatchColours)) {
    strip = new ColorPickerGradient1D(frame, this, "ColorPicker Gradient 1D");
    field = new ColorPickerGradient2D(frame, this, "ColorPicker Gradient 2D");

    // OnChannelChanged reads all four parameters through GetColor, so none may change until this
    // loop has filled channelParams. Alpha starts at 255 and the rest at 0, which makes the first
    // colour 0xFF000000.
    for (int i = 0; i < 4; ++i) {
        auto param = std::make_shared<Controller::FloatParamMemory>(
            i == 3 ? 255.0f : 0.0f, Controller::value_range<float>{0.0f, 255.0f}, String(""));
        param->GetChangedSignal().Connect(*this, [this](const float&) { OnChannelChanged(); });
        channelGroups.push_back(new RGBASliderGroup(
            frame, this, SubstituteArgs(String("RGBASliderGroup %1"), {String::FromInt(i)}), i, param.get()));
        channelParams.push_back(std::move(param));
    }

    for (int j = 0; j < kCheckerCells; ++j) {
        const bool light = (j + j / 10) % 2 != 0;  // alternates along rows and down columns
        checkerCells.push_back(
            new Box(frame, this, SubstituteArgs(String("Checker %1"), {String::FromInt(j)}),
                    Box::Style::Filled, light ? RGBASlider::kCheckerLight : RGBASlider::kCheckerDark));
    }
    swatchBox = new Box(frame, this, "ColorPicker Box", Box::Style::Filled);

    colourEdit = new Edit(frame, this, "Color Edit", String(""));
    alphaEdit = new Edit(frame, this, "Alpha Edit", String(""));
    // Both edits share one handler, which reads the two texts together: a new alpha is applied to
    // whatever the colour edit holds.
    for (Edit* edit : {colourEdit, alphaEdit}) edit->textEditedSignal.Connect(*this, [this] { OnEditCommitted(); });
    alphaLabel = new Text(frame, this, "Alpha Label", String("Alpha:"));

    acceptButton = new SimplePushButton(frame, this, "Accept Button", String("Accept"));
    acceptButton->SetGeometry(325, 250, 70, 20);
    acceptButton->clickedSignal.Connect(*this, [this] { accepted.Emit(); });
    cancelButton = new SimplePushButton(frame, this, "Reject Button", String("Cancel"));
    cancelButton->SetGeometry(325, 275, 70, 20);
    cancelButton->clickedSignal.Connect(*this, [this] { rejected.Emit(); });

    axisGroup = new ButtonGroup(this, String("HSV ButtonGroup"));
    for (const char* axisName : kAxisNames) {
        auto* button = new RadioButton(frame, this, SubstituteArgs(String("%1 Button"), {String(axisName)}), String(""));
        button->SetFixedHeight(14);
        axisGroup->AddButton(button);
        axisButtons.push_back(button);
    }
    axisGroup->SetSelectedId(axis);
    axisGroup->selectionChanged.Connect(*this, [this](unsigned id) { SetAxis(id); });

    hsvNote = new MultiText(frame, this, "Inaccurate HSV Text", String("HSV values may be inaccurate."),
                            checked_value<uint32_t>::Invalid(0), false, Justification::Left, kNoteColour);
    hsvNote->SetToolTip(String("Not all RGB colors are representable in HSV color space. The RGB edit and color "
                               "swatch are the only elements of this color picker that are guaranteed to be "
                               "correct."));
    hsvNote->SetGeometry(325, 150, 70, 40);

    swatchList = MakeList(frame, this, "Swatches ComboBox", "Swatches");
    std::vector<String> swatchTexts;
    for (const Colour c : swatches) swatchTexts.push_back(ColorToString(c, false));
    swatchList->SetItems(swatchTexts);
    swatchList->SetItemColors(swatches);
    swatchList->labelOffset = {60, -20};
    swatchList->Resized();
    swatchList->itemSelectedSignal.Connect(*this, [this](unsigned) { OnSwatchSelected(); });

    modeList = MakeList(frame, this, "Control Mode ComboBox", "");
    modeList->SetItems({String("Gradient"), String("Sliders")});
    modeList->SetSelection(0u);
    modeList->itemSelectedSignal.Connect(*this, [this](unsigned) { ApplyControlMode(); });

    // Each gradient updates the other before the picker hears of the move.
    strip->markerMoved.Connect(*this, [this](double value, bool) {
        field->fixedComponent = value;
        field->Invalidate();
    });
    field->markerMoved.Connect(*this, [this](double x, double y, bool) {
        strip->otherComponent1 = x;
        strip->otherComponent2 = y;
        strip->Invalidate();
    });
    // OnStripMoved may change the channels, which moves the strip again inside this signal. A drag
    // to 96/289 can settle on 95/289: the inner signal then gives the field 95/289, and an outer
    // call that updated the field only afterwards would put the stale 96/289 back.
    strip->markerMoved.Connect(*this, [this](double value, bool notify) { OnStripMoved(value, notify); });
    field->markerMoved.Connect(*this, [this](double x, double y, bool notify) { OnFieldMoved(x, y, notify); });

    ApplyControlMode();
    // The axis buttons fit their labels now, so the first layout stacks them at their final heights.
    RefreshControls(false);
}

ColorPicker::~ColorPicker() = default;

int ColorPicker::FirstComponent() const noexcept { return FieldComponentsForAxis(int(axis)).x; }
int ColorPicker::SecondComponent() const noexcept { return FieldComponentsForAxis(int(axis)).y; }

Colour ColorPicker::GetColor() const {
    const auto byte = [this](int i) { return ChannelByte(channelParams[std::size_t(i)]->GetValue()); };
    return byte(3) << 24 | byte(0) << 16 | byte(1) << 8 | byte(2);
}

void ColorPicker::SetColor(Colour colour) { ApplyColor(colour, false); }

// Channels change one at a time, in the order red, green, blue, alpha, and each change is reported
// before the next: going from red to green passes through black.
void ColorPicker::SetChannels(Colour colour) {
    for (int i = 0; i < 4; ++i)
        channelParams[std::size_t(i)]->ChangeValue(float(Channel(colour, i == 3 ? 24 : 16 - 8 * i)));
}

// The comparison uses the rounded bytes, so fractional channels that already read as this colour
// are left alone. The markers take hsv as it stands after SetChannels, whose handlers recompute it
// and may round it to marker rows.
void ColorPicker::ApplyColor(Colour colour, bool notify) {
    if (colour == GetColor()) return;
    hsv = RGBToHSV(Channel(colour, 16), Channel(colour, 8), Channel(colour, 0));
    SetChannels(colour);  // each change runs OnChannelChanged
    strip->SetMarkerValue(hsv[axis]);
    field->SetMarkerValues(hsv[std::size_t(FirstComponent())], hsv[std::size_t(SecondComponent())]);
    EmitColour(notify);
}

void ColorPicker::EmitColour(bool edited) {
    colorUpdated.Emit(GetColor());
    if (edited) colorEdited.Emit(GetColor());
}

// With applyHsv the channels first take the colour of hsv; without it they stay as they are and
// only the display follows.
void ColorPicker::RefreshControls(bool applyHsv) {
    if (applyHsv) {
        // Computed once before the loop: a ChangeValue can run OnChannelChanged, which overwrites
        // hsv from a colour that is only partly updated.
        const RGBValues rgb = HSVToRGB(hsv[0], hsv[1], hsv[2]);
        for (int i = 0; i < 3; ++i) channelParams[std::size_t(i)]->ChangeValue(float(rgb[std::size_t(i)]));
    }
    const Colour c = GetColor();
    for (RGBASliderGroup* group : channelGroups) {
        group->GetRGBASlider().displayColour = c;
        group->GetRGBASlider().Invalidate();
    }
    swatchBox->SetColor(c);
    swatchBox->SetAlpha(uint8_t(c >> 24));
    // Alpha is forced to FF so that the text has no alpha part: 0x40FF8000 shows as FF8000 here
    // and as 40 in the alpha edit.
    colourEdit->SetText(ColorToString(c | 0xFF000000u, false));
    alphaEdit->SetText(String::FromUInt(c >> 24, 16, 2u));
    for (std::size_t k = 0; k < axisButtons.size(); ++k) {
        const double amount = hsv[k] * (k == 0 ? 360.0 : 100.0);
        const String unit = k == 0 ? String("\xC2\xB0") : String("%");
        axisButtons[k]->GetLabel().SetText(
            SubstituteArgs(String("%1: %2%3"), {String(kAxisNames[k]), String::FromDouble(amount, 0), unit}));
        axisButtons[k]->UpdateLabelLayout();
    }
    const std::optional<unsigned> selected = swatchList->GetSelection();
    if (selected && *selected < swatches.size() && c != swatches[*selected]) swatchList->SetSelection(std::nullopt);
}

// Markers sit on whole rows and columns, so a gradient without area is skipped. A placed marker
// reports the value of its row or column, which then replaces the exact one in hsv.
void ColorPicker::PlaceGradients() {
    if (strip->Width() > 0 && strip->Height() > 0) strip->SetMarkerValue(hsv[axis]);
    if (field->Width() > 0 && field->Height() > 0)
        field->SetMarkerValues(hsv[std::size_t(FirstComponent())], hsv[std::size_t(SecondComponent())]);
}

// The new axis is stored before any marker moves, because OnStripMoved and OnFieldMoved use it to
// pick the hsv component they write. An id above 2 would index past the three values of hsv.
void ColorPicker::SetAxis(unsigned id) {
    if (id == axis || id > 2) return;
    axis = id;
    strip->axis = int(id);
    strip->Invalidate();
    strip->SetMarkerValue(hsv[axis]);
    field->fixedComponent = hsv[axis];
    field->axis = int(id);
    field->Invalidate();
    field->SetMarkerValues(hsv[std::size_t(FirstComponent())], hsv[std::size_t(SecondComponent())]);
}

// Does not refresh the controls itself: PlaceGradients moves the markers, and their signals reach
// RefreshControls(false) through OnStripMoved and OnFieldMoved.
void ColorPicker::OnChannelChanged() {
    const Colour c = GetColor();
    hsv = RGBToHSV(Channel(c, 16), Channel(c, 8), Channel(c, 0));
    PlaceGradients();
    EmitColour(true);  // a channel change always counts as the user's, whoever made it
}

// The notify flag also serves as applyHsv: a drag writes its HSV into the channels, while a marker
// that merely follows a channel updates the display alone.
void ColorPicker::OnStripMoved(double value, bool notify) {
    hsv[axis] = value;
    RefreshControls(notify);
    EmitColour(notify);
}

void ColorPicker::OnFieldMoved(double x, double y, bool notify) {
    auto& first = hsv[std::size_t(FirstComponent())];
    auto& second = hsv[std::size_t(SecondComponent())];
    // A field marker put back where hsv already has it stops here, so no refresh or signal
    // follows.
    if (first == x && second == y) return;
    first = x;
    second = y;
    RefreshControls(notify);
    EmitColour(notify);
}

void ColorPicker::OnEditCommitted() {
    const String& text = colourEdit->GetText();
    const checked_value<Colour> parsed = ColorFromString(text);
    if (!parsed.IsValid()) {
        // Both edits show the current colour again. Without re-applying HSV: the markers' HSV is rounded to
        // their rows, and pushing it back into the channels would change the colour the user kept.
        RefreshControls(false);
        return;
    }
    Colour colour = parsed.Value();
    // Only the nine-character form carries its own alpha; "#RRGGBB.AA" (ten bytes) takes the alpha edit's.
    if (text.Utf8().size() != 9) {
        // Text that is not hexadecimal leaves the parsed alpha, which is FF for six digits. Of a
        // longer number only the low byte counts: 1FF gives FF.
        if (const std::optional<uint32_t> a = alphaEdit->GetText().ToUInt(16))
            colour = (colour & 0x00FFFFFFu) | (*a & 0xFFu) << 24;
    }
    ApplyColor(colour, true);
}

void ColorPicker::OnSwatchSelected() {
    const std::optional<unsigned> selected = swatchList->GetSelection();
    if (selected && *selected < swatches.size()) ApplyColor(swatches[*selected], true);
}

void ColorPicker::ApplyControlMode() {
    const std::optional<unsigned> mode = modeList->GetSelection();
    const bool gradient = !mode || *mode == 0;
    if (gradient) field->Show();
    else field->Hide();
    for (RGBASliderGroup* group : channelGroups) {
        group->SetReadoutVisible(!gradient);
        if (gradient) group->Hide();
        else group->Show();
    }
}

// Later rectangles are derived from earlier ones, so the order of the steps matters. At 400 x 300
// the field ends at x 294, the strip spans 299 to 313 and the swatch box starts at 318.
void ColorPicker::Resized() {
    const int32_t W = Width(), H = Height();
    field->SetGeometry(5, 5, W - 110, H - 10);
    strip->SetGeometry(Right(*field) + 5, 5, 15, field->Height());
    channelGroups[0]->SetGeometry(30, 72, W - 180, 25);
    for (std::size_t i = 1; i < channelGroups.size(); ++i) {
        const Window& previous = *channelGroups[i - 1];
        channelGroups[i]->SetGeometry(previous.GetRect().left, Bottom(previous) + 16, previous.Width(),
                                      previous.Height());
    }
    swatchBox->SetGeometry(Right(*strip) + 5, 5, 60, 60);
    const Rect& box = swatchBox->GetRect();
    for (int j = 0; j < kCheckerCells; ++j)
        checkerCells[std::size_t(j)]->SetGeometry(box.left + (j % 10) * 6, box.top + (j / 10) * 6, 6, 6);
    colourEdit->SetGeometry(box.left + 5, box.bottom + 11, 60, 18);
    const Rect& edit = colourEdit->GetRect();
    alphaEdit->SetGeometry(edit.right - 20, edit.bottom + 2, 20, 18);
    alphaLabel->SetPosition(edit.left + 2, alphaEdit->GetRect().top + 2);
    int32_t y = Bottom(*alphaEdit) + 6;
    for (RadioButton* button : axisButtons) {
        button->SetPosition(edit.left, y);
        y = button->GetRect().top + button->Height() + 2;
    }
    const Window& lastButton = *axisButtons.back();
    hsvNote->SetPosition(edit.left, Bottom(lastButton) + 5);
    if (H > kNoteShownAbove) hsvNote->Show();
    else hsvNote->Hide();
    // Visibility is read after the Show or Hide above, so the list moves up into the note's place
    // when the picker is too low for it.
    swatchList->SetGeometry(edit.left, (hsvNote->IsVisible() ? Bottom(*hsvNote) : Bottom(lastButton)) + 25, 68, 20);
    modeList->SetGeometry(edit.left, Bottom(*swatchList) + 6, swatchList->Width(), swatchList->Height());
    acceptButton->SetPosition(edit.left, H - 50);
    cancelButton->SetPosition(edit.left, Bottom(*acceptButton) + 3);
    // Comes last because a marker's row depends on the gradient's new size.
    PlaceGradients();
}

}  // namespace UI
