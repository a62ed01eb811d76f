// UTF-8 <-> UTF-16 transcoding for the platform boundary. Like the platform converters without flags, neither
// direction fails: ill-formed input is replaced by U+FFFD (one per maximal ill-formed subpart of UTF-8, one
// per lone surrogate of UTF-16). Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace Util {

[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view utf8);
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace Util
