// The only translation unit that includes AGG's font and rasterizer templates.
#include "ui/native/text/freetype_font_agg.h"

#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_conv_transform.h>
#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>
#include <agg_gamma_functions.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/native/text/font.h"
#include "ui/native/text/font_host.h"

namespace UI {

// Measures and draws text with Anti-Grain Geometry from glyph outlines made 64 times too wide, so
// glyphs can be placed to 1/64 pixel horizontally. Measuring and drawing walk the text by UTF-16
// unit: GetGlyph asks the own face, then the host's fallback fonts, kerning applies between glyphs
// of the own face, and the pen counts in oversampled units. The engine has one face selected at a
// time, so borrowing a glyph means switching faces. FreeTypeFontAGG owns this object, gives it
// style values and a pixel size before use, and holds the FreeType lock while it is built, sized,
// measured with and drawn.
class AGGFontRenderer {
public:
    using Engine = agg::font_engine_freetype_int32;
    using Cache = agg::font_cache_manager<Engine>;
    using Curves = agg::conv_curve<Cache::path_adaptor_type>;
    using Contour = agg::conv_contour<Curves>;

    /// Every call is made with the FreeType lock held.
    AGGFontRenderer(FontHost& host, const FilePath& file, int32_t faceIndex, bool scalable)
        : host(host), ownFile(FilePath::ToNative(file).Utf8()), ownIndex(faceIndex), scalable(scalable) {
        // Because the width is 64 times oversampled, hinting snaps x to about 1/64 pixel, while y
        // still snaps to whole pixel rows.
        engine.hinting(true);
        // Our pixels run top-down: the outlines are always flipped upright.
        engine.flip_y(true);
        // Font formats wind their outlines in different directions and the flip reverses them, so
        // the contour works out from the outline which side is outside.
        contour.auto_detect_orientation(true);
        valid = SelectFace(ownFile, ownIndex, scalable);
    }

    [[nodiscard]] bool IsValid() const { return valid; }

    // Makes a face the engine's current one, as an outline source or, for a face that does not
    // scale, as a source of grey bitmaps.
    bool SelectFace(const std::string& file, int32_t index, bool outline) {
        const bool loaded = engine.load_font(file.c_str(), static_cast<unsigned>(index),
                                             outline ? agg::glyph_ren_outline : agg::glyph_ren_agg_gray8);
        // The size belongs to the selected face, so it is set again after every switch.
        ApplySize();
        return loaded;
    }
    void SelectOwnFace() { SelectFace(ownFile, ownIndex, scalable); }

    void SetPixelSize(double pixels) {
        pixelSize = pixels;
        ApplySize();
    }

    /// The glyph of a code unit from the own face, else from the fallback fonts of classes 0 to 2; the own
    /// face's answer (its missing-glyph shape, or none) when no face has it.
    const agg::glyph_cache* GetGlyph(char16_t unit, bool& fromFallback) {
        fromFallback = false;
        const agg::glyph_cache* own = cache.glyph(unit);
        // Index 0 is FreeType's missing-glyph shape, so it counts as not found and the fallback
        // fonts are tried.
        if (own != nullptr && own->glyph_index != 0) return own;
        for (int32_t scriptClass = 0; scriptClass < FontHost::kFallbackClassCount; ++scriptClass) {
            Font* font = host.GetFallbackFont(scriptClass);
            const FreeTypeFont* fallback = font != nullptr ? font->GetFreeTypeRenderer() : nullptr;
            if (fallback == nullptr || !fallback->GetSharedFace()) continue;
            const FT_Face face = fallback->GetSharedFace()->Get();
            // Asking the fallback's own FreeType face first avoids switching the engine for a font
            // that lacks the character.
            if (FT_Get_Char_Index(face, unit) == 0) continue;
            if (!SelectFace(FilePath::ToNative(fallback->GetDescription().fontFile).Utf8(),
                            fallback->GetDescription().faceIndex.value_or(0), FT_IS_SCALABLE(face))) {
                continue;
            }
            const agg::glyph_cache* borrowed = cache.glyph(unit);
            // The borrowed glyph lives in the cache, not in the engine's face, so it can still be
            // used after switching back.
            SelectOwnFace();
            if (borrowed != nullptr && borrowed->glyph_index != 0) {
                fromFallback = true;
                return borrowed;
            }
        }
        return own;
    }

