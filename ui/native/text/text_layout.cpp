#include "ui/native/text/text_layout.h"

#include <optional>

namespace UI {
namespace {

uint8_t ByteAt(const String& text, uint32_t index) {
    return static_cast<uint8_t>(text.Utf8()[index]);
}

// The end of the character that starts at or covers index: the next character start, or the text's end.
uint32_t CharacterEnd(const String& text, uint32_t index) {
    uint32_t end = index + 1;
    while (end < text.Length() && !StartsCharacter(ByteAt(text, end)))
        ++end;
    return end;
}

}  // namespace

Rect AlignTextRect(int32_t width, int32_t height, const Point& anchor, int hAlign, int vAlign,
                   const Rect& alignBox, int32_t roundedScale) {
    const bool usable = alignBox.right >= alignBox.left && alignBox.bottom >= alignBox.top;
    const int32_t fw = hAlign == 0 ? 0 : (hAlign == 1 ? width : 2 * width);
    const int32_t x0 =
        usable && hAlign == 1 ? (alignBox.left + alignBox.right + 1 - width) / 2 : -((fw + 1) / 2);
    const int32_t fh = vAlign == 0 ? 0 : (vAlign == 1 ? height : 2 * height);
    const int32_t k = roundedScale <= 1 ? 2 : 1;
    const int32_t y0 = usable && vAlign == 1 ? (alignBox.top + alignBox.bottom + k - height) / 2 : -(fh / 2);
    // Centred in a box, the anchor is an offset from the box's centre.
    const int32_t left = anchor.x + x0;
    const int32_t top = anchor.y + y0;
    return Rect::FromXYWH(left, top, width, height);
}

String ElideText(const TextWidthFunction& width, const String& text, int32_t maxWidth, int mode,
                 String* ellipsis) {
    if (width(text) < maxWidth) return text;
    String dots = ellipsis != nullptr && !ellipsis->IsNull() ? *ellipsis : String("...");
    if (ellipsis != nullptr) *ellipsis = dots;
    if (width(dots) > maxWidth) return String("");

    std::string head;
    std::string tail;
    const std::string& bytes = text.Utf8();
    const auto fits = [&](const std::string& h, const std::string& t) {
        return width(String(h + dots.Utf8() + t)) <= maxWidth;
    };
    uint32_t counted = 0;
    uint32_t moved = 0;
    // Bytes from tailStart on are in the tail; the head never grows into them.
    uint32_t tailStart = text.Length();
    bool overflow = false;
    for (uint32_t i = 0; i < tailStart; ++i) {
        if (StartsCharacter(ByteAt(text, i))) {
            ++counted;
            if (!fits(head, tail)) {
                overflow = true;
                break;
            }
        }
        head += bytes[i];
        if (mode != 1) continue;
        while (moved < counted && tailStart > i + 1) {
            uint32_t start = tailStart - 1;
            while (start > i + 1 && !StartsCharacter(ByteAt(text, start)))
                --start;
            tail.insert(0, bytes, start, tailStart - start);
            tailStart = start;
            ++moved;
        }
    }
    if (!overflow) overflow = !fits(head, tail);
    if (overflow) {
        bool done = false;
        if (mode == 1 && !tail.empty()) {
            tail.erase(0, CharacterEnd(String(tail), 0));
            done = fits(head, tail);
        }
        if (!done && !head.empty()) {
            uint32_t start = static_cast<uint32_t>(head.size()) - 1;
            while (start > 0 && !StartsCharacter(static_cast<uint8_t>(head[start])))
                --start;
            head.resize(start);
        }
    }
    return String(head + dots.Utf8() + tail);
}

String InsertToolTipBreaks(const TextWidthFunction& width, const String& text, int32_t wrapWidth) {
    std::vector<uint32_t> breaks;
    uint32_t base = 0;
    String rest = text;
    for (int passes = 0; passes <= 1000 && width(rest) > wrapWidth; ++passes) {
        std::optional<uint32_t> lastBreak;
        std::optional<uint32_t> position;
        bool lineFeed = false;
        for (uint32_t i = 0; i < rest.Length() && !position && !lineFeed;) {
            const uint8_t byte = ByteAt(rest, i);
            if (byte == '\n') {
                base += i + 1;
                lineFeed = true;
                break;
            }
            // Measure whole characters only, so no measured prefix ends inside a UTF-8 sequence.
            const uint32_t end = CharacterEnd(rest, i);
            if (width(rest.Left(end)) > wrapWidth) {
                if (lastBreak) {
                    position = *lastBreak;
                } else {
                    // One character before the one that overflows, but never before the line's first
                    // character ends: every line keeps at least one character, so breaking always moves on.
                    uint32_t back = i;
                    if (back > 0) {
                        --back;
                        while (back > 0 && !StartsCharacter(ByteAt(rest, back)))
                            --back;
                    }
                    position = std::max(back, CharacterEnd(rest, 0));
                }
                break;
            }
            if (byte == ' ' || byte == '-') lastBreak = i + 1;
            i = end;
        }
        if (lineFeed) {
            rest = text.Mid(base);
            continue;
        }
        // Nothing overflowed (a wider whole than its parts) or the break would leave an empty rest: done.
        if (!position || *position >= rest.Length()) break;
        base += *position;
        breaks.push_back(base);
        rest = text.Mid(base);
    }
    String result = text;
    for (auto it = breaks.rbegin(); it != breaks.rend(); ++it)
        result.Insert(*it, String("\n"));
    return result;
}

std::vector<String> SplitLines(const String& text) {
    std::vector<String> lines;
    uint32_t start = 0;
    while (true) {
        const auto feed = text.FindChar('\n', start);
        const uint32_t end = feed ? *feed : text.Length();
        lines.push_back(end > start ? text.Mid(start, end - start) : String());
        if (!feed) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace UI
