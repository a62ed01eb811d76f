// The renderer-independent text layout: where a text box sits at an anchor, eliding to a width, and tooltip
// line breaking. Widths come from a callable, so the rules run the same over any renderer. Pure functions.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace UI {

/// Width in pixels of a text.
using TextWidthFunction = std::function<int32_t(const String&)>;

/// The box of a width × height text at anchor: hAlign / vAlign 0 start at the anchor, 1 centre on it, 2 end
/// before it; with alignment 1 and a usable box (right ≥ left, bottom ≥ top) the text centres in the box and
/// the anchor is an offset. Vertical centring in a box rounds down one pixel more at roundedScale 1 (the display scale
/// rounded half away from zero) than above it.
[[nodiscard]] Rect AlignTextRect(int32_t width, int32_t height, const Point& anchor, int hAlign, int vAlign,
                                 const Rect& alignBox, int32_t roundedScale);

/// Whether a byte starts a UTF-8 character: an ASCII byte or a lead byte, never a continuation byte.
[[nodiscard]] constexpr bool StartsCharacter(uint8_t byte) noexcept {
    return byte < 0x80 || (byte & 0xC0) == 0xC0;
}

/// A text that fits maxWidth: the text itself when narrower, else whole characters around the ellipsis (mode
/// 0 the longest prefix, mode 1 alternately growing prefix and suffix); an empty, non-null text when even the
/// ellipsis is too wide. A null ellipsis is "..." and is written back.
[[nodiscard]] String ElideText(const TextWidthFunction& width, const String& text, int32_t maxWidth, int mode,
                               String* ellipsis = nullptr);

/// The text with a line feed before each line that wrapping to wrapWidth starts: after the last blank or
/// hyphen of a too-wide line, else one character before the character that makes it too wide. Every line
/// keeps at least one character, no UTF-8 sequence is split, line feeds already there are kept, and at most
/// 1001 passes run.
[[nodiscard]] String InsertToolTipBreaks(const TextWidthFunction& width, const String& text, int32_t wrapWidth);

/// The lines of a text split at line feeds; an empty line is a null text.
[[nodiscard]] std::vector<String> SplitLines(const String& text);

}  // namespace UI
