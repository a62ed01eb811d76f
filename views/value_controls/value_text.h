#pragma once

// The numbers behind the toolkit's value controls (scrub text, knob, dial): the float scale that maps a
// parameter value to a normalised position and back, the readout and edit texts, the typed-text parser,
// the step of the arrow, page, Home and End keys, and the enum index of a position. Every result is
// finite: a range without width, a NaN or a typed "inf" gives a safe value or none, never a NaN that a
// parameter would pass on to the audio side. Pure functions; any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "controller/value_range.h"

namespace Plexa {

using FloatRange = Controller::value_range<float>;

/// The modifier bits of the view events (ModifierEvent::modifiers) the value controls read.
namespace ModifierBits {
inline constexpr uint32_t kWindows = 2, kControl = 4, kAlt = 16, kShift = 32;
/// Coarse steps: Shift. Fine steps: the Windows key or Control.
inline constexpr uint32_t kCoarse = kShift, kFine = kWindows | kControl;
}  // namespace ModifierBits

/// Maps a parameter value within its range to a position 0..1 and back. Copied by value.
struct FloatScale {
    std::function<float(float value, FloatRange range)> toNormalised;
    std::function<float(float position, FloatRange range)> fromNormalised;
    std::string name;

    /// "linear": the remap both ways.
    [[nodiscard]] static FloatScale Linear();
};

/// x from [a0, a1] to [b0, b1]; a reversed source or target counts as width 0. A source of width 0 gives
/// b0 instead of dividing by zero.
[[nodiscard]] float Remap(float x, float a0, float a1, float b0, float b1) noexcept;

/// The scale's position of value, or 0 when the scale has no function or answers no finite number (a
/// range without width). Not clamped: a value outside the range lies outside 0..1.
[[nodiscard]] float ScalePosition(const FloatScale& scale, float value, FloatRange range);
/// The scale's value at position, or none when the scale has no function or answers no finite number.
[[nodiscard]] std::optional<float> ScaleValue(const FloatScale& scale, float position, FloatRange range);

/// A position limited to 0..1; NaN gives 0.
[[nodiscard]] float ClampPosition(float position) noexcept;

/// Decimal places and precisions read from properties are held to this range, so the formatter never
/// refuses a negative count nor builds a huge text.
inline constexpr int32_t kMaxDecimalPlaces = 20;
[[nodiscard]] int32_t ClampDecimalPlaces(int32_t places) noexcept;

/// Fixed-point text with exactly `places` decimals (held to 0..20).
[[nodiscard]] std::string FormatFixed(float value, int32_t places);

/// The decimals a readout shows: `places`, limited by `precision` significant digits when given (the digits
/// of the integer part, without sign, count first; none left gives 0). Held to 0..20.
[[nodiscard]] int32_t ReadoutDecimals(float value, int32_t places, std::optional<int32_t> precision) noexcept;

struct ReadoutFormat {
    int32_t places = 2;
    std::optional<int32_t> precision;
    bool leadingPlus = false;
    bool showUnits = true;
    /// One blank between number and unit text.
    bool unitSeparator = true;
};

/// Sign ("+" only above 0 with leadingPlus), the number, then the unit text when shown and not empty.
[[nodiscard]] std::string FormatReadout(float value, std::string_view unitText, const ReadoutFormat& format);

/// The typed forms of a value: lower-cased (ASCII), trimmed, inner white space as one blank; a trailing
/// "k" multiplies by 1000 (every "k" is removed); else a trailing "k" plus the unit text multiplies by
/// 1000, or a trailing unit text is removed (every occurrence). The unit text is compared as given, so a
/// unit with capitals never matches. None without a matching suffix, or when the rest is no finite number.
[[nodiscard]] std::optional<float> ParseValueText(std::string_view text, std::string_view unitText);

/// The whole text as a plain number (an optional sign, C-locale digits, an exponent); no white space, no
/// other character. Non-finite values ("nan", "inf") give none.
[[nodiscard]] std::optional<float> ParsePlainNumber(std::string_view text);

/// What an accepted inline edit sets: the unit forms first (when `withUnitForms`), then the plain number;
/// none when neither reads or when the text equals the offered start text apart from blanks, so that
/// confirming the offered text never rounds the value to the editing decimals.
[[nodiscard]] std::optional<float> TypedChange(std::string_view typed, std::string_view startText,
                                               std::string_view unitText, bool withUnitForms);

/// A value held to the range; a reversed range clamps as Controller::ClampToRange does.
[[nodiscard]] float ClampToRange(float value, FloatRange range) noexcept;

/// What a key does to a value: move by a step, or go to an end of the range.
struct KeyMove {
    enum class Target : int32_t { Step = 0, Minimum = 1, Maximum = 2 };
    Target target = Target::Step;
    /// Float step: 1, × 10 with Shift, × 0.1 with Ctrl or the Windows key; page keys ten of those.
    float step = 0;
    /// Enum step: ±1, ±2 for the page keys.
    int32_t enumStep = 0;
};
/// Page Up 33, Page Down 34, End 35 (minimum), Home 36 (maximum), Left 37, Up 38, Right 39, Down 40; none
/// for any other key. Modifiers are the view events' flags.
[[nodiscard]] std::optional<KeyMove> ArrowKeyMove(int32_t key, uint32_t modifiers) noexcept;

/// The enum index nearest to position (0..1 across the range), rounded half away from zero and held to
/// the range.
[[nodiscard]] uint32_t EnumIndexAt(float position, Controller::value_range<uint32_t> range) noexcept;
/// The position of an index across the range; 0 for a range with equal ends.
[[nodiscard]] float EnumPosition(uint32_t index, Controller::value_range<uint32_t> range) noexcept;
/// A typed enum value: truncated toward zero after it was held to the range (negative entries select the
/// minimum instead of wrapping to a huge index).
[[nodiscard]] uint32_t EnumIndexOfTypedValue(float value, Controller::value_range<uint32_t> range) noexcept;

}  // namespace Plexa
