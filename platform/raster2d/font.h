#pragma once

// A typeface at a text size: glyph coverage, advance widths, ink bounds and metrics of UTF-8 text, in the
// units of the size (pixels at scale 1), y downwards with the baseline at 0. No kerning or shaping: each
// character's glyph follows the previous one's advance. Bytes that are no UTF-8 stand for U+FFFD.

#include <memory>
#include <string_view>

#include "platform/raster2d/geometry.h"
#include "platform/raster2d/typeface.h"

namespace Raster2D {

/// Distances from the baseline, y downwards: top and ascent are negative.
struct FontMetrics {
    float top = 0;      // highest ink of the face's bounding box
    float ascent = 0;   // the face's recommended distance above the baseline
    float descent = 0;  // and below it
    float bottom = 0;   // lowest ink of the face's bounding box
    float leading = 0;  // the face's gap between lines
};

/// The advance of a text and the bounds of its ink.
struct TextExtent {
    float advance = 0;
    Rect inkBounds;  // empty for a text without ink
};

class Font {
public:
    /// A null typeface or a size that is not a positive finite number gives a font that measures nothing
    /// and draws nothing.
    Font(std::shared_ptr<const Typeface> typeface, float size);

    [[nodiscard]] const std::shared_ptr<const Typeface>& GetTypeface() const noexcept { return typeface; }
    [[nodiscard]] float Size() const noexcept { return size; }
    [[nodiscard]] bool IsUsable() const noexcept { return typeface != nullptr && size > 0; }

    /// Whether the face has a glyph for every character; an empty text has.
    [[nodiscard]] bool HasAllGlyphs(std::string_view utf8) const;
    [[nodiscard]] TextExtent Measure(std::string_view utf8) const;
    [[nodiscard]] FontMetrics Metrics() const;
    /// The face's bounding box at this size.
    [[nodiscard]] Rect Bounds() const;
    /// Font units to the size's units.
    [[nodiscard]] float Scale() const noexcept;

    /// Calls f(glyph outline, pen x in the size's units) for each character in order; returns the advance.
    template <class F>
    float ForEachGlyph(std::string_view utf8, F&& f) const;

private:
    std::shared_ptr<const Typeface> typeface;
    float size = 0;
};

/// The next code point of UTF-8 text at `position`, which it moves past; an invalid byte gives U+FFFD and
/// moves one byte.
[[nodiscard]] char32_t NextCodePoint(std::string_view utf8, size_t& position) noexcept;

template <class F>
float Font::ForEachGlyph(std::string_view utf8, F&& f) const {
    if (!IsUsable()) return 0;
    const float scale = Scale();
    float pen = 0;
    for (size_t i = 0; i < utf8.size();) {
        const GlyphOutline& glyph = typeface->GlyphOf(NextCodePoint(utf8, i));
        f(glyph, pen);
        pen += glyph.advance * scale;
    }
    return pen;
}

}  // namespace Raster2D
