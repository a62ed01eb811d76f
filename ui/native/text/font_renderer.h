// UI::FontRenderer: what a UI::Font drives to measure and draw, in device pixels. The FreeType renderer, its
// AGG form and the system renderer implement it; tests drive fonts through fakes. UI thread only.
#pragma once

#include <cstdint>

#include "ui/core/geometry/geometry.h"
#include "ui/native/text/font_description.h"
#include "vnbase/util/string.h"

namespace UI {

class FreeTypeFont;

/// A 32-bit 0xAARRGGBB pixel array, rows top to bottom, and the display scale it is drawn at.
struct PixelTarget {
    uint32_t* pixels = nullptr;
    Size size;
    /// Pixels per row.
    int32_t stride = 0;
    float scale = 1.0f;
};

/// Pixels at display scale 1.
struct FontMetrics {
    float ascent = 1.0f;
    float descent = 1.0f;
    float lineHeight = 1.0f;
};

class FontRenderer {
public:
    virtual ~FontRenderer() = default;

    /// Whether the renderer has a face and a size; an invalid one is never kept by a font.
    [[nodiscard]] virtual bool IsValid() const = 0;
    /// The description as the renderer resolved it (its font file, a weight made non-negative).
    [[nodiscard]] virtual const FontDescription& GetDescription() const = 0;
    [[nodiscard]] virtual FontMetrics GetMetrics() const = 0;

    /// The display scale of the calls that follow.
    virtual void SetScale(float scale) = 0;
    /// Width in device pixels at the current scale.
    [[nodiscard]] virtual int32_t MeasureDevice(const String& text) = 0;
    /// Draws with every position in device pixels; the rectangle the text occupies, or the empty one.
    virtual Rect DrawDevice(const Point& point, const String& text, Colour colour, uint8_t alpha, const Rect& clip,
                            const PixelTarget& target, int hAlign, int vAlign, const Rect& alignBox) = 0;

    /// The system renderer measures in logical pixels whatever the scale, and a width it could not measure
    /// is a stand-in (10) that is never cached.
    [[nodiscard]] virtual bool IsSystemRenderer() const { return false; }
    [[nodiscard]] virtual bool LastWidthFailed() const { return false; }
    /// The FreeType renderer behind this one, whose face other fonts borrow glyphs from; null for none.
    [[nodiscard]] virtual FreeTypeFont* GetFreeTypeFont() { return nullptr; }
};

}  // namespace UI
