#pragma once

// How the numeric widgets exchange one float with the outside: the clipboard value format (a private
// format holding the 4 bytes of a little-endian IEEE float, plus the value as text at 5 decimals) and the
// locale-free reading of a typed number. Bounded: private data above 10000 bytes and text above 1000 bytes
// are not read; NaN and infinity never come back. UI thread only.

#include <cstdint>
#include <functional>
#include <optional>

#include "vnbase/util/string.h"

namespace UI {
class Window;
}

namespace UI::NumberExchange {

/// The clipboard owner for a widget: its frame's native window (null without a frame).
[[nodiscard]] const void* ClipboardOwner(const Window& window);

inline constexpr uint32_t kMaxPrivateBytes = 10000;
inline constexpr uint32_t kMaxTextBytes = 1000;

/// Empties the clipboard and puts the value on it: the private format first, then the text.
void Copy(const void* owner, uint32_t format, float value);

/// The private format when present (even with text beside it: fewer than 4 bytes give none, bytes after
/// the first 4 are ignored); otherwise the clipboard text read by `parse`. None for NaN or infinity.
[[nodiscard]] std::optional<float> Paste(const void* owner, uint32_t format,
                                         const std::function<std::optional<double>(const String&)>& parse);

/// The whole text as a decimal number after String::NormalizeNumberText, with std::from_chars: no locale,
/// one optional leading "+"; "nan", "inf", hexadecimal and anything left over give none.
[[nodiscard]] std::optional<double> ParseDecimal(const String& text);

/// String::ToFloat as a parser for Paste.
[[nodiscard]] std::optional<double> ParseWithToFloat(const String& text);

}  // namespace UI::NumberExchange
