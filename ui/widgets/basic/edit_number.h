#pragma once

// The number an edit field may hold: how typed text is validated into a clamped number and how the number
// is printed back, in decimal or (with hexadecimal input) as "0x" hex. Numbers are read and printed with the
// base library's locale-free calls. Any thread; plain values.
//
// Hexadecimal text shows the clamped number, as the decimal path does: "0x1FF" typed into [0, 255] becomes
// "0xFF" with the number 255, so the text never shows a number the field does not hold. A text in range is
// printed as typed, only in upper-case digits.

#include <cstdint>
#include <optional>

#include "vnbase/util/string.h"

namespace UI {

struct EditNumberFormat {
    /// Numbers are handled only while maximum >= minimum; the initial range handles none.
    float minimum = 1.0f;
    float maximum = 0.0f;
    /// Digits after the point.
    int32_t decimals = 1;
    /// Bound for the digits automatic decimals add.
    int32_t maximumDecimals = 2;
    /// Adds decimals for values that are small against the range.
    bool automaticDecimals = false;
    /// Also accepts "0x" or "$" followed by hexadecimal digits.
    bool hexadecimalInput = false;

    [[nodiscard]] bool HandlesNumbers() const noexcept { return maximum >= minimum; }
};

/// The digits after the point FormatNumber prints for `number`.
[[nodiscard]] int32_t DecimalsFor(const EditNumberFormat& format, float number) noexcept;

/// A null String for an unset number; otherwise the number with DecimalsFor digits after the point.
[[nodiscard]] String FormatNumber(const EditNumberFormat& format, std::optional<float> number);

/// Validates typed text in place and returns the number it holds (clamped into the range), or none. Without
/// a range, or for an empty text, the text stays and there is no number. A decimal number is reformatted; a
/// hexadecimal one (with hexadecimal input) becomes "0x" and upper-case digits; a text that is neither is
/// cleared to a null String, except that with hexadecimal input a text without a prefix is kept.
[[nodiscard]] std::optional<float> ValidateNumericText(const EditNumberFormat& format, String& text);

}  // namespace UI
