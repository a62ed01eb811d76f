// UI::FreeTypeFont: the FreeType renderer. It resolves the description to a font file and a face of the
// host's face cache with a size of its own, shapes UTF-16 text into glyphs (borrowing from the host's
// fallback fonts for characters its face lacks), measures glyph runs and draws into 32-bit pixels with its
// own coverage mixing and contrast-dependent gamma. Texts of windows registered for pre-rendering are drawn
// once into a bitmap and blended afterwards. UI thread; every FreeType call holds the FreeType lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_SIZES_H

#include "ui/native/text/font_renderer.h"
#include "ui/native/text/freetype_library.h"

namespace UI {

class FontHost;
class Window;

class FreeTypeFont : public FontRenderer {
public:
    /// A glyph copied out of the face's slot, with the slot's advance (26.6).
    struct Glyph {
        explicit Glyph(FT_Glyph glyph, FT_Vector advance) : glyph(glyph), advance(advance) {}
        ~Glyph();
        Glyph(const Glyph&) = delete;
        Glyph& operator=(const Glyph&) = delete;
        FT_Glyph glyph;
        FT_Vector advance;
    };
    /// One entry per UTF-16 code unit: its glyph index (0: no face has it) and the renderer whose face has it.
    struct GlyphEntry {
        uint32_t index = 0;
        FreeTypeFont* font = nullptr;
    };
    using GlyphRun = std::vector<GlyphEntry>;

    /// Resolves an empty font file (the system's list for faceName, then for fallbackFaceName, then the font
    /// folders likewise) into description; invalid when no face or size can be had.
    FreeTypeFont(FontHost& host, FontDescription& description);
    ~FreeTypeFont() override;

    [[nodiscard]] bool IsValid() const override { return valid; }
    [[nodiscard]] const FontDescription& GetDescription() const override { return description; }
    [[nodiscard]] FontMetrics GetMetrics() const override { return {ascentF, descentF, lineHeightF}; }
    void SetScale(float newScale) override { scale = newScale; }
    [[nodiscard]] int32_t MeasureDevice(const String& text) override;
    Rect DrawDevice(const Point& point, const String& text, Colour colour, uint8_t alpha, const Rect& clip,
                    const PixelTarget& target, int hAlign, int vAlign, const Rect& alignBox) override;
    [[nodiscard]] FreeTypeFont* GetFreeTypeFont() override { return this; }

    /// Sets the face's char size for the current scale on this renderer's own size object.
    virtual void PrepareSize();
    void ShapeText(const std::u16string& text, GlyphRun& run);
    /// Device width of the run (shaped first when empty); a null text gives 1.
    [[nodiscard]] virtual int32_t MeasureGlyphs(const std::u16string* text, GlyphRun& run);
    /// Draws into any pixel array; the unclipped text rectangle, or the empty one.
    virtual Rect RenderText(const Point& point, const std::u16string* text, Colour colour, uint8_t alpha,
                            const Rect& clip, const Size& surface, int32_t stride, uint32_t* pixels, int hAlign,
                            int vAlign, const Rect& alignBox, GlyphRun& run);
    /// Coordinates relative to clipped's top-left pixel; xOffset comes back moved by the first glyph's left
    /// edge. False when FreeType failed (nothing further is drawn).
    virtual bool RasterizeGlyphs(int32_t width, const std::u16string& text, const GlyphRun& run, int32_t& xOffset,
                                 int32_t baselineY, const Rect& clipped, const Rect& clip, const Size& surface,
                                 float gamma, uint32_t* pixels, int32_t stride, Colour colour, float alphaFactor);
    /// 1 − d × 0.3 / 255 for a text level minus background level d.
    [[nodiscard]] virtual float GammaForContrast(float difference) const;
    /// How much of the mono bitmap mixes into the anti-aliased coverage (0 pure mono, 1 pure coverage).
    [[nodiscard]] float ContrastFactor() const;

    /// The cached glyph of this renderer's own face at the current scale, else a fresh one loaded from the
    /// entry's face; empty when it cannot be loaded.
    [[nodiscard]] std::shared_ptr<Glyph> GetGlyph(const GlyphEntry& entry);
    [[nodiscard]] FT_Face GetFace() const;
    [[nodiscard]] const SharedFace& GetSharedFace() const { return face; }
    [[nodiscard]] float GetScale() const { return scale; }
    [[nodiscard]] size_t GetGlyphMapCount() const { return glyphCache.size(); }

protected:
    /// Makes this renderer's size the face's active one (the face may be shared with other renderers).
    void ActivateSize() const;
    /// Prepares the sizes of the fallback renderers the run borrows from, at this renderer's scale.
    void PrepareFallbackSizes(const GlyphRun& run);
    [[nodiscard]] int32_t LineHeightPixels() const;

    FontHost& host;
    FontDescription description;
    SharedFace face;
    FT_Size ftSize = nullptr;
    float fontSize = 1.0f;
    float ascentF = 1.0f;
    float descentF = 1.0f;
    float lineHeightF = 1.0f;
    uint32_t descriptionHash = 0;
    bool valid = false;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
    bool useKerning = false;
    float scale = 1.0f;

private:
    void Preload();
    [[nodiscard]] int32_t KerningPixels(FT_Face kernFace, uint32_t previous, uint32_t index) const;
    Rect DrawPreRendered(const Window* window, const Point& point, const String& text, Colour colour,
                         uint8_t alpha, const Rect& clip, const PixelTarget& target, int hAlign, int vAlign,
                         const Rect& alignBox);

    std::map<float, std::map<uint32_t, std::shared_ptr<Glyph>>> glyphCache;
};

/// The renderer a font of this description gets: the AGG form for renderer kind 2, else the plain one.
[[nodiscard]] std::unique_ptr<FontRenderer> MakeFreeTypeRenderer(FontHost& host, FontDescription& description);

}  // namespace UI