    /// Width in device pixels.
    int64_t MeasureText(const std::u16string& text) {
        // Extra space per glyph in device pixels: stretch 0.5 at 12 px gives 0.5 × 0.4 × 12 = 2.4,
        // plus the letter spacing.
        const double extra = stretch * 0.4 * pixelSize + letterSpacing;
        double pen = 0.0;
        double minimum = 0.0;
        double maximum = 0.0;
        const agg::glyph_cache* previous = nullptr;
        bool previousBorrowed = false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n') {
                pen = 0.0;
                continue;
            }
            bool borrowed = false;
            const agg::glyph_cache* glyph = GetGlyph(text[i], borrowed);
            if (glyph == nullptr) continue;
            if (i > 0) pen += Kerning(previous, previousBorrowed, glyph, borrowed).first;
            // A first glyph reaching left of the pen's start widens the result; one starting to
            // the right of it does not narrow it.
            if (i == 0) minimum = std::min(minimum, static_cast<double>(glyph->bounds.x1));
            // The last unit counts up to its right ink edge, without advance or extra space, so a
            // spacing of 1 px widens four letters by 3 px.
            const double end = i + 1 < text.size() ? extra * kOversample * kExtraScale + glyph->advance_x
                                                   : static_cast<double>(glyph->bounds.x2);
            pen += end;
            minimum = std::min(minimum, pen);
            maximum = std::max(maximum, pen);
            previous = glyph;
            previousBorrowed = borrowed;
        }
        // Oversampled units become whole pixels, rounded up: 401 / 64 = 6.27 gives 7.
        return static_cast<int64_t>(std::ceil((maximum - minimum) / kOversample));
    }

    void DrawText(const std::u16string& text, double x, double y, Colour colour, float gamma, uint32_t* pixels,
                  const Size& surface, int32_t stride, const Rect& clip) {
        agg::rendering_buffer buffer(reinterpret_cast<agg::int8u*>(pixels), static_cast<unsigned>(surface.width),
                                     static_cast<unsigned>(surface.height), stride * 4);
        agg::pixfmt_bgra32_plain format(buffer);
        agg::renderer_base<agg::pixfmt_bgra32_plain> base(format);
        agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_bgra32_plain>> solid(base);
        solid.color(agg::rgba8((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, colour >> 24));
        // The clip's right and bottom are inclusive pixels while AGG clips at coordinates, hence
        // the added 1. The renderer base separately limits output to the buffer.
        rasterizer.clip_box(clip.left, clip.top, clip.right + 1.0, clip.bottom + 1.0);
        // Coverage is raised to this power: at gamma 1.3 a half-covered pixel drops from 0.5 to
        // about 0.41.
        rasterizer.gamma(agg::gamma_power(gamma));

        const double x0 = x;
        double penX = x;
        double penY = y;
        const double extra = stretch * 0.4 * pixelSize + letterSpacing;
        const double m = 1.0 + stretch;
        const agg::glyph_cache* previous = nullptr;
        bool previousBorrowed = false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n') {
                penX = x0;
                // Rows run downwards, so subtracting moves the next line up: 15 pixels at 12 px.
                penY -= 1.25 * pixelSize;
                continue;
            }
            bool borrowed = false;
            const agg::glyph_cache* glyph = GetGlyph(text[i], borrowed);
            if (glyph == nullptr) continue;
            if (i > 0) {
                const auto [dx, dy] = Kerning(previous, previousBorrowed, glyph, borrowed);
                penX += dx;
                penY += dy;
            }
            previous = glyph;
            previousBorrowed = borrowed;
            // Curves and contour were built over the cache's path adaptor, so pointing that
            // adaptor at this glyph is enough for both to read its outline.
            cache.init_embedded_adaptors(glyph, 0, 0);
            if (glyph->data_type == agg::glyph_data_outline) {
                // The baseline is rounded to a whole row, which keeps the vertical hinting sharp;
                // only x has sub-pixel positions.
                const double yb = std::floor(penY + 0.5);
                rasterizer.reset();
                // The pen starts at x0 but counts in 1/64 pixels, so x0 / 64 has to be taken off
                // again. Without stretch, x0 = 10 and 640 units of advance put the glyph's origin
                // at −10/64 + 650/64 + 10 = 20.
                agg::trans_affine matrix = agg::trans_affine_translation(-x0, 0.0);
                matrix *= agg::trans_affine_scaling(m / kOversample, 1.0);
                // The shear comes before the move to the baseline, so points on the baseline stay
                // where they are.
                matrix *= agg::trans_affine(1.0, 0.0, std::tan(slant * kExtraScale / 3.0), 1.0, 0.0, 0.0);
                matrix *= agg::trans_affine_translation(penX / kOversample + x0, yb);
                const double strokeWidth = ContourWidth(borrowed);
                if (strokeWidth == 0.0) {
                    agg::conv_transform<Curves> transformed(curves, matrix);
                    rasterizer.add_path(transformed);
                } else {
                    // The stroke is added before the matrix divides x by 64, so it changes the
                    // outline almost entirely in height.
                    contour.width(strokeWidth);
                    agg::conv_transform<Contour> transformed(contour, matrix);
                    rasterizer.add_path(transformed);
                }
                agg::render_scanlines(rasterizer, scanline, solid);
            }
            penX += extra * kOversample * kExtraScale + glyph->advance_x;
            penY += glyph->advance_y;
        }
    }

    [[nodiscard]] double ContourWidth(bool borrowed) const {
        const double w = borrowed ? std::fabs(weight) : weight;
        if (std::fabs(w) < 0.01) return 0.0;
        return w * pixelSize * kExtraScale / 15.0 * 0.5;
    }


    float weight = 0.0f;
    float slant = 0.0f;
    float letterSpacing = 0.0f;
    float stretch = 0.0f;

