#pragma once

// Text forms of the plain property values: integers (decimal, or hexadecimal as stored files have them),
// floats and booleans. Free, reentrant functions; a text that does not read gives no value.

#include <optional>
#include <string>

namespace Plexa {

/// Decimal: "-12".
[[nodiscard]] std::string IntToText(int value);
/// Decimal with white space around it ('' is 0); failing that, a text of hexadecimal digits only, or one
/// holding "0x", as the 32-bit C conversion strtoul(base 16) reads it, its 32 bits taken as signed ('ff' 255,
/// 'ffffffff' -1, '-0x10' -16; a decimal number too large for 32 bits is read again that way and saturates to
/// -1). Anything else: no value ('0X1A', '12px').
[[nodiscard]] std::optional<int> IntFromText(const std::string& text);

/// FormatFloatTrimmed.
[[nodiscard]] std::string FloatToText(float value);
/// The text up to its first 'f' as a number ('2.5f' is 2.5, 'inf' does not read); never NaN or infinite.
[[nodiscard]] std::optional<float> FloatFromText(const std::string& text);

/// "true" or "false".
[[nodiscard]] std::string BoolToText(bool value);
/// "1" or "true", "0" or "false", letters in any case; nothing else.
[[nodiscard]] std::optional<bool> BoolFromText(const std::string& text);

}  // namespace Plexa
