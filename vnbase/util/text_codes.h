#pragma once

// Byte-exact text forms for identifiers and web forms: the text of a GUID and the percent-encoding of form
// fields. Pure functions, callable from any thread.

#include <cstdint>
#include <string>

#include "vnbase/util/string.h"

namespace Util {

/// The 16 bytes at `bytes`, in stored order (no byte order swapped), as upper-case hexadecimal in groups of
/// 4, 2, 2, 2 and 6 bytes joined by "-": "00112233-4455-6677-8899-AABBCCDDEEFF". A null pointer gives a
/// null String.
[[nodiscard]] String GuidToString(const uint8_t* bytes);

/// Percent-encodes `text` byte by byte: ASCII letters and digits stay, blank, TAB, LF, VT, FF and CR become
/// `blankReplacement`, and every other byte (0x80 and above included) becomes "%" and two upper-case
/// hexadecimal digits. The result is never null.
[[nodiscard]] String UrlEncode(const String& text, const String& blankReplacement);

namespace Detail {

/// Appends `byte` as two upper-case hexadecimal digits.
void AppendHexByte(std::string& out, uint8_t byte);

}  // namespace Detail
}  // namespace Util
