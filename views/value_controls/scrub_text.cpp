/*
 * Shows a float parameter as text and lets the user change it by dragging, wheel, arrow keys or
 * typing. Drags and wheel turns add to a stored position, which the scale converts to a parameter
 * value; keys and typed text set the value directly, held to the range. The parameter's changed
 * signal leads back to UpdateReadout, which refreshes both text and position, so the next movement
 * starts from the parameter's value. Initialize must run before use, since it installs the edit
 * callbacks and makes the connection. A drag holds a parameter gesture from press to release.
 */
#include "views/value_controls/scrub_text.h"

#include <cmath>
#include <utility>

#include "views/draw/draw_context.h"
#include "views/value_controls/accessible_param.h"

namespace Plexa {

namespace {

using ModifierBits::kCoarse;
using ModifierBits::kFine;
constexpr int32_t kF2 = 113, kKeypadEnter = 4096;

}  // namespace

namespace P = ScrubTextProperties;

ScrubText::ScrubText(const RectF& initialFrame)
    : EditText(initialFrame),
      HasProperties<ScrubText, ScrubTextProperties::List>(*this),
      HasFlexItemProperties<ScrubText>(*this) {
    RegisterUIControlProperties();
    SetEditTrigger(Primitive::InPlaceEditing::kDoubleClickTrigger);
}

ScrubText::~ScrubText() = default;

void ScrubText::Initialize() {
    // StartText supplies the text an edit opens with and Commit receives what was typed; both look
    // the parameter up again when they run.
    SetEditCallbacks(Primitive::EditCallbacks{[this] { return StartText(); },
                                              [this](std::string& text) { Commit(text); }, {}});
    BindController();
    UpdateReadout();
    textFace = ResolveTypeface(GetFont());
    GetBackingWindow().wantsAllMouseMoves = true;
}

::Controller::FloatParam* ScrubText::GetController() {
    // Read from the property at each call, so no copy of the pointer can lag behind a rebinding.
    // It is null while no parameter is set, which callers have to expect.
    return Read<::Controller::FloatParam*>(P::Controller::kName, nullptr);
}

// GetController is not const, so the const accessors cast to reach it; they only read the
// parameter.
double ScrubText::GetValue() const { return ReadAccessibleParam(const_cast<ScrubText*>(this)->GetController()).value; }
double ScrubText::GetMinimum() const { return ReadAccessibleParam(const_cast<ScrubText*>(this)->GetController()).minimum; }
double ScrubText::GetMaximum() const { return ReadAccessibleParam(const_cast<ScrubText*>(this)->GetController()).maximum; }

void ScrubText::SetValueByUser(float value) {
    WriteAccessibleParam(GetController(), value);
    ReportInteractionFinished(String(GetText()));
}

Connection ScrubText::ConnectAccessibleChange(const Trackable& tracker, std::function<void()> changed) {
    return ConnectAccessibleParam(GetController(), tracker, std::move(changed));
}

void ScrubText::BindController() {
    // The old connection goes first, so a parameter that is no longer shown cannot update the
    // readout, even when the new one is null. In that case the last text and position remain,
    // because UpdateReadout returns early.
    controllerConnection.Disconnect();
    if (::Controller::FloatParam* controller = GetController())
        controllerConnection = controller->GetChangedSignal().Connect(GetBackingWindow(),
                                                                      [this](const float&) { UpdateReadout(); });
    UpdateReadout();
}

void ScrubText::UpdateReadout() {
    ::Controller::FloatParam* controller = GetController();
    if (controller == nullptr) return;
    const float value = controller->GetValue();
    // Keeps the drag and wheel position in step with changes made elsewhere, such as by keys,
    // typing or automation; otherwise the next movement would start from an outdated place.
    position = ClampPosition(
        ScalePosition(Read(P::Scale::kName, FloatScale::Linear()), value, controller->GetRange()));
    const ReadoutFormat format{Read(P::ReadoutDecimalPlaces::kName, 0), std::nullopt,
                               Read(P::DisplayLeadingPlus::kName, false), Read(P::ShowUnits::kName, false), true};
    const String unit = controller->GetUnitText();
    SetText(FormatReadout(value, unit.IsNull() ? std::string() : unit.Utf8(), format));
}

void ScrubText::Draw(const RectF& bounds, DrawContext& dc) {
    // One unit is left free on each side, so the border, 1 wide and centred on this rectangle,
    // stays within the bounds. Bounds of 60 × 20 give an inset of 58 × 18.
    const Rect inset{{bounds.origin.x + 1, bounds.origin.y + 1}, {bounds.size.width - 2, bounds.size.height - 2}};
    if (const auto fill = Read<std::optional<Color>>(P::BackgroundColor::kName, std::nullopt)) {
        dc.fillColor = *fill;
        dc.antiAlias = true;
        dc.FillRect(inset);
    }
    // The stroke colour carries the border's alpha; the context's opacity stays, so neither the border
    // nor the text after it takes that alpha twice.
    if (const auto border = Read<std::optional<Color>>(P::BorderColor::kName, std::nullopt)) {
        dc.strokeColor = *border;
        dc.strokeWidth = 1.0f;
        dc.antiAlias = true;
        dc.StrokeRect(inset);
    }
    Label::Draw(bounds, dc);
}

void ScrubText::MouseDown(Event& event) {
    const auto* mouse = dynamic_cast<MouseEvent*>(&event);
    if (mouse == nullptr) return;
    // Tested before the scrub switch, so a double click opens the edit even where scrubbing is
    // off.
    if (mouse->clickCount == 2) {
        editing.Press(event);  // the double-click trigger arms; the release begins the edit
        return;
    }
    if (!Read(P::EnableScrub::kName, false)) {
        event.ignored = true;
        return;
    }
    ::Controller::FloatParam* controller = GetController();
    if (controller == nullptr) return;
    if ((ModifiersOf(event) & ModifierBits::kAlt) != 0) {
        // The reset returns without starting a drag, so the release that follows reports no
        // finished interaction.
        controller->ResetToDefault();
        return;
    }
    dragAnchor = mouse->position;
    dragging = true;
    // Held until MouseUp releases it, so all changes of one drag belong to a single gesture.
    gesture = ::Controller::GrabParam<float>(*controller);
}

void ScrubText::MouseMove(Event& event) {
    const auto* mouse = dynamic_cast<MouseEvent*>(&event);
    if (!dragging || mouse == nullptr) return;
    const float dy = dragAnchor.y - mouse->position.y;  // moving up is positive
    // The anchor follows the pointer, so each event adds only its own movement. A drag past the
    // end of the range is not stored up: turning back moves the value at once. Movement made while
    // the sensitivity is 0 is dropped as well.
    dragAnchor = mouse->position;
    const float sensitivity = Read(P::Sensitivity::kName, 0.0f);
    if (sensitivity > 0) MovePosition(sensitivity * dy * kDragFactor);
}

void ScrubText::MouseUp(Event& /*event*/) {
    // TakeArmed is asked before the drag check because a double click arms the edit without
    // starting a drag.
    if (editing.TakeArmed()) (void)BeginEdit();
    if (!dragging) return;
    dragging = false;
    // The gesture is closed before the report, so whoever hears the report finds the parameter
    // already released.
    gesture.reset();
    ReportInteractionFinished(String(GetText()));
}

void ScrubText::Scroll(Event& event) {
    if (!Read(P::EnableScrub::kName, false)) {
        event.ignored = true;
        return;
    }
    const auto* wheel = dynamic_cast<ScrollEvent*>(&event);
    const float sensitivity = Read(P::Sensitivity::kName, 0.0f);
    // The step divides by the sensitivity: at or below 0 the wheel has no effect.
    if (wheel == nullptr || !(sensitivity > 0)) return;
    float step = wheel->deltaY * kWheelFactor / sensitivity;
    const uint32_t modifiers = ModifiersOf(event);
    // Both modifiers together cancel out, since 10 × 0.1 leaves the step unchanged.
    if ((modifiers & kCoarse) != 0) step *= 10;
    if ((modifiers & kFine) != 0) step *= 0.1f;
    MovePosition(step);
}

void ScrubText::MovePosition(float delta) {
    ::Controller::FloatParam* controller = GetController();
    // Infinite or NaN movement is refused here, before it can reach the stored position.
    if (controller == nullptr || !std::isfinite(delta)) return;
    // Position 0.95 plus 0.1 is held at 1. If the scale yields no value for the new position, the
    // parameter keeps its old one.
    position = ClampPosition(position + delta);
    if (const std::optional<float> value =
            ScaleValue(Read(P::Scale::kName, FloatScale::Linear()), position, controller->GetRange()))
        controller->SetValue(*value);
}

int32_t ScrubText::KeyDown(Event& event) {
    const auto* key = dynamic_cast<KeyboardEvent*>(&event);
    if (key == nullptr) return 0;
    if (const std::optional<KeyMove> move = ArrowKeyMove(key->key, ModifiersOf(event))) {
        if (::Controller::FloatParam* controller = GetController()) {
            const FloatRange range = controller->GetRange();
            switch (move->target) {
                case KeyMove::Target::Step:
                    // A step beyond the range stops at its end: in a range of 0 to 10, a value of
                    // 9.5 and a step of 1 give 10.
                    controller->SetValue(ClampToRange(controller->GetValue() + move->step, range));
                    break;
                case KeyMove::Target::Minimum: controller->SetValue(range.min); break;
                case KeyMove::Target::Maximum: controller->SetValue(range.max); break;
            }
        }
    } else if (key->key != kF2 && key->key != kKeypadEnter) {
        return 0;
    }
    // Remembers the keys taken here for KeyUp; repeated presses of a held key leave one entry. F2
    // and the keypad's Enter do nothing more until their release.
    pressedKeys.insert(key->key);
    return 1;
}

int32_t ScrubText::KeyUp(Event& event) {
    const auto* key = dynamic_cast<KeyboardEvent*>(&event);
    // A release counts only if its press was taken here, so a key pressed while something else had
    // the focus cannot open an edit.
    if (key == nullptr || pressedKeys.erase(key->key) == 0) return 0;
    if (key->key == kF2 || key->key == kKeypadEnter) {
        (void)BeginEdit();
        return 0;
    }
    return 1;
}

std::optional<std::string> ScrubText::StartText() {
    ::Controller::FloatParam* controller = GetController();
    // Kept so that Commit can compare the typed text with what the edit opened with. It has its
    // own decimal places and carries no unit, unlike the readout.
    editStartText = controller != nullptr
                        ? FormatFixed(controller->GetValue(), Read(P::InlineEditDecimalPlaces::kName, 0))
                        : std::string();
    return editStartText;
}

void ScrubText::Commit(std::string& text) {
    ::Controller::FloatParam* controller = GetController();
    if (controller == nullptr) return;
    const String unit = controller->GetUnitText();
    // Text that yields no value leaves the parameter alone. A typed 12 in a range of 0 to 10 is
    // stored as 10.
    if (const std::optional<float> value =
            TypedChange(text, editStartText, unit.IsNull() ? std::string() : unit.Utf8(), true))
        controller->SetValue(ClampToRange(*value, controller->GetRange()));
}

// ---- change handlers ------------------------------------------------------------------------------------

std::function<void()> ScrubText::MakeChangeHandler(P::InlineEditDecimalPlaces) {
    return [this] { UpdateReadout(); };
}
// Needs no handler: the press and wheel handlers read the property at each event. The same holds
// for Sensitivity below.
std::function<void()> ScrubText::MakeChangeHandler(P::EnableScrub) { return {}; }
std::function<void()> ScrubText::MakeChangeHandler(P::DisplayLeadingPlus) {
    return [this] {
        UpdateReadout();
        Invalidate();
    };
}
std::function<void()> ScrubText::MakeChangeHandler(P::BackgroundColor) {
    return [this] { Invalidate(); };
}
std::function<void()> ScrubText::MakeChangeHandler(P::BorderColor) {
    return [this] { Invalidate(); };
}
std::function<void()> ScrubText::MakeChangeHandler(P::Scale) {
    // A new scale leaves the parameter's value alone but gives it another position, which has to
    // be computed again before the next drag or wheel step.
    return [this] { UpdateReadout(); };
}
std::function<void()> ScrubText::MakeChangeHandler(P::Controller) {
    // Rebinding, and not just a new readout, is needed to move the changed connection to the new
    // parameter.
    return [this] { BindController(); };
}
std::function<void()> ScrubText::MakeChangeHandler(P::ShowUnits) {
    return [this] { UpdateReadout(); };
}
std::function<void()> ScrubText::MakeChangeHandler(P::ReadoutDecimalPlaces) {
    return [this] { UpdateReadout(); };
}
std::function<void()> ScrubText::MakeChangeHandler(P::Font) {
    return [this] {
        const Typeface font = Read(P::Font::kName, Typeface());
        // The held face is replaced together with the label's font, so the two stay matched after
        // each change.
        textFace = ResolveTypeface(font);
        SetFont(font);
    };
}
std::function<void()> ScrubText::MakeChangeHandler(P::TextColor) {
    return [this] { SetTextColor(Read(P::TextColor::kName, Color{0, 0, 0, 0})); };
}
std::function<void()> ScrubText::MakeChangeHandler(P::Sensitivity) { return {}; }

}  // namespace Plexa
