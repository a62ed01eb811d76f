/*
 * Writes ints, floats and booleans as text and reads them back, mostly through String. An int is
 * tried as decimal first and then as hexadecimal, with 32-bit results even where unsigned long has
 * 64 bits.
 */
#include "properties/text_forms/basic_text.h"

#include <algorithm>
#include <cstdint>

#include "properties/text_forms/number_text.h"
#include "vnbase/util/string.h"

namespace Plexa {
namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// strtoul(text, nullptr, 16) where unsigned long has 32 bits: white space, a sign, an optional "0x" before a
// digit, digits up to the first other byte; 0 without digits; 0xFFFFFFFF when the digits do not fit, and a
// minus sign negates modulo 2^32.
uint32_t StrToUL32Hex(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsAsciiSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // Skipped only before a digit: a bare "0x" reads its "0" and stops at the "x", giving 0.
    if (at + 2 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        HexDigitValue(text[at + 2]) >= 0) {
        at += 2;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; at < text.size() && HexDigitValue(text[at]) >= 0; ++at) {
        // Further digits are passed over once the value exceeds 32 bits, so the 64-bit sum cannot
        // wrap.
        if (overflow) continue;
        value = value * 16 + static_cast<uint64_t>(HexDigitValue(text[at]));
        overflow = value > UINT32_MAX;
    }
    if (overflow) return UINT32_MAX;
    const auto magnitude = static_cast<uint32_t>(value);
    // For "-0x10", 0 - 16 wraps to 0xFFFFFFF0, which the caller's cast turns into -16.
    return negative ? 0u - magnitude : magnitude;
}

}  // namespace

std::string IntToText(int value) {
    return String::FromInt(value).ToStdString();
}

std::optional<int> IntFromText(const std::string& text) {
    if (const std::optional<int32_t> decimal = String(text).ToInt()) return *decimal;
    const bool allHexDigits = std::ranges::all_of(text, [](char c) { return HexDigitValue(c) >= 0; });
    // "12px" stops here; "12 0x" passes and reads as 0x12, 18.
    if (!allHexDigits && text.find("0x") == std::string::npos) return std::nullopt;
    return static_cast<int32_t>(StrToUL32Hex(text));
}

std::string FloatToText(float value) {
    return FormatFloatTrimmed(value).ToStdString();
}

std::optional<float> FloatFromText(const std::string& text) {
    // Without an 'f', find gives npos and substr keeps the whole text.
    return String(text.substr(0, text.find('f'))).ToFloat();
}

std::string BoolToText(bool value) {
    return value ? "true" : "false";
}

std::optional<bool> BoolFromText(const std::string& text) {
    return String(text).ToBool();
}

}  // namespace Plexa
