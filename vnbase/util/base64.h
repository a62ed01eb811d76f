// Base64 of RFC 4648 ("+/" alphabet, "=" padding, no line breaks); the typed-value text form stores byte
// values with it. Pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "vnbase/util/string.h"

namespace Util {

/// 4 x ceil(count / 3) characters; an empty, non-null String for no bytes.
[[nodiscard]] String Base64Encode(uint32_t count, const uint8_t* bytes);

/// Replaces out by the decoded bytes. Characters outside the alphabet (line breaks) are skipped, a "=" in
/// the middle does not end the text, and an incomplete last group without its padding is dropped.
void Base64Decode(const String& text, std::vector<uint8_t>& out);

}  // namespace Util
