// Number text and numbered arguments of String. Nothing here depends on the C library's locale: printing uses
// std::to_chars (printf's rules in the "C" locale), parsing strtod_l with a "C" locale object.
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "vnbase/util/string.h"
#include "vnbase/util/user_decimal_separator.h"
#include "vnbase/util/utf16.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The decimal point of the C conversions we parse with. Normalised number text uses it.
constexpr char kCDecimalPoint = '.';

int ValidRadix(int radix) {
    return radix >= 2 && radix <= 36 ? radix : 10;
}

std::string DigitsOf(uint64_t magnitude, int radix) {
    std::string digits;
    do {
        digits += kDigits[magnitude % static_cast<unsigned>(radix)];
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    std::ranges::reverse(digits);
    return digits;
}

// The width counts digits only: the minus sign goes in front of the zeros.
String ZeroFilled(std::string digits, std::optional<uint32_t> width, bool negative) {
    if (width && digits.size() < *width) digits.insert(0, *width - digits.size(), '0');
    if (negative) digits.insert(0, 1, '-');
    return String(std::move(digits));
}

uint64_t Magnitude(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

std::optional<std::chars_format> FloatFormatOf(char letter) {
    switch (letter) {
        case 'e':
        case 'E':
            return std::chars_format::scientific;
        case 'f':
        case 'F':
            return std::chars_format::fixed;
        case 'g':
        case 'G':
            return std::chars_format::general;
        default:
            return std::nullopt;
    }
}

// The value of a digit in radixes up to 36, or a value no radix accepts.
int DigitValue(char byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'z') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'Z') return byte - 'A' + 10;
    return std::numeric_limits<int>::max();
}

struct ParsedInteger {
    bool negative = false;
    uint32_t magnitude = 0;
};

// White space, one sign, digits of the radix accumulated in 32 bits, white space, and nothing else.
std::optional<ParsedInteger> ParseInteger(std::string_view text, int radix, bool minusAllowed) {
    std::size_t i = 0;
    while (i < text.size() && String::IsWhiteSpace(text[i]))
        ++i;
    ParsedInteger parsed;
    if (i < text.size() && (text[i] == '+' || (minusAllowed && text[i] == '-'))) {
        parsed.negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || DigitValue(text[i]) >= radix) return std::nullopt;
    uint64_t value = 0;
    for (; i < text.size() && DigitValue(text[i]) < radix; ++i) {
        value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(DigitValue(text[i]));
        if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    }
    while (i < text.size() && String::IsWhiteSpace(text[i]))
        ++i;
    if (i != text.size()) return std::nullopt;
    parsed.magnitude = static_cast<uint32_t>(value);
    return parsed;
}

std::optional<int> PrecisionOrNone(int precision) {
    return precision == -1 ? std::nullopt : std::optional<int>(precision);
}

}  // namespace

// ---- numbered arguments -----------------------------------------------------------------------------------

String String::Arg(const String& argument) const {
    // The lowest digit wins, the leftmost among equal ones; one digit only, so "%10" is "%1" then "0".
    std::optional<uint32_t> placeholder;
    for (uint32_t i = 0; i + 1 < Length(); ++i) {
        const char digit = utf8[i + 1];
        if (utf8[i] != '%' || digit < '0' || digit > '9') continue;
        if (!placeholder || digit < utf8[*placeholder + 1]) placeholder = i;
    }
    if (!placeholder) return *this + argument;
    return Left(*placeholder) + argument + Mid(*placeholder + 2);
}

String String::ArgInt(int value, int radix, std::optional<uint32_t> width) const {
    if (radix == 16) return ArgUInt(static_cast<unsigned>(value), radix, width);
    return Arg(FromInt(value, radix, width));
}

String String::ArgUInt(unsigned value, int radix, std::optional<uint32_t> width) const {
    return Arg(FromUInt(value, radix, width));
}

String String::Arg(short value, std::optional<uint32_t> width) const {
    return Arg(FromInt(value, 10, width));
}

String String::Arg(unsigned short value, int radix, std::optional<uint32_t> width) const {
    return Arg(FromUInt(value, radix, width));
}

String String::Arg(long value, int radix, std::optional<uint32_t> width) const {
    if (radix != 16) return Arg(FromInt64(value, 10, width));
    // long is 32 bits where these texts were defined: keep their 32-bit form, but never cut a wider value.
    const bool fits32 =
        value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
    const uint64_t bits = fits32 ? static_cast<uint32_t>(value) : static_cast<uint64_t>(value);
    return Arg(FromUInt64(bits, radix, width));
}

String String::Arg(unsigned long value, int radix, std::optional<uint32_t> width) const {
    return Arg(FromUInt64(value, radix, width));
}

String String::Arg(long long value, std::optional<uint32_t> width) const {
    return Arg(FromInt64(value, 10, width));
}

String String::Arg(unsigned long long value, int radix, std::optional<uint32_t> width) const {
    return Arg(FromUInt64(value, radix, width));
}

String String::ArgFloat(float value, int precision, std::optional<char> letter) const {
    return Arg(FromDouble(value, PrecisionOrNone(precision), letter));
}

String String::Arg(double value, int precision, std::optional<char> letter) const {
    return Arg(FromDouble(value, PrecisionOrNone(precision), letter));
}

// ---- formatting -------------------------------------------------------------------------------------------

