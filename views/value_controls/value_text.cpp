/*
 * Turns parameter values into positions and texts, and positions, typed text and keys back into
 * values or moves. Scales go through Remap and a finiteness check, so a custom scale function
 * cannot hand on NaN or infinity. Typed text is read by the unit forms first and as a plain number
 * second, while enum positions and typed enum values share one conversion to an index. No state is
 * kept between calls.
 */
#include "views/value_controls/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "vnbase/util/string.h"

namespace Plexa {

namespace {

using ModifierBits::kCoarse;
using ModifierBits::kFine;
constexpr float kKiloMultiplier = 1000;

// Turns NaN and both infinities into none, so that callers choose their own fallback.
[[nodiscard]] std::optional<float> Finite(float value) {
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// The size test comes first because the subtraction would wrap for a suffix longer than the text.
// An empty suffix matches every text.
[[nodiscard]] bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

[[nodiscard]] std::string RemoveAll(std::string text, std::string_view what) {
    // An empty pattern is found at every position and erases nothing, so the loop would not end.
    if (what.empty()) return text;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

/// Lower-cased (A to Z only), trimmed, every inner run of white space one blank.
[[nodiscard]] std::string Canonical(std::string_view text) {
    std::string out;
    bool pendingBlank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            // Set only once something has been written, which drops leading blanks. A trailing run
            // leaves the flag set, but no further character comes to write the blank.
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank) out.push_back(' ');
        pendingBlank = false;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

[[nodiscard]] std::optional<float> Number(const std::string& text) {
    // Reached when a suffix was the whole entry: "k" alone leaves an empty text and gives none.
    if (text.empty()) return std::nullopt;
    return String(text).ToFloat();
}

[[nodiscard]] std::optional<float> Times1000(std::optional<float> value) {
    if (!value) return std::nullopt;
    // Checked after the product, which can overflow: 1e36 is a valid float, but 1e39 is not.
    return Finite(*value * kKiloMultiplier);
}

[[nodiscard]] std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != ' ') out.push_back(c);
    return out;
}

}  // namespace

FloatScale FloatScale::Linear() {
    return FloatScale{
        [](float value, FloatRange range) { return Remap(value, range.min, range.max, 0, 1); },
        [](float position, FloatRange range) { return Remap(position, 0, 1, range.min, range.max); },
        "linear",
    };
}

float Remap(float x, float a0, float a1, float b0, float b1) noexcept {
    const float d = a1 >= a0 ? a1 - a0 : 0;
    const float e = b1 >= b0 ? b1 - b0 : 0;
    // A source without width maps everything to the target's start instead of dividing by zero.
    if (!(d > 0)) return b0;
    // x is not limited to the source: 150 on 0 to 100 lands at 1.5 of a 0 to 1 target.
    return b0 + (x - a0) / d * e;
}

float ScalePosition(const FloatScale& scale, float value, FloatRange range) {
    // Calling an empty std::function throws, so a scale without functions is caught here.
    if (!scale.toNormalised) return 0;
    return Finite(scale.toNormalised(value, range)).value_or(0);
}

// None instead of 0, because 0 can be a genuine parameter value and the caller must be able to
// tell the two apart.
std::optional<float> ScaleValue(const FloatScale& scale, float position, FloatRange range) {
    if (!scale.fromNormalised) return std::nullopt;
    return Finite(scale.fromNormalised(position, range));
}

float ClampPosition(float position) noexcept {
    if (!(position > 0)) return 0;  // NaN too
    return std::min(position, 1.0f);
}

int32_t ClampDecimalPlaces(int32_t places) noexcept { return std::clamp(places, 0, kMaxDecimalPlaces); }

std::string FormatFixed(float value, int32_t places) {
    // The inner braces take the number of decimals from the second argument.
    return fmt::format("{:.{}f}", value, ClampDecimalPlaces(places));
}

int32_t ReadoutDecimals(float value, int32_t places, std::optional<int32_t> precision) noexcept {
    if (precision) {
        // Digits of the integer part; exact for every power of ten a float can hold.
        const double whole = std::trunc(std::fabs(static_cast<double>(value)));
        int32_t digits = 0;
        // 123.456 passes 1, 10 and 100, giving 3 digits; 0.5 gives none. The limit of 40 ends the
        // loop for infinity, which stays at or above every power.
        for (double power = 1; whole >= power && digits < 40; power *= 10) ++digits;
        // With 3 digits and precision 4, one decimal is left, so 123.456 reads "123.5" even if
        // places is 2. The 64-bit type keeps a very negative precision from overflowing.
        const int64_t left = static_cast<int64_t>(*precision) - digits;
        places = std::min<int64_t>(places, std::max<int64_t>(left, 0));
    }
    return ClampDecimalPlaces(places);
}

std::string FormatReadout(float value, std::string_view unitText, const ReadoutFormat& format) {
    // The sign follows the value before rounding, so 0.001 at two places reads "+0.00".
    std::string text = format.leadingPlus && value > 0 ? "+" : "";
    text += FormatFixed(value, ReadoutDecimals(value, format.places, format.precision));
    if (format.showUnits && !unitText.empty()) {
        if (format.unitSeparator) text += ' ';
        text += unitText;
    }
    return text;
}

std::optional<float> ParseValueText(std::string_view text, std::string_view unitText) {
    const std::string s = Canonical(text);
    // A matching suffix decides the outcome: if the rest is no number, the later forms are not
    // tried.
    if (EndsWith(s, "k")) return Times1000(Number(RemoveAll(s, "k")));
    // Every text ends with an empty unit, so without this return a bare number would be read here
    // instead of by ParsePlainNumber.
    if (unitText.empty()) return std::nullopt;
    // Built piece by piece: "k" + text trips a false -Wrestrict of the release build.
    std::string kiloUnit(1, 'k');
    kiloUnit.append(unitText);
    // Must precede the bare unit: with unit "hz", "2khz" also ends in "hz", and removing only that
    // would leave "2k".
    if (EndsWith(s, kiloUnit)) return Times1000(Number(RemoveAll(s, kiloUnit)));
    if (EndsWith(s, unitText)) return Number(RemoveAll(s, unitText));
    return std::nullopt;
}

std::optional<float> ParsePlainNumber(std::string_view text) {
    // from_chars takes no '+'; a sign before another sign stays refused.
    if (!text.empty() && text.front() == '+' && (text.size() < 2 || (text[1] != '-' && text[1] != '+')))
        text.remove_prefix(1);
    float value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Comparing stop with the end refuses trailing characters such as "12x". Empty text and
    // numbers too large for a float come back as errors.
    if (error != std::errc() || stop != end) return std::nullopt;
    return Finite(value);
}

std::optional<float> TypedChange(std::string_view typed, std::string_view startText, std::string_view unitText,
                                 bool withUnitForms) {
    std::optional<float> value = withUnitForms ? ParseValueText(typed, unitText) : std::nullopt;
    if (!value) value = ParsePlainNumber(typed);
    if (!value) return std::nullopt;
    // Compares characters, not numbers: with "33.34" offered, "33.34" changes nothing but "33.340"
    // sets 33.34. Only the blank character is ignored, not tabs.
    if (WithoutBlanks(typed) == WithoutBlanks(startText)) return std::nullopt;
    return value;
}

float ClampToRange(float value, FloatRange range) noexcept {
    (void)Controller::ClampToRange(range, value);
    return value;
}

std::optional<KeyMove> ArrowKeyMove(int32_t key, uint32_t modifiers) noexcept {
    float base = (modifiers & kCoarse) != 0 ? 10.0f : 1.0f;
    // Both modifiers together cancel out: 10 × 0.1 is a step of 1 again. The enum steps below
    // ignore modifiers.
    if ((modifiers & kFine) != 0) base *= 0.1f;
    using T = KeyMove::Target;
    switch (key) {
        case 33: return KeyMove{T::Step, base * 10, 2};
        case 34: return KeyMove{T::Step, -base * 10, -2};
        case 35: return KeyMove{T::Minimum, 0, 0};
        case 36: return KeyMove{T::Maximum, 0, 0};
        case 37:
        case 40: return KeyMove{T::Step, -base, -1};
        case 38:
        case 39: return KeyMove{T::Step, base, 1};
        default: return std::nullopt;
    }
}

uint32_t EnumIndexAt(float position, Controller::value_range<uint32_t> range) noexcept {
    const float a = static_cast<float>(range.min), b = static_cast<float>(range.max);
    const float x = (b - a) * ClampPosition(position) + a;
    // Adding half before the truncation rounds to the nearest index: on 0 to 4, position 0.6 gives
    // 2.4, then 2.9, then index 2; position 0.7 gives 2.8, then 3.3, then index 3.
    return EnumIndexOfTypedValue(x < 0 ? x - 0.5f : x + 0.5f, range);
}

float EnumPosition(uint32_t index, Controller::value_range<uint32_t> range) noexcept {
    const float a = static_cast<float>(range.min), b = static_cast<float>(range.max);
    if (a == b) return 0;
    // Subtracting as floats lets an index below the minimum give a negative position, where
    // unsigned arithmetic would wrap.
    return Finite((static_cast<float>(index) - a) / (b - a)).value_or(0);
}

uint32_t EnumIndexOfTypedValue(float value, Controller::value_range<uint32_t> range) noexcept {
    if (!std::isfinite(value)) return range.min;
    // Held to the range before the conversion, which is undefined for values an index cannot hold.
    const double low = range.min, high = std::max(range.min, range.max);
    return static_cast<uint32_t>(std::clamp(std::trunc(static_cast<double>(value)), low, high));
}

}  // namespace Plexa
