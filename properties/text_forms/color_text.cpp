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

}  // namespace

std::string ColorToText(const Color& color) {
    std::string text = String::Format("{:02x}{:02x}{:02x}", ComponentByte(color.red),
                                      ComponentByte(color.green), ComponentByte(color.blue))
                           .ToStdString();
    if (color.alpha < 1.0f) {
        // One significant digit, or as many more as keep an alpha below 1 from reading back opaque
        // (0.96 with one digit is "1").
        std::string alpha;
        for (int precision = 0; precision <= 9; ++precision) {
            alpha = String::FromDouble(color.alpha, precision, 'g').ToStdString();
            if (alpha != "1") break;
        }
        text += ' ';
        text += alpha;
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
