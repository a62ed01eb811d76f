// The slider group's keyboard steps, wheel, right-click menu and clipboard.

#include <cmath>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/frame.h"
#include "ui/widgets/numeric/number_exchange.h"
#include "ui/widgets/numeric/slider_group.h"
#include "ui/widgets/numeric/text_popup_menu.h"

namespace UI {

namespace {

float Pow10(float exponent) { return std::pow(10.0f, exponent); }

}  // namespace

// Leaves a fixed end by one handle position, and otherwise steps the value by a power of ten, in
// reciprocal space for ratio scales. The first ordinary step of a held key opens the gesture that
// EndKeyGesture closes.
void SliderGroup::StepByKey(bool up, checked_value<unsigned> magnitude) {
    if (slider == nullptr) return;
    const float v = GetController()->GetValue();
    const int32_t n = slider->GetPosition(), t = TrackLength();
    const Controller::value_range<float> range = GetRange();
    const auto isFixedEnd = [this](float x) { return (fixedMinimum && x == *fixedMinimum) || (fixedMaximum && x == *fixedMaximum); };
    std::optional<float> endStep;
    if (fixedMinimum && n == 0) {
        if (!up) return;
        endStep = magnitude.IsValid() ? PositionToValue(1) : range.max;
    } else if (fixedMaximum && n == t) {
        if (up) return;
        endStep = magnitude.IsValid() ? PositionToValue(t - 1) : range.min;
    }
    if (endStep) {
        float x = *endStep;
        // A fixed end value may lie outside the range, so it skips the clamp that would pull it
        // back inside.
        if (!isFixedEnd(x)) Controller::ClampToRange(range, x);
        ChangeValue(x);
        return;
    }
    float x = 0;
    const int32_t decimals = std::max(0, readoutDecimals);
    const float sign = (up ? 1.0f : -1.0f) * (reversed ? -1.0f : 1.0f);
    if (!magnitude.IsValid()) {
        x = up ? range.max : range.min;
    } else if (IsRatioScale(GetScaleType())) {
        // A symmetric ratio space: 1/2 is 0 and 1/3 is -1, so a step of 1 walks ... 1/3, 1/2, 1, 2, 3 ...
        const auto m = static_cast<float>(magnitude.Value());
        // For example, 0.8 becomes 0.75 here; a step of 0.5 up gives 1.25, and one of 0.5 down
        // gives 0.25, which maps back to 1 / 1.75, about 0.571.
        float w = v < 1.0f ? 2.0f - 1.0f / v : v;
        const float s = keyStepBase ? Pow10(m - 1.0f) * *keyStepBase : Pow10(m - static_cast<float>(decimals));
        w += sign * s;
        x = w < 1.0f ? 1.0f / (2.0f - w) : w;
    } else {
        float s = 0;
        // A valid fixed delta replaces the power-of-ten step, so the size of the magnitude no
        // longer matters.
        const auto fixedDelta = GetProperty<checked_value<float>>("Fixed Key Adjust Delta");
        if (fixedDelta && fixedDelta->IsValid()) {
            s = fixedDelta->Value();
        } else {
            const float m = static_cast<float>(magnitude.Value()) + keyStepExponentOffset.value_or(0.0f);
            // With a base of 0.5, exponents 1 and 2 step by 0.5 and 5. Without a base and with two
            // decimals, they step by 0.1 and 1.
            s = keyStepBase ? Pow10(m - 1.0f) * *keyStepBase : Pow10(m - static_cast<float>(decimals));
        }
        x = v + sign * s;
    }
    Controller::ClampToRange(range, x);
    ChangeValue(x);
    // Repeats of a held key change the value inside the gesture already open, so the whole run
    // gets one undo text.
    if (!keyGestureRunning) {
        keyGestureRunning = true;
        BeginGesture();
    }
}

void SliderGroup::EndKeyGesture() {
    // A key release that follows no gesture-opening step emits no undo text and releases no grab.
    if (!keyGestureRunning) return;
    keyGestureRunning = false;
    EmitUndoText();
    ReleaseGrab();
}

bool SliderGroup::MouseWheel(const Point&, int delta, unsigned modifiers) {
    const Modifiers held = Modifiers::FromBits(modifiers);
    const bool ctrl = held.Has(ModifierFlag::Ctrl), shift = held.Has(ModifierFlag::Shift);
    // A delta of 120 counts as one step; Ctrl makes it a tenth, Shift ten times as much, and both
    // together cancel out.
    float d = static_cast<float>(delta) / 120.0f;
    if (ctrl) d /= 10.0f;
    if (shift) d *= 10.0f;
    // Without a base, two decimals give 0.1 per step and none gives 10.
    d *= keyStepBase ? *keyStepBase : Pow10(1.0f - static_cast<float>(std::max(0, readoutDecimals)));
    if (reversed) d = -d;
    float v = GetController()->GetValue();
    const int32_t t = TrackLength();
    if (wheelMovesPositions) {
        const int32_t p = ValueToPosition(v);
        // With Ctrl, d becomes a fraction of the value gap to the next position, or to the
        // previous one at the track's end. Without it, v becomes a position and d counts
        // positions.
        if (ctrl) d *= p + 1 > t ? v - PositionToValue(p - 1) : PositionToValue(p + 1) - v;
        else v = static_cast<float>(p);
    }
    float x = v + d;
    // From 0.5 with d = 0.1, the reciprocal goes from 2 to 1.9, giving about 0.526.
    if (IsRatioScale(GetScaleType()) && x <= 1.0f) x = 1.0f / (1.0f / v - d);  // below 1 the reciprocal moves
    if (wheelMovesPositions && !ctrl) x = PositionToValue(static_cast<int32_t>(std::fmax(0.0f, x)));
    // This must precede the clamp: reaching an end position selects the fixed value, which the
    // range might not contain.
    if (fixedMinimum && ValueToPosition(x) == 0) x = *fixedMinimum;
    else if (fixedMaximum && ValueToPosition(x) >= t) x = *fixedMaximum;
    const bool fixedEnd = (fixedMinimum && x == *fixedMinimum) || (fixedMaximum && x == *fixedMaximum);
    if (!fixedEnd) Controller::ClampToRange(GetRange(), x);
    sliderTouched.Emit();
    // Read after the signal, so a change made by one of its handlers is not taken for the wheel's
    // own.
    const float before = GetController()->GetValue();
    ChangeValue(x);
    if (GetController()->GetValue() != before) EmitUndoText();
    return true;
}

// ---- menu and clipboard ------------------------------------------------------------------------------------

std::optional<float> SliderGroup::ClipboardValue() const {
    return NumberExchange::Paste(NumberExchange::ClipboardOwner(*this), clipboardFormat, &NumberExchange::ParseWithToFloat);
}

bool SliderGroup::RightMouseDown(const Point& p, unsigned) {
    Frame* frame = GetFrame();
    if (frame == nullptr) return false;
    if (frame->GetCaptureWindow() != nullptr) return true;  // swallowed during another gesture
    if (slider == nullptr) return false;
    const Rect labelArea = label ? Rect::FromXYWH(0, 0, label->Width(), label->Height()) : Rect{0, -1, 0, -1};
    const Rect readoutArea = slider->IsVertical() ? slider->GetVerticalReadoutRect() : slider->GetHorizontalReadoutRect();
    if (!Contains(slider->GetHitRect(), p) && !Contains(readoutArea, p) && !Contains(labelArea, p)) return false;
    TextPopupMenu* menu = TextPopupMenu::ForFrame(frame);
    if (menu == nullptr) return false;
    // The menu is fetched per frame, so items left from an earlier use must go before new ones are
    // added.
    menu->Clear();
    const auto add = [this, menu](const char* text, int id) {
        menu->AddTextItem(String(text)).Connect(*this, [this, id] { RunMenuCommand(id); });
    };
    if (copyPasteItems) add("Copy", kCopy);
    // Paste is offered only if the clipboard yields a number now; RunMenuCommand reads it again,
    // as it can change while the menu is open.
    if (copyPasteItems && ClipboardValue()) add("Paste", kPaste);
    if (editItem) add("Edit", kEdit);
    if (menu->GetItems().empty()) return true;
    menu->ShowAt(p + GetFrameOrigin());
    return true;
}

void SliderGroup::RunMenuCommand(int id) {
    switch (id) {
        // Copies the controller's value, not the rounded readout.
        case kCopy: NumberExchange::Copy(NumberExchange::ClipboardOwner(*this), clipboardFormat, GetController()->GetValue()); return;
        case kPaste: {
            const std::optional<float> value = ClipboardValue();
            if (!value) return;
            // Must come before ChangeValue, or the pasted value would be remembered as the
            // previous one.
            RememberPreviousValue();
            ChangeValue(*value);  // the controller's own limits apply
            EmitUndoText();
            return;
        }
        case kEdit: {
            TextPopupMenu* menu = TextPopupMenu::ForFrame(GetFrame());
            if (menu == nullptr) return;
            menu->Hide();
            inlineEditRequested.Emit();
            return;
        }
        default: return;
    }
}

}  // namespace UI
