/*
 * Turns UTF-8 text into scaled measurements for a typeface at one size. The decoder feeds code
 * points to the coverage check and, through ForEachGlyph, to Measure, which gathers ink while the
 * pen moves on. Everything taken from the face is in font units and is multiplied by Scale(). An
 * unusable font yields zero metrics and extents.
 */
#include "platform/raster2d/font.h"

#include <algorithm>
#include <cmath>

namespace Raster2D {

// Requires i < s.size(), which the callers' loop conditions ensure; every path advances i, so
// those loops end.
char32_t NextCodePoint(std::string_view s, size_t& i) noexcept {
    constexpr char32_t kReplacement = 0xFFFD;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07;
    } else {
        ++i;
        return kReplacement;
    }
    if (s.size() - i < static_cast<size_t>(length)) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char c = byte(i + static_cast<size_t>(k));
        if ((c & 0xC0) != 0x80) {
            // Skipping only the lead lets the next byte be decoded afresh: E2 41 gives U+FFFD,
            // then 'A'.
            ++i;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = cp << 6 | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        ++i;
        return kReplacement;
    }
    i += static_cast<size_t>(length);
    return cp;
}

// NaN, infinite and non-positive sizes all become 0, the one value IsUsable() has to reject.
Font::Font(std::shared_ptr<const Typeface> face, float textSize)
    : typeface(std::move(face)), size(std::isfinite(textSize) && textSize > 0 ? textSize : 0) {}

float Font::Scale() const noexcept {
    return typeface ? size / typeface->Metrics().unitsPerEm : 0;
}

bool Font::HasAllGlyphs(std::string_view utf8) const {
    if (!typeface) return utf8.empty();
    for (size_t i = 0; i < utf8.size();) {
        // Glyph 0 means the face lacks the character. Size plays no part here.
        if (typeface->GlyphIndex(NextCodePoint(utf8, i)) == 0) return false;
    }
    return true;
}

TextExtent Font::Measure(std::string_view utf8) const {
    TextExtent extent;
    const float scale = Scale();
    bool any = false;
    extent.advance = ForEachGlyph(utf8, [&](const GlyphOutline& glyph, float pen) {
        if (glyph.points.empty()) return;  // a space: advance only
        const Rect r{pen + glyph.bounds.left * scale, glyph.bounds.top * scale,
                     pen + glyph.bounds.right * scale, glyph.bounds.bottom * scale};
        // The first inked glyph replaces the default rectangle, so that the default never enters
        // the union.
        extent.inkBounds = any ? extent.inkBounds.Join(r) : r;
        any = true;
    });
    return extent;
}

FontMetrics Font::Metrics() const {
    if (!IsUsable()) return {};
    const FaceMetrics& m = typeface->Metrics();
    const float scale = Scale();
    // Positional: the order must match FontMetrics' fields.
    return {m.bounds.top * scale, m.ascent * scale, m.descent * scale, m.bounds.bottom * scale,
            m.lineGap * scale};
}

Rect Font::Bounds() const {
    if (!IsUsable()) return {};
    const Rect& b = typeface->Metrics().bounds;
    const float scale = Scale();
    return {b.left * scale, b.top * scale, b.right * scale, b.bottom * scale};
}

}  // namespace Raster2D