private:
    static constexpr double kOversample = 64.0;
    static constexpr double kExtraScale = 1.0;

    void ApplySize() {
        // Sizes are cut to 1/64 pixel: 13.33 becomes 853/64 = 13.328125.
        engine.height(static_cast<double>(static_cast<int>(pixelSize * 64.0)) / 64.0);
        engine.width(static_cast<double>(static_cast<int>(kOversample * pixelSize * kExtraScale * 64.0)) / 64.0);
    }

    // Pair kerning (oversampled units) between two glyphs of the own face; none across faces.
    std::pair<double, double> Kerning(const agg::glyph_cache* previous, bool previousBorrowed,
                                      const agg::glyph_cache* current, bool borrowed) {
        double dx = 0.0;
        double dy = 0.0;
        if (previous == nullptr || previousBorrowed || borrowed || previous->glyph_index == 0 ||
            current->glyph_index == 0) {
            return {0.0, 0.0};
        }
        // Glyph indices mean something only within their own face, so the own face must be
        // selected here; GetGlyph returns to it after borrowing.
        engine.add_kerning(previous->glyph_index, current->glyph_index, &dx, &dy);
        return {dx, dy};
    }

    FontHost& host;
    std::string ownFile;
    int32_t ownIndex;
    bool scalable;
    bool valid = false;
    double pixelSize = 0.0;
    // The declaration order matters: the cache refers to the engine, the curves to the cache's
    // adaptor and the contour to the curves.
    Engine engine{32};
    Cache cache{engine, 32};
    Curves curves{cache.path_adaptor()};
    Contour contour{curves};
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
};

