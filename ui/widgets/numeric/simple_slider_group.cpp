/*
 * Builds a slider with up to three text labels around it and keeps them in step with the group's
 * size, label text, colours and controller. The slider is a child of the group, while the labels
 * are created under the group's parent, so Resized places the slider at 0, 0 but offsets the
 * labels by the group's own position. A change to the label property runs SplitLabel, which ends
 * in Resized because label sizes may have changed. The members inherited from SliderGroup hold the
 * label, slider and offsets used here.
 */
#include "ui/widgets/numeric/simple_slider_group.h"

#include <utility>

#include "ui/core/window/canvas.h"

namespace UI {

namespace {
constexpr Colour kBlack = 0xFF000000u;
const char* const kLabelName = "Label";
}  // namespace

SimpleSliderGroup::SimpleSliderGroup(Frame* frame, Window* parent, String name, String labelText, int32_t orientation,
                                     Controller::FloatParam* controller)
    : SliderGroup(frame, parent, std::move(name), orientation, controller) {
    // Created before the label property's handler is connected, since SplitLabel writes to it
    // without a null check.
    label = MakeLabel(" Label");
    (void)AddProperty<String>(kLabelName, "String", labelText);
    GetPropertyChangedSignal(kLabelName).Connect(*this, [this] { SplitLabel(); });
    unitLabel = std::make_unique<Text>(frame, GetParent(), GetName() + String(" Unit Label"), String(""));
    unitLabel->ownedByParent = false;
    layoutSaveMode = LayoutSaveMode::Save;
    label->SetEnabled(true);
    label->mouseDownSignal.Connect(*this, [this] { FocusSlider(); });
    label->mouseDownSignal.Connect(*this, [this] { labelClicked.Emit(); });
    slider = new Slider(frame, this, GetName() + String(" Slider"), orientation);
    slider->layoutSaveMode = LayoutSaveMode::Save;
    ConnectSlider();
    if (orientation == 0) SetSize(100, 21);
    else SetSize(41, 100);
    UpdateReadout();
    SyncSliderToValue();
    slider->GetReadout().SetEnabled(true);
    slider->GetReadout().mouseDownSignal.Connect(*this, [this] { slider->BeginInlineEdit(); });
    // The handler was connected after the property received its first text, so that text has to be
    // split explicitly.
    SplitLabel();
    if (orientation == 0) {
        // Runs after SplitLabel so that the height is that of the label with its text; a label 12
        // high gives an offset of -14.
        if (auto* entry = FindProperty("Label Y Offset"))
            (void)entry->second.AssignStyleSheetValue(std::any(-(label->Height() + 2)), std::any());
    }
    PaletteChanged();
    RefreshFromController();
}

SimpleSliderGroup::~SimpleSliderGroup() = default;

// The caller's unique_ptr owns the text, hence ownedByParent is false although the group's parent
// is its parent window.
std::unique_ptr<Text> SimpleSliderGroup::MakeLabel(const char* suffix) {
    auto text = std::make_unique<Text>(GetFrame(), GetParent(), GetName() + String(suffix), String(""));
    text->ownedByParent = false;
    text->toolTipSource = this;
    text->layoutSaveMode = LayoutSaveMode::NoSave;
    return text;
}

String SimpleSliderGroup::GetLabel() const { return GetProperty<String>(kLabelName).value_or(String("")); }

void SimpleSliderGroup::SetValue(float value) { SetValueFromText(String("%1").ArgFloat(value)); }

void SimpleSliderGroup::UpdateReadout() {
    if (readoutOverrideText.IsEmpty()) {
        SliderGroup::UpdateReadout();
        return;
    }
    if (slider != nullptr) slider->SetReadoutText(readoutOverrideText);
}

Controller::value_range<float> SimpleSliderGroup::GetRange() const {
    // The initial range of 1 to 0 is inverted and means "not set". A range with equal ends counts
    // as set.
    return displayRange.max >= displayRange.min ? displayRange : SliderGroup::GetRange();
}

void SimpleSliderGroup::SplitLabel() {
    const String whole = GetLabel();
    const std::string& text = whole.Utf8();
    // Only the first break splits: "A\nB\nC" gives "A" and "B\nC". Without a break the second
    // label is destroyed, and a later break creates it anew.
    const std::size_t lineBreak = text.find('\n');
    if (lineBreak == std::string::npos) {
        label->SetText(whole);
        secondLabel.reset();
    } else {
        label->SetText(String(text.substr(0, lineBreak)));
        if (!secondLabel) {
            secondLabel = MakeLabel(" Second Label");
            // A label created here missed earlier palette changes, so it takes the colour
            // PaletteChanged stored.
            secondLabel->SetColor(labelColor);
        }
        // Nothing after the break leaves the second label a null text.
        secondLabel->SetText(lineBreak + 1 < text.size() ? String(text.substr(lineBreak + 1)) : String());
    }
    Resized();
}

void SimpleSliderGroup::Resized() {
    // Sizing can happen during construction, before the slider exists.
    if (slider == nullptr || !label) return;
    const Rect& r = GetRect();
    const int32_t L = r.left, T = r.top, W = Width(), H = Height();
    slider->SetGeometry(0, 0, W, H);
    slider->PlaceReadout();
    const int32_t lw = label->Width(), lh = label->Height();
    if (slider->IsVertical()) {
        label->SetPosition(L + W / 2 - lw / 2 + labelOffsetX, T + labelOffsetY);
        if (secondLabel)
            secondLabel->SetPosition(L + W / 2 - secondLabel->Width() / 2 + labelOffsetX, label->GetRect().bottom - 2);
        if (unitLabel) unitLabel->SetPosition(L + unitLabelOffsetX + W / 2 - unitLabel->Width() / 2, T + H + unitLabelOffsetY);
    } else {
        // Two lines are packed around the middle with an overlap of 2 pixels. With T = 0, H = 21,
        // a label height of 12 and no offset, a single label starts at 10 - 6 = 4; with a second
        // one the first moves up by 4 to 0 and ends at 12, while the second starts at 10.
        int32_t top = T + H / 2 + labelOffsetY - lh / 2;
        if (secondLabel) top -= lh / 2 - 2;
        label->SetPosition(L + labelOffsetX, top);
        if (secondLabel)
            secondLabel->SetPosition(label->GetRect().left + lw / 2 - secondLabel->Width() / 2, T + H / 2 + labelOffsetY);
        if (unitLabel)
            unitLabel->SetPosition(L + W + unitLabelOffsetX, T + H / 2 + unitLabelOffsetY - unitLabel->Height() / 2);
    }
    // The slider's geometry was just set again, so its position has to be matched to the value
    // afterwards.
    SyncSliderToValue();
    UpdateMarker();
}

void SimpleSliderGroup::ColorChanged() {
    if (slider != nullptr) slider->SetColor(GetColor());
    // By default the group's colour reaches the slider alone, and the labels keep theirs.
    if (!labelsFollowColor) return;
    for (Text* text : {label.get(), secondLabel.get(), unitLabel.get()})
        if (text != nullptr) text->SetColor(GetColor());
}

void SimpleSliderGroup::PaletteChanged() {
    labelColor = kBlack;
    for (Text* text : {label.get(), secondLabel.get(), unitLabel.get()})
        if (text != nullptr) text->SetColor(kBlack);
}

bool SimpleSliderGroup::MouseWheel(const Point& p, int delta, unsigned modifiers) {
    // With the wheel off, the event is reported as unhandled and the base class does not see it.
    return !wheelOff && SliderGroup::MouseWheel(p, delta, modifiers);
}

void SimpleSliderGroup::OnControllerChanged() {
    const Controller::FloatParam* controller = GetController();
    // Going through GetRange lets a set displayRange supply the value that reads "-Inf". Any other
    // controller clears the fixed minimum, so the text does not linger after a switch.
    if (controller->MinimumIsMinusInfinity()) {
        fixedMinimum = GetRange().min;
        fixedMinimumText = String("-Inf");
        UpdateReadout();
    } else {
        SetFixedMinimum(std::nullopt, String());
    }
}

SliderGroupBase* CreateSimpleSliderGroup(Frame* frame, Window* parent, const String& name, const String& label,
                                         int32_t orientation, Controller::FloatParam* controller) {
    return new SimpleSliderGroup(frame, parent, name, label, orientation, controller);
}


}  // namespace UI
