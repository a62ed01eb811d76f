#include "ui/widgets/basic/edit_number.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

float Clamp(const EditNumberFormat& format, float value) { return std::clamp(value, format.minimum, format.maximum); }

// The C library would read "0x1F" (and "0x1p4") as a hexadecimal float: typed text with an x is never a
// decimal number, so hexadecimal input keeps its own path and a decimal-only field clears it.
std::optional<float> ParseDecimal(const String& text) {
    if (text.Utf8().find_first_of("xX") != std::string::npos) return std::nullopt;
    return text.ToFloat();  // never NaN or infinite
}

uint32_t ToHexValue(float clamped) {
    if (!(clamped > 0.0f)) return 0;
    if (clamped >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(clamped);
}

}  // namespace

int32_t DecimalsFor(const EditNumberFormat& format, float number) noexcept {
    int32_t d = format.decimals;
    if (!format.automaticDecimals) return d;
    const float magnitude = std::abs(number);
    if (magnitude < 1e-5f) return 0;
    // Single precision throughout: with the range [0, 1000] the loop stops at e just below 10000, so 500
    // already gets one extra digit.
    const float m = std::max(std::abs(format.minimum), std::abs(format.maximum));
    float e = 1e-5f;
    while (m > e) e *= 10.0f;
    const float big = e * 0.1f;
    const float h = magnitude * 1.00001f;
    if (big * 0.001f > h) d += 4;
    else if (big * 0.01f > h) d += 3;
    else if (big * 0.1f > h) d += 2;
    else if (big > h) d += 1;
    return std::clamp(d, 0, std::max(0, format.maximumDecimals));
}

String FormatNumber(const EditNumberFormat& format, std::optional<float> number) {
    if (!number) return String();
    return String("%1").ArgFloat(*number, DecimalsFor(format, *number));
}

std::optional<float> ValidateNumericText(const EditNumberFormat& format, String& text) {
    if (text.IsEmpty() || !format.HandlesNumbers()) return std::nullopt;
    if (const std::optional<float> parsed = ParseDecimal(text)) {
        const float number = Clamp(format, *parsed);
        text = FormatNumber(format, number);
        return number;
    }
    if (!format.hexadecimalInput) {
        text = String();
        return std::nullopt;
    }
    const String trimmed = text.Trim();
    uint32_t prefix = 0;
    if (trimmed.StartsWith("0x", false)) prefix = 2;
    else if (trimmed.StartsWith("$")) prefix = 1;
    if (prefix == 0) return std::nullopt;  // kept: the user may still be typing a prefix
    const std::optional<uint32_t> digits = trimmed.Mid(prefix).ToUInt(16);
    if (!digits) {
        text = String();
        return std::nullopt;
    }
    const float number = Clamp(format, static_cast<float>(*digits));
    text = String("0x%1").ArgUInt(ToHexValue(number), 16);
    return number;
}

}  // namespace UI