String String::FromUInt(uint32_t value, int radix, std::optional<uint32_t> width) {
    return ZeroFilled(DigitsOf(value, ValidRadix(radix)), width, false);
}

String String::FromInt(int32_t value, int radix, std::optional<uint32_t> width) {
    return ZeroFilled(DigitsOf(Magnitude(value), ValidRadix(radix)), width, value < 0);
}

String String::FromUInt64(uint64_t value, int radix, std::optional<uint32_t> width) {
    return ZeroFilled(DigitsOf(value, radix == 16 ? 16 : 10), width, false);
}

String String::FromInt64(int64_t value, int radix, std::optional<uint32_t> width) {
    if (radix == 16) return ZeroFilled(DigitsOf(static_cast<uint64_t>(value), 16), width, false);
    return ZeroFilled(DigitsOf(Magnitude(value), 10), width, value < 0);
}

String String::FromDouble(double value, std::optional<int> precision, std::optional<char> letter) {
    char form = letter.value_or('f');
    std::optional<std::chars_format> format = FloatFormatOf(form);
    if (!format) {
        form = 'f';
        format = std::chars_format::fixed;
    }
    // printf's default precision is 6; a negative precision compares as a huge unsigned one.
    const int digits = precision ? static_cast<int>(std::min(static_cast<unsigned>(*precision), 99u)) : 6;
    if (*format == std::chars_format::fixed && precision) {
        // Values that print as zero lose their minus sign. The bound is single precision from the unclamped
        // precision, so a very large precision gives a bound of 0 and keeps "-0.000...".
        const float bound = 0.5f * std::pow(10.0f, -static_cast<float>(*precision));
        if (std::fabs(value) < bound) value = 0.0;
    }
    // Up to 1023 characters, as the printf buffer: the longest text ("%.99f" of -DBL_MAX) has 410.
    char buffer[1024];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer - 1, value, *format, digits);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (form >= 'A' && form <= 'Z') {
        // "E", "INF", "NAN"; ASCII only, whatever the thread's locale.
        std::ranges::transform(text, text.begin(), [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        });
    }
    const char separator = UserDecimalSeparator();
    if (separator != '.') {
        std::ranges::replace(text, '.', separator);
        if (separator != ',') std::ranges::replace(text, ',', separator);
    }
    return String(std::move(text));
}

// ---- parsing ----------------------------------------------------------------------------------------------

String String::NormalizeNumberText() const {
    if (IsEmpty()) return *this;
    String text = ReplaceChar(',', kCDecimalPoint).Trim();
    if (const char user = UserDecimalSeparator(); user != kCDecimalPoint) {
        text = text.ReplaceChar(user, kCDecimalPoint).Trim();
    }
    if (std::ranges::none_of(text.Utf8(), [](char byte) { return static_cast<uint8_t>(byte) >= 0x80; })) {
        return text;
    }
    std::u16string units = Util::Utf8ToUtf16(text.CStr());
    for (char16_t& unit : units) {
        if (unit == u'\u2212' || unit == u'\uFF0D') {
            unit = u'-';
        } else if (unit == u'\u3002' || unit == u'\uFF0E') {
            unit = kCDecimalPoint;
        } else if (unit >= u'\uFF10' && unit <= u'\uFF19') {
            unit = static_cast<char16_t>(u'0' + (unit - u'\uFF10'));
        }
    }
    return String(Util::Utf16ToUtf8(units));
}

std::optional<float> String::ToFloat() const {
    if (IsEmpty()) return std::nullopt;
    const String text = NormalizeNumberText();
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (cLocale == locale_t{}) return std::nullopt;
    char* end = nullptr;
    // A text of blanks normalises to "", which converts nothing and ends at its end: 0.0.
    const double value = strtod_l(text.CStr(), &end, cLocale);
    if (end != text.CStr() + text.Length()) return std::nullopt;
    // "nan", "inf" and values that round to infinity as float would reach parameters and audio as such.
    // 0x1.ffffffp+127 is the midpoint between FLT_MAX and 2^128, from which on narrowing gives infinity.
    if (!(std::fabs(value) < 0x1.ffffffp+127)) return std::nullopt;
    return static_cast<float>(value);
}

std::optional<int32_t> String::ToInt() const {
    const String text = NormalizeNumberText();
    if (text.IsEmpty()) return 0;
    const auto parsed = ParseInteger(text.Utf8(), 10, true);
    if (!parsed) return std::nullopt;
    constexpr uint32_t kMaxPositive = std::numeric_limits<int32_t>::max();
    if (parsed->magnitude > kMaxPositive + (parsed->negative ? 1u : 0u)) return std::nullopt;
    return parsed->negative ? static_cast<int32_t>(0u - parsed->magnitude)
                            : static_cast<int32_t>(parsed->magnitude);
}

std::optional<uint32_t> String::ToUInt(int radix) const {
    const String text = NormalizeNumberText();
    if (text.IsEmpty()) return std::nullopt;
    const auto parsed = ParseInteger(text.Utf8(), radix, false);
    if (!parsed) return std::nullopt;
    return parsed->magnitude;
}

std::optional<bool> String::ToBool() const {
    if (*this == "1") return true;
    if (*this == "0") return false;
    const String lower = ToLower();
    if (lower == "true") return true;
    if (lower == "false") return false;
    return std::nullopt;
}
