/*
 * Couples a dial, a caption and an editable readout to one float or enum parameter kept in the
 * Controller property. Dial, keys, typed text and accessibility write to the parameter; its change
 * signal calls UpdateReadout, which moves the dial and rewrites the readout. The display state
 * decides whether caption or readout is the child under the dial. Property setters store a value,
 * and the change handlers at the end apply it. An interaction makes the display active first and
 * starts its hold timer when it ends.
 */
#include "views/value_controls/knob.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <utility>

#include "views/core/flex.h"
#include "views/value_controls/accessible_param.h"

namespace Plexa {

namespace {

namespace KnobP = KnobProperties;

// KeyDown only notes these two keys; KeyUp opens the readout's entry for them.
constexpr int32_t kKnobF2 = 113, kKnobKeypadEnter = 4096;
constexpr RectF kChildFrame{{0, 0}, {100, 100}};

// The readout under the dial: an edit text that starts editing on a double click.
class KnobReadout final : public Primitive::EditText {
public:
    explicit KnobReadout(const RectF& frame) : EditText(frame) {
        SetEditTrigger(Primitive::InPlaceEditing::kDoubleClickTrigger);
    }
};

[[nodiscard]] std::string Utf8(const String& text) { return text.IsNull() ? std::string() : text.Utf8(); }

// Null means either that the variant holds the other kind or that it holds a null pointer, so
// callers need one test for both.
[[nodiscard]] ::Controller::FloatParam* AsFloat(const EnumOrFloatController& controller) {
    auto* const* held = boost::get<::Controller::FloatParam*>(&controller);
    return held != nullptr ? *held : nullptr;
}
[[nodiscard]] ::Controller::EnumParam* AsEnum(const EnumOrFloatController& controller) {
    auto* const* held = boost::get<::Controller::EnumParam*>(&controller);
    return held != nullptr ? *held : nullptr;
}

}  // namespace

// The display's callback uses label and readout, so the display must not change state before both
// are made.
Knob::Knob(const RectF& initialFrame)
    : FlexItemView(initialFrame),
      HasProperties<Knob, KnobProperties::List>(*this),
      display([this](KnobDisplay::State state) { ShowLabelOrReadout(static_cast<int32_t>(state)); }),
      dial(View::Make<Primitive::Knob>(kChildFrame)),
      readout(View::Make<KnobReadout>(kChildFrame)),
      label(View::Make<Primitive::Label>(kChildFrame)) {
    RegisterUIControlProperties();
}

Knob::~Knob() = default;

// The constructor only makes the children; this wires their callbacks, binds the parameter and
// copies the stored properties into them before they join the tree.
void Knob::Initialize() {
    dial->SetCallbacks(Primitive::Knob::Callbacks{[this] { GestureBegin(); },
                                                  [this](float position) { RequestPosition(position); },
                                                  [this] { Reset(); }, [this] { GestureEnd(); }});
    // A cancelled or empty edit ends the interaction as a commit does, so the readout goes after the hold.
    readout->SetEditCallbacks(Primitive::EditCallbacks{[this] { return BeginReadoutEdit(); },
                                                       [this](std::string& text) { CommitReadoutEdit(text); },
                                                       [this] { display.StartHoldTimer(); }});
    BindController();
    dial->sensitivity = Read(KnobP::Sensitivity::kName, 0.0f);
    ApplySpriteSheet();
    label->SetText(Read<std::string>(KnobP::LabelText::kName, {}));
    // Holding the face keeps its entry in the weak style cache alive, so later requests for the
    // same typeface find it instead of making it again.
    captionFace = ResolveTypeface(label->GetFont());
    UpdateReadout();
    GetBackingWindow().wantsAllMouseMoves = true;

    Flex& flex = GetFlex();
    flex.SetAlignItems(FlexAlignment::Center);
    flex.SetJustifyContent(JustifyContent::Center);
    flex.SetFlexDirection(FlexDirection::Column);
    dial->GetFlex().SetMargin(FlexEdge::Bottom, Read(KnobP::TextImageSpacing::kName, 0.0f));
    flex.SetWidth(kWidthPoints);
    label->GetFlex().SetFlexGrow(0);
    readout->GetFlex().SetFlexGrow(0);
    AddChild(dial);
    // Comes after the dial is added, so the caption or readout stands beneath it in the column.
    ShowLabelOrReadout(static_cast<int32_t>(display.GetState()));
}

// Without a stored controller the answer is a null float parameter, for which AsFloat and AsEnum
// both give null.
EnumOrFloatController Knob::GetController() {
    return Read<EnumOrFloatController>(KnobP::Controller::kName,
                                       static_cast<::Controller::FloatParam*>(nullptr));
}

void Knob::BindController() {
    // Cut first, so that the old parameter stops driving the readout even when the new controller
    // is null.
    controllerConnection.Disconnect();
    const EnumOrFloatController controller = GetController();
    if (auto* f = AsFloat(controller)) {
        controllerConnection = f->GetChangedSignal().Connect(GetBackingWindow(), [this](const float&) { UpdateReadout(); });
    } else if (auto* e = AsEnum(controller)) {
        controllerConnection =
            e->GetChangedSignal().Connect(GetBackingWindow(), [this](const uint32_t&) { UpdateReadout(); });
    }
    // Binding raises no change signal of its own, so the new parameter's value is shown from here.
    UpdateReadout();
}

// Dial and text are set from one reading of the parameter, so they agree. With no parameter
// neither branch runs and both keep what they last showed.
void Knob::UpdateReadout() {
    const EnumOrFloatController controller = GetController();
    if (auto* f = AsFloat(controller)) {
        const float value = f->GetValue();
        dial->SetValue(ScalePosition(Read(KnobP::Scale::kName, FloatScale::Linear()), value, f->GetRange()));
        readout->SetText(FormatReadout(value, *f));
    } else if (auto* e = AsEnum(controller)) {
        const uint32_t index = e->GetValue();
        dial->SetValue(EnumPosition(index, e->GetRange()));
        readout->SetText(Utf8(e->GetValueName(index)));
    }
}

std::string Knob::FormatReadout(float value, ::Controller::FloatParam& parameter) {
    const ReadoutFormat format{Read(KnobP::ReadoutDecimalPlaces::kName, 0),
                               Read<std::optional<int>>(KnobP::ReadoutPrecision::kName, std::nullopt),
                               Read(KnobP::DisplayLeadingPlus::kName, false), GetShowUnits(), unitsSeparator};
    // Qualified because this member hides the free function of the same name.
    return Plexa::FormatReadout(value, Utf8(parameter.GetUnitText()), format);
}

bool Knob::GetShowUnits() {
    return Read(KnobP::ShowUnits::kName, false);
}

// State 0 shows the caption, 1 and 2 the readout; any other value leaves the children alone. The
// texts are swapped in the tree, one removed before the other is added, so the column has room for
// just one of them.
void Knob::ShowLabelOrReadout(int32_t state) {
    if (state == 0) {
        readout->RemoveFromParent();
        AddChild(label);
    } else if (state == 1 || state == 2) {
        label->RemoveFromParent();
        AddChild(readout);
    }
}

void Knob::ApplySpriteSheet() {
    // Read in place: a copy into a nested optional trips a false uninitialised-use warning of the compiler.
    static const std::optional<Plexa::SpriteSheet> kNone;
    const auto* found = GetPropertyHolder().FindProperty(String(KnobP::SpriteSheet::kName));
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a missing
    // property and one of another type both end in kNone.
    const auto* sheet = found != nullptr ? std::any_cast<std::optional<Plexa::SpriteSheet>>(&found->second.value) : nullptr;
    dial->SetSpriteSheet(sheet != nullptr ? *sheet : kNone);
}

void Knob::ApplyLabelFont() {
    const Typeface font = Read(KnobP::LabelFont::kName, Typeface());
    // Resolved and held before the children get the font. Caption and readout share it, so
    // swapping them does not change the face.
    captionFace = ResolveTypeface(font);
    label->SetFont(font);
    readout->SetFont(font);
}

void Knob::ApplyLabelTextColor() {
    const Color colour = Read(KnobP::LabelTextColor::kName, Color{0, 0, 0, 0});
    label->SetTextColor(colour);
    readout->SetTextColor(colour);
}

// This setter and those below only store the property; the visible work is done by the matching
// MakeChangeHandler.
void Knob::SetLabelTextColor(Color color) {
    (void)GetPropertyHolder().SetProperty(KnobP::LabelTextColor::kName, color);
}
void Knob::SetLabelFont(Typeface font) {
    (void)GetPropertyHolder().SetProperty(KnobP::LabelFont::kName, std::move(font));
}
void Knob::SetReadoutDecimalPlaces(int32_t places) {
    (void)GetPropertyHolder().SetProperty(KnobP::ReadoutDecimalPlaces::kName, static_cast<int>(places));
}
// Wrapped in the variant, because the property must be stored as the type GetController reads, not
// as a bare pointer.
void Knob::SetController(::Controller::FloatParam* parameter) {
    (void)GetPropertyHolder().SetProperty(KnobP::Controller::kName, EnumOrFloatController(parameter));
}

// ---- the dial's requests ----------------------------------------------------------------------------------

void Knob::GestureBegin() {
    const EnumOrFloatController controller = GetController();
    // Ends an earlier grab before the next begins. Assigning the new one directly would construct
    // it while the old one was still held.
    gesture = std::monostate{};
    if (auto* f = AsFloat(controller)) {
        gesture = ::Controller::GrabParam<float>(*f);
    } else if (auto* e = AsEnum(controller)) {
        gesture = ::Controller::GrabParam<uint32_t>(*e);
    }
    display.SetActive();
}

// The dial is not moved here: setting the parameter raises its signal, and UpdateReadout then
// places the dial at the value the parameter really holds, for an enum the position of the chosen
// index. When ScaleValue gives no value, the parameter stays as it is.
void Knob::RequestPosition(float position) {
    const EnumOrFloatController controller = GetController();
    if (auto* f = AsFloat(controller)) {
        if (const auto value =
                ScaleValue(Read(KnobP::Scale::kName, FloatScale::Linear()), position, f->GetRange()))
            f->SetValue(*value);
    } else if (auto* e = AsEnum(controller)) {
        e->SetValue(EnumIndexAt(position, e->GetRange()));
    }
}

// The variant holds one kind, so at most one of the two resets runs. The report takes the
// readout's text after the reset and so relies on the change signal having refreshed it.
void Knob::Reset() {
    const EnumOrFloatController controller = GetController();
    if (auto* f = AsFloat(controller)) f->ResetToDefault();
    if (auto* e = AsEnum(controller)) e->ResetToDefault();
    ReportInteractionFinished(String(readout->GetText()));
}

void Knob::GestureEnd() {
    // Destroying the grab closes the edit before the hold starts and the interaction is reported.
    gesture = std::monostate{};
    display.StartHoldTimer();
    FocusWhenShownAndEnabled(*this);
    ReportInteractionFinished(String(readout->GetText()));
}

// ---- accessibility ----------------------------------------------------------------------------------------

String Knob::GetAccessibleLabel() const {
    return String(const_cast<Knob*>(this)->Read<std::string>(KnobP::LabelText::kName, std::string()));
}

// An enum is reported by its index. Without a parameter the value and both ends of the range come
// out as 0, through the null case of ReadAccessibleParam.
double Knob::GetValue() const {
    // GetController is not const, hence the cast.
    const EnumOrFloatController controller = const_cast<Knob*>(this)->GetController();
    if (auto* e = AsEnum(controller)) return e->GetValue();
    return ReadAccessibleParam(AsFloat(controller)).value;
}

double Knob::GetMinimum() const {
    const EnumOrFloatController controller = const_cast<Knob*>(this)->GetController();
    if (auto* e = AsEnum(controller)) return e->GetRange().min;
    return ReadAccessibleParam(AsFloat(controller)).minimum;
}

double Knob::GetMaximum() const {
    const EnumOrFloatController controller = const_cast<Knob*>(this)->GetController();
    if (auto* e = AsEnum(controller)) return e->GetRange().max;
    return ReadAccessibleParam(AsFloat(controller)).maximum;
}

void Knob::SetValueByUser(float value) {
    const EnumOrFloatController controller = GetController();
    if (auto* e = AsEnum(controller)) {
        // The float branch has this test inside WriteAccessibleParam; here a NaN would reach the
        // integer cast below, which is undefined for it.
        if (!std::isfinite(value)) return;
        const auto range = e->GetRange();
        const auto grab = ::Controller::GrabParam<uint32_t>(*e);
        // In a range of 0 to 4, 2.6 becomes 3, 9 becomes 4 and -1 becomes 0. Clamping comes before
        // the cast because a negative double has no defined uint32_t value, and the inner max
        // keeps the bounds in order, as std::clamp requires.
        e->SetValue(static_cast<uint32_t>(std::clamp<double>(std::round(value), range.min, std::max(range.min, range.max))));
    } else {
        WriteAccessibleParam(AsFloat(controller), value);
    }
    ReportInteractionFinished(String(readout->GetText()));
}

// The connection belongs to the parameter bound at the time of the call; a later change of
// controller does not carry it over.
Connection Knob::ConnectAccessibleChange(const Trackable& tracker, std::function<void()> changed) {
    const EnumOrFloatController controller = GetController();
    if (auto* e = AsEnum(controller))
        return e->GetChangedSignal().Connect(tracker, [changed = std::move(changed)](const uint32_t&) { changed(); });
    return ConnectAccessibleParam(AsFloat(controller), tracker, std::move(changed));
}

// ---- keys, hover ------------------------------------------------------------------------------------------

int32_t Knob::KeyDown(Event& event) {
    const auto* key = dynamic_cast<KeyboardEvent*>(&event);
    if (key == nullptr) return 0;
    if (const std::optional<KeyMove> move = ArrowKeyMove(key->key, ModifiersOf(event))) {
        const EnumOrFloatController controller = GetController();
        using T = KeyMove::Target;
        if (auto* f = AsFloat(controller)) {
            const FloatRange range = f->GetRange();
            // A move to an end of the range ignores the step; any other move adds it to the
            // current value and holds the sum to the range.
            f->SetValue(move->target == T::Minimum   ? range.min
                        : move->target == T::Maximum ? range.max
                                                     : ClampToRange(f->GetValue() + move->step, range));
        } else if (auto* e = AsEnum(controller)) {
            const auto range = e->GetRange();
            // Signed 64-bit, so that stepping down from index 0 by 1 gives -1 and clamps to the
            // minimum; in uint32_t it would wrap to 4294967295 and clamp to the maximum.
            const int64_t stepped = static_cast<int64_t>(e->GetValue()) + move->enumStep;
            const auto clamped = static_cast<uint32_t>(
                std::clamp<int64_t>(stepped, range.min, std::max<int64_t>(range.min, range.max)));
            e->SetValue(move->target == T::Minimum ? range.min : move->target == T::Maximum ? range.max : clamped);
        }
    } else if (key->key != kKnobF2 && key->key != kKnobKeypadEnter) {
        // A key refused here is not recorded either, so KeyUp leaves its release to others too.
        return 0;
    }
    // Arrow keys are claimed and recorded even when no parameter is bound.
    pressedKeys.insert(key->key);
    return 1;
}

int32_t Knob::KeyUp(Event& event) {
    const auto* key = dynamic_cast<KeyboardEvent*>(&event);
    // The erase is both the test and the clean-up: a release whose press did not come through
    // KeyDown finds nothing and is not claimed.
    if (key == nullptr || pressedKeys.erase(key->key) == 0) return 0;
    // The key has already left pressedKeys when the entry opens, so no stale press remains if the
    // entry takes the keyboard.
    if (key->key == kKnobF2 || key->key == kKnobKeypadEnter) {
        (void)readout->BeginEdit();
        return 0;
    }
    return 1;
}

void Knob::MouseEnter(Event& /*event*/) { display.MouseEnter(); }
void Knob::MouseLeave(Event& /*event*/) { display.MouseLeave(); }

// ---- inline editing ---------------------------------------------------------------------------------------

std::optional<std::string> Knob::BeginReadoutEdit() {
    // Must come before the text is returned: while the caption is shown, the readout is in no
    // window, and InPlaceEditing::Run looks for the window straight after this callback. Becoming
    // active puts the readout into the tree in time.
    display.SetActive();
    const EnumOrFloatController controller = GetController();
    if (auto* f = AsFloat(controller)) {
        // The entry has its own number of decimals, separate from the readout's, and is given no
        // unit. The text is kept for CommitReadoutEdit to compare with.
        editStartText = FormatFixed(f->GetValue(), Read(KnobP::InlineEditDecimalPlaces::kName, 0));
    } else if (auto* e = AsEnum(controller)) {
        editStartText = Utf8(e->GetValueName(e->GetValue()));
    } else {
        editStartText.clear();
    }
    // Has a value even when the text is empty, so Run opens with it and does not fall back to the
    // readout's text, which may carry units.
    return editStartText;
}

void Knob::CommitReadoutEdit(std::string& text) {
    const EnumOrFloatController controller = GetController();
    if (auto* f = AsFloat(controller)) {
        // TypedChange gets the starting text beside the typed one. When it yields no value the
        // parameter is not written, so the full value behind a rounded starting text survives.
        if (const auto value = TypedChange(text, editStartText, Utf8(f->GetUnitText()), true))
            f->SetValue(ClampToRange(*value, f->GetRange()));
    } else if (auto* e = AsEnum(controller)) {
        if (const auto value = TypedChange(text, editStartText, {}, false))
            e->SetValue(EnumIndexOfTypedValue(*value, e->GetRange()));
    }
    // Runs whether or not a value was taken, because BeginReadoutEdit made the display active and
    // the interaction has to end either way.
    display.StartHoldTimer();
}

// ---- change handlers ------------------------------------------------------------------------------------

std::function<void()> Knob::MakeChangeHandler(KnobP::InlineEditDecimalPlaces) {
    return [this] { UpdateReadout(); };
}
// The parameter keeps its value; the dial position for that value is worked out anew on the new
// scale.
std::function<void()> Knob::MakeChangeHandler(KnobP::Scale) {
    return [this] { UpdateReadout(); };
}
// The readout shows a new leading-plus or units setting at once, not only at the parameter's next change.
std::function<void()> Knob::MakeChangeHandler(KnobP::DisplayLeadingPlus) {
    return [this] {
        UpdateReadout();
        Invalidate();
    };
}
// A new text alone would not do: the change signal has to be connected to the new parameter as
// well.
std::function<void()> Knob::MakeChangeHandler(KnobP::Controller) {
    return [this] { BindController(); };
}
std::function<void()> Knob::MakeChangeHandler(KnobP::ShowUnits) {
    return [this] { UpdateReadout(); };
}
std::function<void()> Knob::MakeChangeHandler(KnobP::ReadoutDecimalPlaces) {
    return [this] { UpdateReadout(); };
}
std::function<void()> Knob::MakeChangeHandler(KnobP::ReadoutPrecision) {
    return [this] { UpdateReadout(); };
}
std::function<void()> Knob::MakeChangeHandler(KnobP::LabelFont) {
    return [this] { ApplyLabelFont(); };
}
std::function<void()> Knob::MakeChangeHandler(KnobP::LabelTextColor) {
    return [this] { ApplyLabelTextColor(); };
}
std::function<void()> Knob::MakeChangeHandler(KnobP::LabelText) {
    return [this] {
        label->SetText(Read<std::string>(KnobP::LabelText::kName, {}));
        // Applies the current state again instead of simply showing the caption, so a new text
        // that arrives while the readout is up does not push it out.
        ShowLabelOrReadout(static_cast<int32_t>(display.GetState()));
    };
}
std::function<void()> Knob::MakeChangeHandler(KnobP::SpriteSheet) {
    return [this] { ApplySpriteSheet(); };
}
std::function<void()> Knob::MakeChangeHandler(KnobP::Sensitivity) {
    return [this] { dial->sensitivity = Read(KnobP::Sensitivity::kName, 0.0f); };
}
// The spacing is the dial's bottom margin, not a margin of the texts, so it holds for the caption
// and the readout alike.
std::function<void()> Knob::MakeChangeHandler(KnobP::TextImageSpacing) {
    return
        [this] { dial->GetFlex().SetMargin(FlexEdge::Bottom, Read(KnobP::TextImageSpacing::kName, 0.0f)); };
}

}  // namespace Plexa
