/*
 * Converts between UTF-8 and UTF-16 without rejecting input: ill-formed parts turn into U+FFFD and
 * the conversion goes on. Each direction decodes one code point at a time and hands it to the
 * append helper of the other encoding. The decoders pass on only Unicode scalar values, which the
 * helpers rely on, as they check nothing.
 */
#include "vnbase/util/utf16.h"

#include <cstdint>

namespace Util {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct LeadByte {
    int trailCount;          // bytes after the lead; -1 when the byte cannot start a sequence
    uint8_t secondLow = 0;   // the second byte's range, narrower after E0, ED, F0 and F4 (no overlong forms,
    uint8_t secondHigh = 0;  // no surrogates, nothing above U+10FFFF)
};

// The well-formed byte sequences of the Unicode standard (table 3-7).
constexpr LeadByte Classify(uint8_t lead) {
    if (lead < 0x80) return {0};
    // 80 to BF only continue a sequence; C0 and C1 could only start overlong forms.
    if (lead < 0xC2) return {-1};
    if (lead < 0xE0) return {1, 0x80, 0xBF};
    if (lead == 0xE0) return {2, 0xA0, 0xBF};
    if (lead == 0xED) return {2, 0x80, 0x9F};
    if (lead < 0xF0) return {2, 0x80, 0xBF};
    if (lead == 0xF0) return {3, 0x90, 0xBF};
    if (lead < 0xF4) return {3, 0x80, 0xBF};
    if (lead == 0xF4) return {3, 0x80, 0x8F};
    return {-1};
}

// Above U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D
// and lower ten bits 0x200 give DE00.
void AppendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

// Six bits go into each trailing byte, the rest into the lead: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        const LeadByte kind = Classify(lead);
        // Consumed before any check, so the loop advances even on a bad lead.
        ++i;
        if (kind.trailCount < 0) {
            AppendUtf16(out, kReplacement);
            continue;
        }
        // Keeps the lead's payload: 5, 4 or 3 bits for 1, 2 or 3 trailing bytes.
        char32_t codePoint = kind.trailCount == 0 ? lead : lead & (0x3F >> kind.trailCount);
        bool complete = true;
        for (int k = 0; k < kind.trailCount; ++k) {
            const uint8_t low = k == 0 ? kind.secondLow : 0x80;
            const uint8_t high = k == 0 ? kind.secondHigh : 0xBF;
            const auto byte = i < utf8.size() ? static_cast<uint8_t>(utf8[i]) : uint8_t{0};
            if (i >= utf8.size() || byte < low || byte > high) {
                // The bytes read so far are the maximal ill-formed subpart; the current byte starts afresh.
                complete = false;
                // `i` stays on the offending byte: E2 82 41 gives one U+FFFD and then 'A'.
                break;
            }
            codePoint = (codePoint << 6) | (byte & 0x3F);
            ++i;
        }
        AppendUtf16(out, complete ? codePoint : kReplacement);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // A single unit needs at most three bytes; a surrogate pair takes four for its two units.
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            AppendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{utf16[i + 1]} - 0xDC00));
            // The low half is used up; otherwise it would be read again as a lone surrogate.
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace Util
