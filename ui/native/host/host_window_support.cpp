/*
 * Turns saved placement text into a window rect and a BGRA picture into a clipboard bitmap, and
 * reads one pixel off the screen. Parsing runs on a single string_view cursor that the small
 * readers shorten as they match, so the order of the calls in the condition is the order of the
 * text. The bitmap is assembled in memory first, and an empty result tells the clipboard step to
 * leave the present contents alone. Nothing is kept between calls.
 */
#include "ui/native/host/host_window_support.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "vnbase/util/clipboard.h"

namespace UI::Native {

namespace {

// Reads an optionally signed decimal number at the cursor, as %d does (leading spaces allowed).
bool ReadNumber(std::string_view& text, int64_t& value) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    // from_chars reports a value outside 32 bits as an error, so 4294967306 is refused instead of
    // being cut down to 10.
    int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc()) return false;
    value = parsed;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool ReadLiteral(std::string_view& text, std::string_view literal) {
    if (!text.starts_with(literal)) return false;
    text.remove_prefix(literal.size());
    return true;
}

// Shifting fixes the byte order whatever the host's own is: 40 in four bytes becomes 40, 0, 0, 0.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::optional<InclusiveRect> ParseSavedGeometry(std::string_view text) {
    int64_t left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
    // The pattern "[(%d,%d)-(%d,%d) %dx%d]"; text after the closing bracket is not looked at, as with sscanf.
    if (!(ReadLiteral(text, "[(") && ReadNumber(text, left) && ReadLiteral(text, ",") &&
          ReadNumber(text, top) && ReadLiteral(text, ")-(") && ReadNumber(text, right) &&
          ReadLiteral(text, ",") && ReadNumber(text, bottom) && ReadLiteral(text, ")") &&
          ReadNumber(text, width) && ReadLiteral(text, "x") && ReadNumber(text, height))) {
        return std::nullopt;
    }
    // For "[(10,20)-(109,219) 100x200]", 10 + 100 - 1 = 109 and 20 + 200 - 1 = 219 agree. A 0x0
    // size with the corners (0,0) and (-1,-1) agrees as well, so the last two comparisons are what
    // refuses an empty rect.
    if (right != left + width - 1 || bottom != top + height - 1 || right < left || bottom < top)
        return std::nullopt;
    return InclusiveRect{static_cast<int32_t>(left), static_cast<int32_t>(right), static_cast<int32_t>(top),
                         static_cast<int32_t>(bottom)};
}

std::vector<uint8_t> BuildClipboardDib(const Windowing::PixelView& snapshot, InclusiveRect capture) {
    if (!snapshot.data || snapshot.width <= 0 || snapshot.height <= 0) return {};
    // A capture rect reaching past the snapshot would read past its pixels.
    const Windowing::Rect clamped = Windowing::ClipRect(
        {capture.left, capture.top,
         static_cast<int32_t>(std::clamp<int64_t>(int64_t{capture.right} - capture.left + 1, 0, INT32_MAX)),
         static_cast<int32_t>(std::clamp<int64_t>(int64_t{capture.bottom} - capture.top + 1, 0, INT32_MAX))},
        snapshot.width, snapshot.height);
    if (clamped.width <= 0 || clamped.height <= 0) return {};
    // Bitmap rows have to be a multiple of four bytes long; at four bytes a pixel they are so
    // without padding.
    const uint32_t rowBytes = static_cast<uint32_t>(clamped.width) * 4;
    std::vector<uint8_t> block;
    block.reserve(40 + static_cast<std::size_t>(rowBytes) * clamped.height);
    PutLe(block, 40, 4);  // header size
    PutLe(block, static_cast<uint32_t>(clamped.width), 4);
    PutLe(block, static_cast<uint32_t>(clamped.height), 4);  // positive: bottom-up rows
    PutLe(block, 1, 2);                                      // planes
    PutLe(block, 32, 2);                                     // bits per pixel
    PutLe(block, 0, 4);                                      // no compression
    PutLe(block, rowBytes * static_cast<uint32_t>(clamped.height), 4);
    PutLe(block, 72, 4);  // 72 pixels per metre across and down
    PutLe(block, 72, 4);
    PutLe(block, 0, 4);  // no palette
    PutLe(block, 0, 4);
    // Rows are stepped by the snapshot's stride but copied by rowBytes, so filler at the end of a
    // source row stays out of the block.
    for (int32_t y = clamped.y + clamped.height - 1; y >= clamped.y; --y) {
        const uint8_t* row = snapshot.data + static_cast<std::ptrdiff_t>(y) * snapshot.stride + clamped.x * 4;
        block.insert(block.end(), row, row + rowBytes);
    }
    return block;
}

void CopySnapshotToClipboard(const void* owner, const Windowing::PixelView& snapshot, InclusiveRect capture) {
    const std::vector<uint8_t> block = BuildClipboardDib(snapshot, capture);
    if (block.empty()) return;
    Util::Clipboard::SetData(owner, kClipboardFormatDib, block, String());
}

uint32_t GetScreenPixelColor(const Windowing::WindowSystem& system, Windowing::Point screen) {
    return 0xFF000000u | system.ScreenPixel(screen);
}

}  // namespace UI::Native
