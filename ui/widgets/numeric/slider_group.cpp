/*
 * Ties a float parameter to a slider: handle positions become parameter values, and parameter
 * changes move the handle. User input enters through the connections made in ConnectSlider and
 * reaches the parameter through ChangeValue. Changes from the parameter side run through
 * SyncSliderToValue, which blocks the position connection so that they do not return as user
 * input. PositionToValue and ValueToPosition apply the scale and the fixed ends in opposite
 * directions. Several properties are mirrored into plain fields that the conversions and labels
 * read. The slider pointer can be null, so it is tested before use.
 */
#include "ui/widgets/numeric/slider_group.h"

#include <cmath>
#include <span>
#include <utility>

#include "controller/key_value_coding.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/widgets/basic/text_template.h"
#include "vnbase/util/clipboard.h"

namespace UI {

namespace {

namespace Names {
const char* const kLabelFont = "Label Font";
const char* const kUnitLabelFont = "Unit Label Font";
const char* const kLabelX = "Label X Offset";
const char* const kLabelY = "Label Y Offset";
const char* const kReadoutX = "Readout X Offset";
const char* const kReadoutY = "Readout Y Offset";
const char* const kUnitX = "Unit Label X Offset";
const char* const kUnitY = "Unit Label Y Offset";
const char* const kOrientation = "Orientation";
const char* const kScaleType = "Scale Type";
const char* const kRatioPercent = "Inverse Ratio Percent";
const char* const kInlineDecimals = "Inline Edit Decimal Precision";
const char* const kFixedKeyDelta = "Fixed Key Adjust Delta";
const char* const kSnap = "Snap To Integer";
const char* const kEnumController = "Readout Enum Controller";
const char* const kLabelColor = "Label Color";
const char* const kUnitLabelColor = "Unit Label Color";
const char* const kAutoDecimals = "Auto-adjust Readout Decimals";
const char* const kNumDecimals = "Num Readout Decimals";
const char* const kScaleAmount = "Readout Scale Amount";
}  // namespace Names

constexpr int32_t kLayoutSide = 50;
constexpr uint8_t kLabelDisabledAlpha = 90;

// Ties go away from zero, so 2.5 gives 3 and -2.5 gives -3. The result stays a double, so large
// values need not fit an integer type.
double RoundHalfAway(double v) { return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// An enumeration stored as E, written as its item name and parsed by name in any letter case.
template <class E>
void RegisterNamedType(Util::PropertySerializer& serializer, const char* typeName, std::span<const char* const> names) {
    if (serializer.FindType(typeName) != nullptr) return;
    (void)serializer.RegisterType<E>(
        typeName,
        [names](const E& value) {
            // The enumerators must count up from 0 in the order of the names. A value outside the
            // list is written as an empty string.
            const auto index = static_cast<std::size_t>(value);
            return index < names.size() ? String(names[index]) : String();
        },
        [names](const String& text) {
            const String lower = text.ToLower();
            for (std::size_t i = 0; i < names.size(); ++i)
                if (String(names[i]).ToLower() == lower) return checked_value<E>(static_cast<E>(i));
            return checked_value<E>::Invalid(E{});
        });
}

}  // namespace

void RegisterSliderGroupTypes(Util::PropertySerializer& serializer) {
    // Static, because the registered converters keep a span over the names and run after this
    // function has returned.
    static constexpr const char* kOrientationNames[] = {"Horizontal", "Vertical"};
    RegisterNamedType<SliderOrientation>(serializer, "Orientation", kOrientationNames);
    RegisterNamedType<SliderScaleType>(serializer, "Scale Type", kSliderScaleTypeNames);
}

SliderGroupBase::SliderGroupBase(Frame* frame, Window* parent, String name, Controller::FloatParam* controller)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, controller) {}

double SliderGroupBase::GetValue() const { return GetController()->GetValue(); }
double SliderGroupBase::GetMinimum() const { return GetController()->GetRange().min; }
double SliderGroupBase::GetMaximum() const { return GetController()->GetRange().max; }

// ---- construction ------------------------------------------------------------------------------------------

SliderGroup::SliderGroup(Frame* frame, Window* parent, String name, int32_t orientation,
                         Controller::FloatParam* controller)
    : SliderGroupBase(frame, parent, std::move(name), controller) {
    clipboardFormat = Util::Clipboard::RegisterFormat(String(kClipboardFormatName));
    layoutRect = Rect::FromXYWH(GetRect().left, GetRect().top, kLayoutSide, kLayoutSide);
    layoutSaveMode = LayoutSaveMode::Save;
    RegisterProperties(orientation);
    RefreshFromController();
}

// Types are registered first, since the properties name them by string. Properties are added
// before their change handlers are connected, so the handlers do not see the initial values; the
// end of the function copies several of these into fields.
void SliderGroup::RegisterProperties(int32_t orientation) {
    using namespace Names;
    if (Canvas* canvas = GetCanvas()) RegisterSliderGroupTypes(canvas->GetSerializer());
    const auto on = [this](const char* name, auto handler) { GetPropertyChangedSignal(name).Connect(*this, handler); };
    const auto intValue = [this](const char* name) { return GetProperty<int>(name).value_or(0); };

    (void)AddProperty<uint32_t>(kLabelFont, "Font", 0u);
    on(kLabelFont, [this] {
        const uint32_t font = GetProperty<uint32_t>(Names::kLabelFont).Value();
        ApplyLabelFont(label.get(), font);
        ApplyLabelFont(secondLabel.get(), font);
        Invalidate();
    });
    (void)AddProperty<uint32_t>(kUnitLabelFont, "Font", 0u);
    on(kUnitLabelFont, [this] {
        ApplyLabelFont(unitLabel.get(), GetProperty<uint32_t>(Names::kUnitLabelFont).Value());
        Invalidate();
    });
    for (const char* name : {kLabelX, kLabelY, kReadoutX, kReadoutY, kUnitX, kUnitY})
        (void)AddProperty<int>(name, "Int", 0);
    on(kLabelX, [this, intValue] { labelOffsetX = intValue(Names::kLabelX); Resized(); });
    on(kLabelY, [this, intValue] { labelOffsetY = intValue(Names::kLabelY); Resized(); });
    on(kUnitX, [this, intValue] { unitLabelOffsetX = intValue(Names::kUnitX); Resized(); });
    on(kUnitY, [this, intValue] { unitLabelOffsetY = intValue(Names::kUnitY); Resized(); });
    on(kReadoutX, [this, intValue] {
        if (slider == nullptr) return;
        slider->readoutXOffset = intValue(Names::kReadoutX);
        slider->PlaceReadout();
    });
    on(kReadoutY, [this, intValue] {
        if (slider == nullptr) return;
        slider->readoutYOffset = intValue(Names::kReadoutY);
        slider->PlaceReadout();
    });
    (void)AddProperty<SliderOrientation>(kOrientation, "Orientation", ToOrientation(orientation));
    on(kOrientation, [this] { ApplyOrientation(); });
    (void)AddProperty<SliderScaleType>(kScaleType, "Scale Type", SliderScaleType::Linear);
    // The value stays and the handle moves: another scale puts the same value at another position,
    // and the default marker likewise.
    on(kScaleType, [this] {
        ScaleTypeChanged();
        SyncSliderToValue();
        UpdateMarker();
    });
    (void)AddProperty<float>(kRatioPercent, "Float", 50.0f);
    on(kRatioPercent, [this] {
        SyncSliderToValue();
        UpdateMarker();
    });
    (void)AddProperty<unsigned>(kInlineDecimals, "UInt", 0u);
    on(kInlineDecimals, [this] {
        const checked_value<uint32_t> v = GetProperty<uint32_t>(Names::kInlineDecimals);
        inlineEditDecimals = v.IsValid() ? std::optional<uint32_t>(v.Value()) : std::nullopt;
    });
    (void)AddProperty<checked_value<float>>(kFixedKeyDelta, "Checked Float", checked_value<float>::Invalid(0.0f));
    (void)AddProperty<bool>(kSnap, "Bool", false);
    // Takes effect at the next conversion; the current value is not rounded here.
    on(kSnap, [this] {
        if (const auto v = GetProperty<bool>(Names::kSnap)) snapToInteger = *v;
    });
    (void)AddProperty<String>(kEnumController, "KeyPath", String(""));
    on(kEnumController, [this] {
        ResolveReadoutEnumController();
        UpdateReadout();
    });
    (void)AddProperty<Colour>(kLabelColor, "Color", 0xFFFFFFFFu);
    on(kLabelColor, [this] { UpdateLabelColor(); });
    (void)AddProperty<Colour>(kUnitLabelColor, "Color", 0u);
    on(kUnitLabelColor, [this] {
        if (unitLabel) unitLabel->SetColor(GetProperty<uint32_t>(Names::kUnitLabelColor).Value());
        Invalidate();
    });
    (void)AddProperty<bool>(kAutoDecimals, "Bool", false);
    on(kAutoDecimals, [this] {
        autoAdjustDecimals = GetProperty<bool>(Names::kAutoDecimals).value_or(false);
        Invalidate();
    });
    (void)AddProperty<unsigned>(kNumDecimals, "UInt", 1u);
    on(kNumDecimals, [this] {
        readoutDecimals = static_cast<int32_t>(GetProperty<uint32_t>(Names::kNumDecimals).Value());
        UpdateReadout();
        Invalidate();
    });
    (void)AddProperty<float>(kScaleAmount, "Float", 1.0f);
    on(kScaleAmount, [this] {
        readoutScaleAmount = GetProperty<float>(Names::kScaleAmount).value_or(1.0f);
        UpdateReadout();
    });
    // A stylesheet may have given any of them a value of its own.
    labelOffsetX = intValue(kLabelX);
    labelOffsetY = intValue(kLabelY);
    unitLabelOffsetX = intValue(kUnitX);
    unitLabelOffsetY = intValue(kUnitY);
    snapToInteger = GetProperty<bool>(kSnap).value_or(false);
    autoAdjustDecimals = GetProperty<bool>(kAutoDecimals).value_or(false);
    readoutDecimals = static_cast<int32_t>(GetProperty<uint32_t>(kNumDecimals).IsValid() ? GetProperty<uint32_t>(kNumDecimals).Value() : 1u);
    readoutScaleAmount = GetProperty<float>(kScaleAmount).value_or(1.0f);
}

SliderGroup::~SliderGroup() {
    positionToValueMapping = nullptr;
    valueToPositionMapping = nullptr;
    unitLabel.reset();
    secondLabel.reset();
    label.reset();
    // The handlers behind these connections work on members of this group, so they are cut before
    // the members go.
    enumControllerGone.Disconnect();
    positionConnection.Disconnect();
}

SliderScaleType SliderGroup::GetScaleType() const {
    return GetProperty<SliderScaleType>(Names::kScaleType).value_or(SliderScaleType::Linear);
}

float SliderGroup::GetRatioPercent() const { return GetProperty<float>(Names::kRatioPercent).value_or(50.0f); }

void SliderGroup::ApplyLabelFont(Text* text, uint32_t font) {
    if (text == nullptr) return;
    text->SetFont(font);  // an equal id changes nothing
    text->Invalidate();
}

// The order matters. The slider takes the new direction and size first, then the group copies its
// size locks, and after that the group returns to its own layout size.
void SliderGroup::ApplyOrientation() {
    if (slider == nullptr) return;
    const auto value = GetProperty<SliderOrientation>(Names::kOrientation).value_or(SliderOrientation::Horizontal);
    slider->orientation = static_cast<int32_t>(value);
    slider->OrientationChanged();
    slider->ResetToLayoutSize();
    slider->Resized();
    CopyLockedDimensions();
    ResetToLayoutSize();
    Resized();
}

// Mirrors the slider one axis at a time. A fixed side is fixed at the slider's size; a free side
// is released without touching the lock on the other.
void SliderGroup::CopyLockedDimensions() {
    if (slider == nullptr) return;
    // SetFixedHeight releases the lock for a different height and locks it again either way.
    if (slider->IsHeightFixed()) SetFixedHeight(slider->Height());
    else ReleaseSizeLocks(false, true);
    if (slider->IsWidthFixed()) SetFixedWidth(slider->Width());
    else ReleaseSizeLocks(true, false);
}

// Call it after the slider pointer is set, and once per slider, since a second call would connect
// the handlers again and run them twice.
void SliderGroup::ConnectSlider() {
    if (slider == nullptr) return;
    slider->gainedFocus.Connect(*this, [this] { sliderFocusGained.Emit(); });
    slider->lostFocus.Connect(*this, [this] { sliderFocusLost.Emit(); });
    // The value before the press is what SliderReleased compares with and what a Shift press on
    // the group returns to.
    slider->mousePressed.Connect(*this, [this] { RememberPreviousValue(); });
    positionConnection = slider->positionChanged.Connect(*this, [this](unsigned p) { SliderPositionChanged(p); });
    slider->relativeDrag.Connect(*this, [this](unsigned start, int count) { FineStep(start, count); });
    slider->positionMovedByUser.Connect(*this, [this](unsigned p) { SliderMovedByPointer(p); });
    slider->dragEnded.Connect(*this, [this] { SliderReleased(); });
    slider->readoutTextEntered.Connect(*this, [this](const String& text) { SetValueFromText(text); });
    slider->doubleClicked.Connect(*this, [this] { ResetToDefault(); });
    slider->resetRequested.Connect(*this, [this] { ResetToDefault(); });
    slider->gestureBegan.Connect(*this, [this] { BeginGesture(); });
    slider->gestureEnded.Connect(*this, [this] { EndGesture(); });
    slider->keyStep.Connect(*this, [this](bool up, checked_value<unsigned> m, bool) { StepByKey(up, m); });
    slider->keyReleased.Connect(*this, [this] { EndKeyGesture(); });
    slider->interaction.Connect(*this, [this] { sliderTouched.Emit(); });
    inlineEditRequested.Connect(*this, [this] {
        if (slider != nullptr) slider->BeginInlineEdit();
    });
    CopyLockedDimensions();
}

// ---- positions and values ------------------------------------------------------------------------------------

std::optional<float> SliderGroup::FixedEndPositionValue(int32_t position) const {
    // Expects a position already flipped for a reversed slider. The minimum is tested first, so on
    // a track of length 0 it wins over the maximum.
    if (fixedMinimum && position == 0) return fixedMinimum;
    if (fixedMaximum && position >= TrackLength()) return fixedMaximum;
    return std::nullopt;
}

std::optional<int32_t> SliderGroup::FixedEndValuePosition(float value) const {
    // The comparison below is exact, so the value must be the very number stored as the fixed end.
    // The answer is a handle position with the reversal already applied, unlike the input of
    // FixedEndPositionValue.
    const int32_t t = TrackLength();
    if (fixedMinimum && value == *fixedMinimum) return reversed ? t : 0;
    if (fixedMaximum && value == *fixedMaximum) return reversed ? 0 : t;
    return std::nullopt;
}

// Fixed ends come first and are returned as stored, without clamping or snapping, so they may lie
// outside the range. Otherwise the position runs through the custom mapping or the scale and then
// Quantise. With an identity mapping, position 25 on a length of 100 over the range 0 to 10 gives
// 0.25 * 10 = 2.5.
float SliderGroup::PositionToValue(int32_t position) const {
    const Controller::value_range<float> range = GetRange();
    if (slider == nullptr) return range.min;
    const int32_t t = TrackLength();
    const int32_t p = reversed ? t - position : position;
    if (const std::optional<float> fixed = FixedEndPositionValue(p)) return *fixed;
    // Written as a negation so that a NaN bound is caught along with an inverted range.
    if (!(range.max >= range.min)) return range.min;
    float value = 0;
    if (positionToValueMapping) {
        // The mapping gets the position unflipped, so with a reversed slider it must do the
        // reversal itself, as its counterpart in ValueToPosition must.
        const float fraction = t == 0 ? 0.0f : static_cast<float>(position) / static_cast<float>(t);
        value = range.min + positionToValueMapping(fraction) * (range.max - range.min);
    } else {
        value = Controller::ValueScale::StepToValue(GetScaleType(), p, GetRatioPercent(),
                                                    {0, static_cast<uint32_t>(std::max(t, 0))}, range);
    }
    return Quantise(value);
}

// Inverse of PositionToValue, but rounded to a whole position. Under an identity mapping, 2.5 in
// the range 0 to 10 on a length of 85 gives 21.25 and so 21, which converts back to about 2.47. A
// handle position is therefore no exact substitute for the parameter's value.
int32_t SliderGroup::ValueToPosition(float value) const {
    if (const std::optional<int32_t> fixed = FixedEndValuePosition(value)) return *fixed;
    const Controller::value_range<float> range = GetRange();
    const int32_t t = TrackLength();
    if (valueToPositionMapping) {
        const float width = range.max - range.min;
        const float fraction = width == 0.0f ? 0.0f : (value - range.min) / width;
        return static_cast<int32_t>(RoundHalfAway(double(valueToPositionMapping(fraction)) * t));
    }
    const int32_t p = std::clamp(Controller::ValueScale::ValueToStep(GetScaleType(), value, GetRatioPercent(),
                                                                     {0, static_cast<uint32_t>(std::max(t, 0))}, range),
                                 0, std::max(t, 0));
    return reversed ? t - p : p;
}

// Clamps, then rounds to an integer, then to a multiple of the quantum, counted from 0 and not
// from the minimum. With snapping on and a quantum of 5, 12.6 becomes 13 and then 15. With a
// quantum of 0.25 alone, 2.6 is 10.4 quanta, so 10, which gives 2.5.
float SliderGroup::Quantise(float value) const {
    const Controller::value_range<float> range = GetRange();
    Controller::ClampToRange(range, value);
    if (snapToInteger) value = static_cast<float>(RoundHalfAway(value));
    if (valueQuantum && *valueQuantum != 0.0)
        value = static_cast<float>(RoundHalfAway(double(value) / *valueQuantum) * *valueQuantum);
    return value;
}

void SliderGroup::SyncSliderToValue() {
    if (slider == nullptr) return;
    const int32_t p = ValueToPosition(GetController()->GetValue());
    const int32_t current = slider->GetPosition();
    // Several positions can stand for one snapped value. On a linear track of 100 over 0 to 10
    // with integer snapping, 31 and 30 both mean 3: with snapTypedValues the handle stays at 31,
    // without it the handle goes to 30.
    if (PositionToValue(current) == PositionToValue(p) && (snapTypedValues || current == p)) return;
    // Moving the handle from the controller's side must not come back as a user change.
    const ConnectionBlocker blocker(positionConnection);
    // A negative position cast to unsigned would be huge and land at the track's end, hence the
    // lower bound.
    slider->SetHandlePosition(static_cast<unsigned>(std::max(p, 0)));
}

void SliderGroup::OnControllerValueChanged(float) {
    if (slider == nullptr) return;
    SyncSliderToValue();
    UpdateMarker();
    UpdateReadout();
}

void SliderGroup::UpdateMarker() {
    if (slider == nullptr) return;
    // The marker is stored as a position, so it must be worked out again when the scale or range
    // changes.
    slider->defaultMarker = defaultMarkerValue
                                ? checked_value<unsigned>(static_cast<unsigned>(std::max(ValueToPosition(*defaultMarkerValue), 0)))
                                : checked_value<unsigned>::Invalid(0);
}

void SliderGroup::ChangeValue(float value) {
    if (!std::isfinite(value)) return;  // never handed to a parameter
    const float current = GetController()->GetValue();
    // Spares the parameter and the listeners a change to the same number. A NaN held by the
    // parameter equals no number, so a finite value still replaces it.
    if (current == value && !std::isnan(current)) return;
    GetController()->ChangeValue(value);
    userValueChanged.Emit();
}

// ---- gestures ------------------------------------------------------------------------------------------------

void SliderGroup::BeginGesture() { GrabController(); }

void SliderGroup::SliderPositionChanged(unsigned position) {
    ChangeValue(PositionToValue(static_cast<int32_t>(position)));
    // Pulls the handle to the place of the rounded value: position 34 on a linear track of 100
    // over 0 to 10 becomes 3 and the handle goes to 30, unless snapTypedValues leaves it. This
    // runs inside the slider's own signal, and the blocker in SyncSliderToValue stops the
    // recursion.
    if (snapToInteger || (valueQuantum && *valueQuantum != 0.0)) SyncSliderToValue();
}

// Adds count small steps to the value at the drag's start, each a tenth of the decade of one
// position's worth. Over 0 to 100 on a linear track of 200, one position is worth 0.5, so k is -1,
// a step is 0.01 and a count of 25 adds 0.25. The worth is measured at mid-track, so the step does
// not depend on where the drag began.
void SliderGroup::FineStep(unsigned startPosition, int count) {
    const int32_t m = TrackLength() / 2;
    const float d = PositionToValue(m + 1) - PositionToValue(m);
    // One position's worth carries a few ulps of error (0.51f - 0.5f is 0.00999999): a hair above the
    // decade's floor keeps it in its own decade.
    const auto k = static_cast<int32_t>(std::floor(Controller::ValueScale::SafeLog10(d) + 1e-5f));
    float value = PositionToValue(static_cast<int32_t>(startPosition)) +
                  std::pow(10.0f, static_cast<float>(k - 1)) * static_cast<float>(count);
    Controller::ClampToRange(GetRange(), value);
    ChangeValue(value);
}

void SliderGroup::SliderReleased() {
    // A press that ends at the value it began with leaves no undo text.
    if (GetController()->GetValue() != previousValue) EmitUndoText();
    EndGesture();
}

void SliderGroup::ResetToDefault() {
    ChangeValue(GetController()->GetDefault());
    EmitUndoText();
    defaultRestored.Emit(this);
}

void SliderGroup::FocusSlider() {
    if (GetFrame() != nullptr && slider != nullptr) GetFrame()->SetFocus(slider);
}

// A plain press stores the current value and is reported as unhandled. A Shift press swaps the
// current and the stored value: with 5 set and 2 stored it sets 2 and stores 5, so the next one
// returns to 5.
bool SliderGroup::MouseDown(const Point&, unsigned modifiers) {
    if (!Modifiers::FromBits(modifiers).Has(ModifierFlag::Shift)) {
        RememberPreviousValue();
        return false;
    }
    const float before = GetController()->GetValue();
    ChangeValue(previousValue);
    previousValue = before;
    if (GetController()->GetValue() != before) EmitUndoText();
    return true;
}

void SliderGroup::EmitUndoText() {
    const String prefix = GetUndoPrefix();
    if (prefix.IsNull() || prefix.IsEmpty()) return;
    String value = String("%1").ArgFloat(GetController()->GetValue(), std::max(0, readoutDecimals));
    // A visible readout wins over the plain number, so the undo text shows the value as it stood
    // on screen.
    if (slider != nullptr && slider->GetReadout().IsVisible()) value = slider->GetReadout().GetText();
    const String units = GetUndoUnits();
    // No blank is put before the units, so they must bring their own: the prefix Level, the value
    // 2.5 and the units dB with a leading blank give Level: 2.5 dB.
    undoTextSignal.Emit(SubstituteArgs(String("%1: %2%3"), {prefix, value, units.IsNull() ? String("") : units}));
}

// ---- showing, enabling, colour -----------------------------------------------------------------------------

void SliderGroup::SyncLabelVisibility() {
    for (Text* text : {label.get(), secondLabel.get(), unitLabel.get()}) {
        if (text == nullptr) continue;
        // Asks the group's own state rather than taking an argument, so it must run after that
        // state has changed.
        if (IsVisible()) text->Show();
        else text->Hide();
    }
}

void SliderGroup::SetReadoutVisible(bool show) {
    if (slider == nullptr) return;
    if (show) slider->GetReadout().Show();
    else slider->GetReadout().Hide();
}

void SliderGroup::OnShow() {
    SyncLabelVisibility();
    if (slider != nullptr) slider->Show();
}

void SliderGroup::OnHide() {
    SyncLabelVisibility();
    if (slider != nullptr) slider->Hide();
}

void SliderGroup::EnabledChanged(bool enabled) {
    for (Text* text : {label.get(), secondLabel.get(), unitLabel.get()}) {
        if (text == nullptr) continue;
        text->SetEnabled(enabled);
        text->SetGroupAlpha(enabled ? 255 : kLabelDisabledAlpha);
    }
    SetGroupAlpha(enabled ? 255 : (slider != nullptr ? slider->GetDisabledAlpha() : Slider::kDisabledAlpha));
    if (slider == nullptr) return;
    // Has to precede the reset of the group alpha, because the slider's own EnabledChanged dims
    // that alpha. The readout keeps the dimming it gets there, as it lies outside the slider.
    slider->SetEnabled(enabled);
    // The window core combines alphas by subtraction: the slider's own 120 under the group's 120 would
    // leave it invisible. The group's dims it once.
    slider->SetGroupAlpha(255);
}

void SliderGroup::Resized() {
    if (!unitLabel) return;
    const Rect& r = GetRect();
    // Starts from the group's own rectangle, whose edges are inclusive, so + 1 is the first pixel
    // outside: a right edge at 59 with an offset of 4 puts the label at 64.
    unitLabel->SetPosition(r.right + 1 + unitLabelOffsetX, r.bottom + 1 + unitLabelOffsetY);
}

void SliderGroup::ColorChanged() {
    // The unit label is left out because it takes its colour from a property of its own.
    for (Window* w : {static_cast<Window*>(label.get()), static_cast<Window*>(secondLabel.get()), static_cast<Window*>(slider)})
        if (w != nullptr) w->SetColor(GetColor());
}

void SliderGroup::AlphaChanged() {
    for (Window* w : {static_cast<Window*>(label.get()), static_cast<Window*>(secondLabel.get()), static_cast<Window*>(slider)})
        if (w != nullptr) w->SetOwnAlpha(GetOwnAlpha());
}

void SliderGroup::UpdateLabelColor() {
    const checked_value<uint32_t> stored = GetProperty<uint32_t>(Names::kLabelColor);
    const Colour colour = stored.IsValid() ? stored.Value() : 0xFFFFFFFFu;
    if (colour == labelColor) return;
    labelColor = colour;
    if (label) label->SetColor(colour);
    if (secondLabel) secondLabel->SetColor(colour);
    Invalidate();
}

void SliderGroup::SetFixedMinimum(std::optional<float> value, String text) {
    // Changes how the end position converts from now on; the parameter and the handle stay put. An
    // empty optional removes the fixed end.
    fixedMinimum = value;
    fixedMinimumText = std::move(text);
    UpdateReadout();
}

void SliderGroup::SetFixedMaximum(std::optional<float> value, String text) {
    fixedMaximum = value;
    fixedMaximumText = std::move(text);
    UpdateReadout();
}

void SliderGroup::SetUnitLabelText(const String& text) {
    if (!unitLabel) return;
    unitLabel->SetText(text);
    Invalidate();
}

// ---- the readout's enumeration controller ----------------------------------------------------------------------

void SliderGroup::ResolveReadoutEnumController() {
    // The old connection goes first, so its handler cannot later clear a pointer to the new
    // controller.
    enumControllerGone.Disconnect();
    readoutEnumController = nullptr;
    const String path = GetProperty<String>(Names::kEnumController).value_or(String(""));
    if (path.IsNull() || path.IsEmpty() || GetFrame() == nullptr) return;
    readoutEnumController = Controller::KeyValueCoding::GetObjectForKeyPath<Controller::EnumParam>(*GetFrame(), path);
    if (readoutEnumController == nullptr) return;
    // Forgotten at once; the next readout update looks the path up again and finds the replacement.
    enumControllerGone = readoutEnumController->GetDestroyedSignal().Connect(*this, [this] {
        readoutEnumController = nullptr;
        enumControllerGone.Disconnect();
    });
}

Controller::EnumParam* SliderGroup::GetReadoutEnumController() {
    // Looks the path up again on each call while nothing has been found, so a controller created
    // later is picked up. The result can still be null.
    if (readoutEnumController == nullptr && !GetProperty<String>(Names::kEnumController).value_or(String("")).IsEmpty())
        ResolveReadoutEnumController();
    return readoutEnumController;
}

}  // namespace UI
