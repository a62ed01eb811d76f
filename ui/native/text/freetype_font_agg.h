// UI::FreeTypeFontAGG: the FreeType renderer of renderer kind 2. It keeps the FreeType renderer's face,
// shaping and drawing steps but measures and rasterizes with Anti-Grain Geometry: glyph outlines 64 times
// oversampled horizontally (sub-pixel placement), synthetic emboldening, slant, stretch and letter spacing.
// AGG's templates live in this class's one source file. UI thread; engine calls hold the FreeType lock.
#pragma once

#include <memory>

#include "ui/native/text/freetype_font.h"

namespace UI {

class AGGFontRenderer;

class FreeTypeFontAGG : public FreeTypeFont {
public:
    FreeTypeFontAGG(FontHost& host, FontDescription& description);
    ~FreeTypeFontAGG() override;

    void PrepareSize() override;
    [[nodiscard]] int32_t MeasureGlyphs(const std::u16string* text, GlyphRun& run) override;
    bool RasterizeGlyphs(int32_t width, const std::u16string& text, const GlyphRun& run, int32_t& xOffset,
                         int32_t baselineY, const Rect& clipped, const Rect& clip, const Size& surface, float gamma,
                         uint32_t* pixels, int32_t stride, Colour colour, float alphaFactor) override;
    /// Large or heavy text is corrected less: 1 − sqrt(|d / 255|) × 0.3 × sign(d) / max(b², 1), with
    /// b = (|weight| + 1) × size × 0.1 × scale.
    [[nodiscard]] float GammaForContrast(float difference) const override;

    /// The emboldening stroke of a glyph (0: plain outline): weight × pixel size / 15 × 0.5, with |weight|
    /// for glyphs borrowed from a fallback face; below 0.01 in weight, none.
    [[nodiscard]] double ContourWidth(bool fromFallback) const;

private:
    std::unique_ptr<AGGFontRenderer> agg;
};

}  // namespace UI
