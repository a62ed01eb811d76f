/*
 * Converts between bytes and Base64 text through a 24-bit group that holds three bytes or four
 * characters. Encoding walks the input in steps of three. Decoding looks each character up in a
 * reverse table built at compile time, gathers six bits at a time and stores a group once four are
 * in. Neither direction keeps state between calls.
 */
#include "vnbase/util/base64.h"

#include <array>
#include <string>

namespace Util {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts the alphabet; -1 marks every byte outside it, which the decoder takes as a character to
// skip.
constexpr std::array<int8_t, 256> MakeValues() {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 64; ++i)
        values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return values;
}

constexpr std::array<int8_t, 256> kValues = MakeValues();

}  // namespace

String Base64Encode(uint32_t count, const uint8_t* bytes) {
    std::string text;
    text.reserve((static_cast<size_t>(count) + 2) / 3 * 4);
    for (uint32_t i = 0; i < count; i += 3) {
        const uint32_t left = count - i;
        // Missing bytes count as zero: a lone "f" (0x66) gives 0x660000, whose first two sextets
        // are 25 and 32, hence "Zg==".
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{bytes[i + 2]} : 0);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return String(std::move(text));
}

void Base64Decode(const String& text, std::vector<uint8_t>& out) {
    const std::string& input = text.Utf8();
    out.assign(input.size() / 4 * 3, 0);
    size_t written = 0;
    uint32_t group = 0;
    int filled = 0;
    int padding = 0;
    const auto store = [&] {
        // The group's three bytes land at the write position; padding says how many of them count.
        if (written + 3 > out.size()) out.resize(written + 3);
        out[written] = static_cast<uint8_t>(group >> 16);
        out[written + 1] = static_cast<uint8_t>(group >> 8);
        out[written + 2] = static_cast<uint8_t>(group);
        written += padding >= 3 ? 0 : static_cast<size_t>(3 - padding);
        group = 0;
        filled = 0;
        padding = 0;
    };
    for (const char c : input) {
        if (c == '=') {
            ++padding;
            continue;
        }
        const int8_t value = kValues[static_cast<uint8_t>(c)];
        if (value < 0) continue;
        group = (group << 6) | static_cast<uint32_t>(value);
        // Only "=" signs after the last alphabet character may shorten a group, so a further
        // character cancels those before it.
        padding = 0;
        if (++filled == 4) store();
    }
    // "Zg==" arrives here with filled 2 and padding 2: two zero sextets complete the group and
    // store keeps 3 - 2 = 1 byte. "Zg" alone adds up to 2 and is dropped.
    if (filled > 0 && filled + padding >= 4) {
        while (filled < 4) {
            group <<= 6;
            ++filled;
        }
        store();
    }
    out.resize(written);
}

}  // namespace Util
