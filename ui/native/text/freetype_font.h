// UI::FreeTypeFont: the FreeType renderer. It resolves the description to a font file and a face of the
// host's face cache with a size of its own, shapes UTF-16 text into glyphs (borrowing from the host's
// fallback fonts for characters its face lacks), measures glyph runs and draws into 32-bit pixels with its
// own coverage mixing and contrast-dependent gamma. Texts of windows registered for pre-rendering are drawn
// once into a bitmap and blended afterwards. UI thread; every FreeType call holds the FreeType lock.
#pragma once

#include <array>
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
#include "ui/native/text/glyph_blend.h"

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
    /// One entry per UTF-16 code unit: its glyph index (0: no face has it) and the renderer whose face has
    /// it.
    struct GlyphEntry {
        uint32_t index = 0;
        FreeTypeFont* font = nullptr;
    };
    using GlyphRun = std::vector<GlyphEntry>;
    /// A glyph as drawn: its anti-aliased coverage and its 1-bit shape (255 or 0 per pixel), each with its
    /// box relative to the pen, and the rounded advance.
    struct RenderedGlyph {
        struct Box {
            int32_t left = 0;
            int32_t top = 0;
            int32_t width = 0;
            int32_t rows = 0;
        };
        Box coverageBox;
        std::vector<uint8_t> coverage;
        Box monoBox;
        std::vector<uint8_t> mono;
        int32_t advanceX = 0;
        int32_t advanceY = 0;
    };
    /// Renderings kept per renderer before they start over.
    static constexpr size_t kMaxRenderedGlyphs = 4096;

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
                    const TextTarget& target, int hAlign, int vAlign, const Rect& alignBox) override;
    [[nodiscard]] FreeTypeFont* GetFreeTypeFont() override { return this; }

    /// Sets the face's char size for the current scale on this renderer's own size object.
    virtual void PrepareSize();
    void ShapeText(const std::u16string& text, GlyphRun& run);
    /// Device width of the run (shaped first when empty); a null text gives 1.
    [[nodiscard]] virtual int32_t MeasureGlyphs(const std::u16string* text, GlyphRun& run);
    /// Draws into any pixel array; the unclipped text rectangle, or the empty one.
    virtual Rect RenderText(const Point& point, const std::u16string* text, Colour colour, uint8_t alpha,
                            const Rect& clip, const Size& surface, int32_t stride, uint32_t* pixels,
                            int hAlign, int vAlign, const Rect& alignBox, GlyphRun& run);
    /// Coordinates relative to clipped's top-left pixel; xOffset comes back moved by the first glyph's left
    /// edge. False when FreeType failed (nothing further is drawn).
    virtual bool RasterizeGlyphs(int32_t width, const std::u16string& text, const GlyphRun& run,
                                 int32_t& xOffset, int32_t baselineY, const Rect& clipped, const Rect& clip,
                                 const Size& surface, float gamma, uint32_t* pixels, int32_t stride,
                                 Colour colour, float alphaFactor);
    /// 1 − d × 0.3 / 255 for a text level minus background level d.
    [[nodiscard]] virtual float GammaForContrast(float difference) const;
    /// How much of the mono bitmap mixes into the anti-aliased coverage (0 pure mono, 1 pure coverage).
    [[nodiscard]] float ContrastFactor() const;

    /// The cached glyph of this renderer's own face at the current scale, else a fresh one loaded from the
    /// entry's face; empty when it cannot be loaded.
    [[nodiscard]] std::shared_ptr<Glyph> GetGlyph(const GlyphEntry& entry);
    /// The rendering of a glyph of this renderer's face at its current scale with the drawing renderer's
    /// load flags, made once; null when FreeType fails.
    [[nodiscard]] const RenderedGlyph* GetRenderedGlyph(uint32_t index, FT_Int32 flags);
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
                         uint8_t alpha, const Rect& clip, const TextTarget& target, int hAlign, int vAlign,
                         const Rect& alignBox);

    std::map<float, std::map<uint32_t, std::shared_ptr<Glyph>>> glyphCache;
    struct RenderedKey {
        float scale;
        uint32_t index;
        FT_Int32 flags;
        auto operator<=>(const RenderedKey&) const = default;
    };
    std::map<RenderedKey, RenderedGlyph> renderedGlyphs;
    // The scale the size object was last set for: setting it again runs the font's hinting set-up.
    float preparedScale = 0.0f;
    // The composition's tables of recent draws, under the FreeType lock: making them (512 powers) cost a
    // fifth of drawing a short text, and a page of texts draws with few contrasts, gammas and alphas (the
    // gamma follows the background under each text).
    struct TextAlphaTable {
        float contrast = -1.0f;
        float gamma = -1.0f;
        std::array<std::array<uint8_t, 256>, 2> alpha{};
    };
    struct CompositionTables {
        static constexpr size_t kTextAlphaTables = 16;
        std::array<TextAlphaTable, kTextAlphaTables> textAlpha{};
        size_t nextTextAlpha = 0;  ///< the one a new pair replaces
        float alphaFactor = -1.0f;
        std::array<OpaqueOverWeights, 256> opaqueWeights{};
    };
    std::unique_ptr<CompositionTables> tables;
};

/// The renderer a font of this description gets: the AGG form for renderer kind 2, else the plain one.
[[nodiscard]] std::unique_ptr<FontRenderer> MakeFreeTypeRenderer(FontHost& host,
                                                                 FontDescription& description);

}  // namespace UI
