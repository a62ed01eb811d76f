/*
 * Writes bytes as text with a digit table and fixed ASCII ranges, so the locale has no influence.
 * GuidToString and UrlEncode both build a std::string, use AppendHexByte for their digits and move
 * the result into a String.
 */
#include "vnbase/util/text_codes.h"

#include <array>
#include <string>

namespace Util {

void Detail::AppendHexByte(std::string& out, uint8_t byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

namespace {

constexpr bool IsAsciiAlphanumeric(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool IsBlank(uint8_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

}  // namespace

String GuidToString(const uint8_t* bytes) {
    if (bytes == nullptr) return {};
    constexpr std::array<int, 5> kGroupSizes = {4, 2, 2, 2, 6};
    std::string text;
    text.reserve(36);
    int index = 0;
    for (const int size : kGroupSizes) {
        // `index` runs on across the groups from 0 to 15, so only the first group has no "-"
        // before it: 32 digits and 4 dashes fill the 36 reserved characters.
        if (index > 0) text += '-';
        for (int i = 0; i < size; ++i)
            Detail::AppendHexByte(text, bytes[index++]);
    }
    return String(std::move(text));
}

String UrlEncode(const String& text, const String& blankReplacement) {
    std::string encoded;
    encoded.reserve(text.Utf8().size());
    for (const char c : text.Utf8()) {
        const auto byte = static_cast<uint8_t>(c);
        if (IsAsciiAlphanumeric(byte)) {
            encoded += c;
        } else if (IsBlank(byte)) {
            // Inserted as it stands, not encoded again: a replacement of "%20" stays "%20".
            encoded += blankReplacement.Utf8();
        } else {
            encoded += '%';
            Detail::AppendHexByte(encoded, byte);
        }
    }
    return String(std::move(encoded));
}

}  // namespace Util