FreeTypeFontAGG::FreeTypeFontAGG(FontHost& host, FontDescription& given) : FreeTypeFont(host, given) {
    if (!valid) return;
    // PrepareSize takes this lock again while the constructor holds it, so the lock must be
    // re-entrant.
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    agg = std::make_unique<AGGFontRenderer>(host, description.fontFile, description.faceIndex.value_or(0),
                                            FT_IS_SCALABLE(face->Get()));
    if (!agg->IsValid()) {
        valid = false;
        return;
    }
    agg->weight = description.weight;
    agg->slant = description.slant;
    agg->letterSpacing = description.letterSpacing;
    agg->stretch = description.stretch;
    PrepareSize();
}

FreeTypeFontAGG::~FreeTypeFontAGG() {
    // Members are destroyed after the destructor's body, when the lock is already released, so the
    // engine is freed here while it is held.
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    agg.reset();
}

void FreeTypeFontAGG::PrepareSize() {
    if (!agg) return;
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    agg->SetPixelSize(description.size * scale);
    fontSize = description.size;
    // The metrics of the scaled size, divided back: the own size object at the same pixel size.
    FreeTypeFont::PrepareSize();
    const FT_Size_Metrics& metrics = face->Get()->size->metrics;
    // Metrics are in 1/64 pixel, and adding 63 makes a later floor round up: 712 units (11.125 px)
    // give 12.1, floored to 12. The descender is negative below the baseline, hence the
    // subtraction for d.
    const float a = (static_cast<float>(metrics.ascender) + 63.0f) / 64.0f;
    const float d = (63.0f - static_cast<float>(metrics.descender)) / 64.0f;
    lineHeightF = (a + d) / scale;
    ascentF = a / scale;
    descentF = d / scale;
}

int32_t FreeTypeFontAGG::MeasureGlyphs(const std::u16string* text, GlyphRun& /*run*/) {
    if (text == nullptr) return 1;
    if (!agg) return 0;
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    return static_cast<int32_t>(agg->MeasureText(*text));
}

bool FreeTypeFontAGG::RasterizeGlyphs(int32_t /*width*/, const std::u16string& text, const GlyphRun& /*run*/,
                                      int32_t& xOffset, int32_t baselineY, const Rect& clipped, const Rect& clip,
                                      const Size& surface, float gamma, uint32_t* pixels, int32_t stride,
                                      Colour colour, float alphaFactor) {
    if (!agg) return true;
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    // The colour's own alpha is scaled by the factor, so alpha 0x80 with factor 0.5 draws at 64.
    const uint32_t alpha = static_cast<uint32_t>(std::clamp(
        RoundHalfAway(static_cast<float>(colour >> 24) * alphaFactor), 0, 255));
    // The offsets are relative to the clipped rectangle, so its corner is added to get surface
    // coordinates. xOffset itself is left as it was passed in.
    agg->DrawText(text, clipped.left + xOffset, clipped.top + baselineY, (alpha << 24) | (colour & 0x00FFFFFFu), gamma,
                  pixels, surface, stride, clip);
    return true;
}

float FreeTypeFontAGG::GammaForContrast(float difference) const {
    // At 12 px with weight 0, b² is 1.44, so black on white gets 1 + 0.3 / 1.44 = 1.21; weight 1
    // raises b² to 5.76 and gives 1.05. Below 10 px at weight 0 the divisor stays at 1.
    const float b = (std::fabs(description.weight) + 1.0f) * (description.size * 0.1f * scale);
    const float sign = difference < 0.0f ? -1.0f : 1.0f;
    return 1.0f - std::sqrt(std::fabs(difference / 255.0f)) * 0.3f * sign / std::max(b * b, 1.0f);
}

double FreeTypeFontAGG::ContourWidth(bool fromFallback) const {
    return agg ? agg->ContourWidth(fromFallback) : 0.0;
}

std::unique_ptr<FontRenderer> MakeFreeTypeRenderer(FontHost& host, FontDescription& description) {
    if (description.rendererKind == 2) return std::make_unique<FreeTypeFontAGG>(host, description);
    return std::make_unique<FreeTypeFont>(host, description);
}

}  // namespace UI
