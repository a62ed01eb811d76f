/*
 * Moves one float through the clipboard and turns typed text into numbers. Copy writes the float's
 * bytes and its text form together. Paste takes the bytes when the private format is there and
 * otherwise hands the text to the caller's parser, a role ParseDecimal and ParseWithToFloat can
 * fill. Both branches of Paste end in a finiteness test, so the caller gets a finite float or
 * nothing.
 */
#include "ui/widgets/numeric/number_exchange.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "ui/core/window/frame.h"
#include "vnbase/util/clipboard.h"

namespace UI::NumberExchange {

const void* ClipboardOwner(const Window& window) {
    return window.GetFrame() != nullptr ? static_cast<const void*>(window.GetFrame()->GetNativeWindow()) : nullptr;
}

void Copy(const void* owner, uint32_t format, float value) {
    // Shifts on the bit pattern fix the byte order whatever the host's own is: 0.5f is 0x3F000000
    // and is stored as 00 00 00 3F.
    const auto bits = std::bit_cast<uint32_t>(value);
    const std::array<uint8_t, 4> bytes{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    Util::Clipboard::SetData(owner, format, bytes, String("%1").ArgFloat(value, 5));
}

std::optional<float> Paste(const void* owner, uint32_t format,
                           const std::function<std::optional<double>(const String&)>& parse) {
    if (format != 0 && Util::Clipboard::IsFormatAvailable(format)) {
        const std::vector<uint8_t> data = Util::Clipboard::GetData(owner, format, kMaxPrivateBytes);
        if (data.size() < 4) return std::nullopt;
        const uint32_t bits = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        const auto value = std::bit_cast<float>(bits);
        return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
    }
    const String text = Util::Clipboard::GetText(owner, kMaxTextBytes);
    if (text.IsNull() || text.IsEmpty()) return std::nullopt;
    const std::optional<double> parsed = parse(text);
    if (!parsed) return std::nullopt;
    // A finite double such as 1e300 lies outside float's range, so finiteness is tested after the
    // narrowing and not on the parser's result.
    const auto value = static_cast<float>(*parsed);
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

std::optional<double> ParseDecimal(const String& text) {
    const String normal = text.NormalizeNumberText();
    const std::string& s = normal.Utf8();
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+') {
        ++first;
        // from_chars takes its own "-": after our "+" it would read "+-5" as -5.
        if (first != last && *first == '-') return std::nullopt;
    }
    if (first == last) return std::nullopt;
    double value = 0;
    // chars_format::fixed|scientific (general) reads no "0x"; the letters of "nan" and "inf" are refused
    // below by the finiteness test.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // A number with something after it leaves end short of last; the whole text is then refused
    // instead of its leading part being taken.
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> ParseWithToFloat(const String& text) {
    const std::optional<float> value = text.ToFloat();
    return value ? std::optional<double>(*value) : std::nullopt;
}

}  // namespace UI::NumberExchange
