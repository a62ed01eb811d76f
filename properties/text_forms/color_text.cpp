#include "properties/text_forms/color_text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "properties/text_forms/number_text.h"
#include "vnbase/util/string.h"

namespace Plexa {
namespace {

// The x86 conversion of a float to a 32-bit integer: truncation, and the "integer indefinite" 0x80000000
// for NaN and for values outside the range, whose low eight bits are 0.
int32_t TruncateToInt32(float value) {
    if (!(value > -2147483649.0f && value < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

uint32_t ComponentByte(float component) {
    float scaled = component * 255.0f;
    scaled += scaled >= 0.0f ? 0.5f : -0.5f;
    return static_cast<uint32_t>(TruncateToInt32(scaled)) & 0xFFu;
}

std::optional<uint32_t> ReadHex(const String& text) {
    return text.ToUInt(16);
}

Color FromColorNumber(uint32_t number, float alpha) {
    return {static_cast<float>((number >> 16) & 255u) / 255.0f,
            static_cast<float>((number >> 8) & 255u) / 255.0f, static_cast<float>(number & 255u) / 255.0f,
            alpha};
}

// The fewest significant digits of `value` whose text the reader takes back to a number `accepted` keeps.
template <class Accept>
std::string ShortestText(double value, const Accept& accepted) {
    for (int precision = 0; precision < 9; ++precision) {
        const String text = String::FromDouble(value, precision, 'g');
        if (const std::optional<float> back = text.ToFloat(); back && accepted(*back))
            return text.ToStdString();
    }
    return String::FromDouble(value, 9, 'g').ToStdString();
}

// An alpha below 1 in the digits that read back to its 8-bit value. The text is made from that byte alone,
// so a colour read back writes the same text again ("0.953" once became "0.95", then "0.9"). An alpha whose
// byte is 255 (and a negative one, whose byte wraps) is written so that it reads back exactly: it stays
// below 1 and keeps its byte.
std::string AlphaText(float alpha) {
    const uint32_t byte = ComponentByte(alpha);
    if (alpha >= 0.0f && byte < 255u)
        return ShortestText(byte / 255.0,
                            [byte](float back) { return back >= 0.0f && ComponentByte(back) == byte; });
    return ShortestText(alpha, [alpha](float back) { return back == alpha; });
}

}  // namespace

std::string ColorToText(const Color& color) {
    std::string text = String::Format("{:02x}{:02x}{:02x}", ComponentByte(color.red),
                                      ComponentByte(color.green), ComponentByte(color.blue))
                           .ToStdString();
    if (color.alpha < 1.0f) {
        text += ' ';
        text += AlphaText(color.alpha);
    }
    return text;
}

std::optional<Color> ColorFromText(const std::string& text) {
    const std::vector<String> commaFields = SplitValueTextAtCommas(text);
    const std::vector<String> blankFields = SplitValueText(String(text));
    if (commaFields.size() == 1 && blankFields.size() == 1) {
        if (const std::size_t point = text.find('.'); point != std::string::npos) {
            // "rrggbb.aa": neither part is checked, an unreadable one counts as 0.
            const uint32_t alpha = ReadHex(String(text.substr(point + 1))).value_or(0);
            const String colour = String(text.substr(0, point)).ReplaceChar('#', ' ').Trim();
            return FromColorNumber(ReadHex(colour).value_or(0), static_cast<float>(alpha) / 255.0f);
        }
        const std::optional<uint32_t> number = ReadHex(commaFields[0]);
        if (!number) return std::nullopt;
        return FromColorNumber(*number, 1.0f);
    }
    // Colour and alpha: the comma fields when there are two, else the blank fields. A colour written where
    // the decimal separator is ',' ('ff8000 0,5') has two comma fields that do not read; its blank fields do.
    for (const std::vector<String>* fields : {&commaFields, &blankFields}) {
        if (fields->size() != 2) continue;
        const std::optional<uint32_t> number = ReadHex((*fields)[0]);
        const std::optional<float> alpha = (*fields)[1].ToFloat();
        if (number && alpha) return FromColorNumber(*number, *alpha);
    }
    if (commaFields.size() == 2 || blankFields.size() == 2) return std::nullopt;
    if (commaFields.size() == 4) {
        std::optional<float> components[4];
        for (std::size_t i = 0; i < 4; ++i) {
            components[i] = commaFields[i].ToFloat();
            if (!components[i]) return std::nullopt;
        }
        return Color{*components[0], *components[1], *components[2], *components[3]};
    }
    return std::nullopt;
}

}  // namespace Plexa
