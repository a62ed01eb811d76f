// The slider group's readout text and typed values.

#include <cmath>

#include "ui/widgets/numeric/slider_group.h"

namespace UI {

namespace {

// Negative decimals count as 0. UpdateReadout relies on this when the integer digits alone use up
// maxTotalDigits: 1234.5 with a limit of 3 gives 3 - 4 = -1.
String Fixed(float value, int32_t decimals) { return String("%1").ArgFloat(value, std::max(0, decimals)); }

// The decimals "Auto-adjust Readout Decimals" adds for a value well below the range's largest magnitude.
int32_t AutoDecimals(float v, const Controller::value_range<float>& range, int32_t decimals, int32_t maxDecimals) {
    // For 0 .. 100, h is 100 and m ends near 100. A value of 50 then gets one extra decimal, 5
    // gets two, 0.5 three and 0.05 four, while 100 itself gets none.
    const float h = std::fmax(std::fabs(range.min), std::fabs(range.max));
    // The float products stay just below each power of ten, so m ends at the power of ten at or below h.
    float m = 1e-5f;
    while (h > m) m *= 10.0f;
    m *= 0.1f;
    // The slight enlargement keeps a value that is exactly a power of ten, such as 10, from
    // falling under its own threshold through float rounding.
    const float u = std::fabs(v) * 1.00001f;
    if (u < m * 0.001f) decimals += 4;
    else if (u < m * 0.01f) decimals += 3;
    else if (u < m * 0.1f) decimals += 2;
    else if (u < m) decimals += 1;
    decimals = std::min(decimals, maxDecimals);
    // Runs after the additions and the cap, so a value of practically zero shows no decimals
    // instead of the four extra ones it has just been given.
    if (std::fabs(double(v)) < 1e-5) decimals = 0;
    return decimals;
}

// Rounds half away from zero before counting, so 9.6 counts as "10" with two digits. The count is
// the length of the text, so a minus sign in it takes a place too.
int32_t IntegerDigits(float v) {
    const double rounded = v >= 0 ? std::floor(double(v) + 0.5) : std::ceil(double(v) - 0.5);
    return static_cast<int32_t>(String::FromDouble(rounded, 0).Length());
}

}  // namespace

// Picks the first source that applies: the enum's item name, the text of a fixed end, then the
// formatted number. The inline edit text is set before any of the early returns, so it follows the
// value even when the readout shows a fixed text.
void SliderGroup::UpdateReadout() {
    if (slider == nullptr) return;
    const float v = GetController()->GetValue();
    if (inlineEditDecimals) slider->inlineEditText = Fixed(v, static_cast<int32_t>(*inlineEditDecimals));
    if (Controller::EnumParam* items = GetReadoutEnumController()) {
        const double rounded = std::round(double(v));
        // The limits come before the cast because converting a double outside uint32 is undefined.
        // Values at or below 0 give item 0.
        const String name = items->GetValueName(rounded <= 0 ? 0u : static_cast<uint32_t>(std::fmin(rounded, 4294967295.0)));
        slider->SetReadoutText(name);
        slider->inlineEditText = name;
        return;
    }
    if (fixedMinimum && v == *fixedMinimum && !fixedMinimumText.IsEmpty()) {
        slider->SetReadoutText(fixedMinimumText);
        return;
    }
    if (fixedMaximum && v == *fixedMaximum && !fixedMaximumText.IsEmpty()) {
        slider->SetReadoutText(fixedMaximumText);
        return;
    }
    // Above 25 decimals the number is not written and the readout keeps its last text; item names
    // and fixed end texts have already been handled.
    if (readoutDecimals > 25) return;
    String text;
    float shown = v;
    if (IsRatioScale(GetScaleType())) {
        // Below 1 a ratio is shown as its reciprocal in parentheses: 0.5 with one decimal reads
        // "(2.0)". SetValueFromText turns that form back into 0.5.
        text = v >= 1.0f ? Fixed(v, readoutDecimals) : String("(%1)").Arg(Fixed(1.0f / v, readoutDecimals));
    } else {
        int32_t d = readoutDecimals;
        if (autoAdjustDecimals) d = AutoDecimals(v, GetRange(), d, maxAutoDecimals);
        // Comes after the automatic decimals so that the digit limit has the last word: with a
        // limit of 4, 12.345 keeps at most two decimals.
        if (maxTotalDigits) d = std::min(d, *maxTotalDigits - IntegerDigits(v));
        if (maxIntegerDigits && IntegerDigits(v) > *maxIntegerDigits) d = 0;
        if (readoutScaleAmount != 1.0f) shown = v * readoutScaleAmount;
        text = Fixed(shown, d);
    }
    if (text == "-0.0") text = String("0.0");
    // The sign follows the number and not the rounded text, so 0.04 with one decimal reads "+0.0".
    if (showPlusSign && shown > 0) text = String("+") + text;
    slider->SetReadoutText(text);
}

void SliderGroup::SetValueFromText(const String& typed) {
    const String text = typed.Trim().ToLower();
    if (Controller::EnumParam* items = GetReadoutEnumController()) {
        const Controller::value_range<uint32_t> range = items->GetRange();
        // The 64-bit counter can step past a range.max of 4294967295; a 32-bit one would wrap to 0
        // and never leave the loop.
        for (uint64_t item = range.min; !range.IsEmpty() && item <= range.max; ++item) {
            if (items->GetValueName(static_cast<uint32_t>(item)).ToLower() != text) continue;
            ChangeValue(static_cast<float>(item));
            EmitUndoText();
        }
        return;
    }
    const auto matchesEnd = [&text](const std::optional<float>& end, const String& endText) {
        return end && !endText.IsEmpty() && endText.Trim().ToLower() == text;
    };
    float value = 0;
    if (matchesEnd(fixedMinimum, fixedMinimumText)) {
        RememberPreviousValue();
        value = *fixedMinimum;  // a fixed end is applied without the range's limit
    } else if (matchesEnd(fixedMaximum, fixedMaximumText)) {
        RememberPreviousValue();
        value = *fixedMaximum;
    } else {
        const bool ratio = IsRatioScale(GetScaleType());
        String number = text;
        bool parenthesised = false;
        // At least three characters means something stands between the parentheses, so "()" is
        // left whole.
        if (ratio && number.Length() >= 3 && number.StartsWith("(") && number.EndsWith(String(")"))) {
            number = number.Mid(1, number.Length() - 2);
            parenthesised = true;
        }
        const std::optional<float> parsed = number.ToFloat();
        // Leaves before RememberPreviousValue and ChangeValue, so text that is no number changes
        // nothing.
        if (!parsed || std::isnan(*parsed)) return;
        float x = *parsed;
        if (readoutScaleAmount != 1.0f) x /= readoutScaleAmount;
        bool reciprocal = parenthesised;
        // On a ratio scale a minus sign also means a reciprocal: -2 and "(2)" both give 0.5.
        if (ratio && x < 0) {
            x = 1.0f / std::fabs(x);
            reciprocal = true;
        } else if (parenthesised && x != 0) {
            x = 1.0f / x;
        }
        const Controller::value_range<float> range = GetRange();
        // Typing 6 into -60 .. 0 means -6.
        if (x > 0 && !reciprocal && range.max == 0.0f && range.min < 0.0f) x = -x;
        RememberPreviousValue();
        // Snapping comes before the clamp, so a snapped value that lands outside the range is
        // still brought back to its end.
        if (snapTypedValues) x = Quantise(x);
        Controller::ClampToRange(range, x);
        value = x;
    }
    ChangeValue(value);
    EmitUndoText();
}

}  // namespace UI
