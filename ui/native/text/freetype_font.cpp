/*
 * Measures and draws a line of text with FreeType into a 32-bit pixel array. Text first becomes a
 * run of glyph indices, each paired with the font that owns it, so characters missing from the own
 * face can be borrowed from the host's fallback fonts; measuring and drawing share that run.
 * Drawing collects the glyph bitmaps in two buffers and then blends them once per pixel, or goes
 * through a cached bitmap when the host has a pre-render window. Faces are shared between fonts,
 * so a font's own FT_Size must be active and set for the current scale before glyphs are loaded.
 * The FreeType lock is taken again in nested calls and so must be reentrant.
 */
#include "ui/native/text/freetype_font.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/fonts/freetype.h"
#include "ui/native/draw/pixel_blend.h"
#include "ui/native/text/font.h"
#include "ui/native/text/font_files.h"
#include "ui/native/text/font_host.h"
#include "ui/native/text/glyph_blend.h"
#include "ui/native/text/pre_rendered_text_cache.h"
#include "ui/native/text/text_layout.h"
#include "vnbase/util/utf16.h"

namespace UI {
namespace {

// The common characters whose glyphs are kept per display scale.
constexpr char16_t kPreloadText[] =
    u"1234567890-+:abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ/?()<>[]&\"'. ";

// FreeType takes sizes in 26.6 fixed point, 64 units to the pixel at 72 dpi: 12.0 gives 768 and
// 12.3 gives 787 (787.2 rounded).
FT_F26Dot6 CharHeight(float size) {
    return static_cast<FT_F26Dot6>(RoundHalfAway(size * 64.0f));
}

// Edges are inclusive, so a width is right - left + 1. Rectangles that do not meet give right <
// left or bottom < top, which makes the loops over the result run zero times.
Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::min(a.right, b.right), std::max(a.top, b.top),
                std::min(a.bottom, b.bottom)};
}

// The box is taken from the unrendered glyph and widened to whole pixels: xMin is rounded down and
// xMax up, so it encloses all the ink.
FT_BBox PixelBox(const FreeTypeFont::Glyph& glyph) {
    FT_BBox box{};
    FT_Glyph_Get_CBox(glyph.glyph, FT_GLYPH_BBOX_PIXELS, &box);
    return box;
}

// Rendered bitmaps run top-down; a negative pitch would start from the bottom row.
const uint8_t* RowOf(const FT_Bitmap& bitmap, unsigned row) {
    // With pitch -4 and 3 rows, top is 8: row 0 lies at offset 8 and row 2 at offset 0. The row
    // must be below bitmap.rows.
    const ptrdiff_t pitch = bitmap.pitch;
    const ptrdiff_t top = pitch >= 0 ? 0 : -pitch * static_cast<ptrdiff_t>(bitmap.rows - 1);
    return bitmap.buffer + top + pitch * static_cast<ptrdiff_t>(row);
}

// Applied to the font's own description when the search turns to the fallback face; the caller's
// description keeps its signed weight.
void MakeWeightNonNegative(FontDescription& description) {
    description.weight = std::fabs(description.weight);
}

}  // namespace

// Cache and callers hold a glyph through shared pointers, so the FT_Glyph is released when the
// last of them lets go, even if the cache was cleared earlier.
FreeTypeFont::Glyph::~Glyph() {
    Platform::Fonts::FreeType::DoneGlyph(glyph);
}

// Resolves the font file, opens the face, creates this font's size and loads the common glyphs.
// The file found is also written back into the caller's description. Every early return leaves the
// font without the valid mark, which is set just at the two successful ends.
FreeTypeFont::FreeTypeFont(FontHost& host, FontDescription& given) : host(host), description(given) {
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    // Taken before a file is looked up, because the file is part of the hash: the value stands for
    // the description as it was requested.
    descriptionHash = given.Hash();
    glyphCache[1.0f];

    // Search order: the face among the system fonts, the fallback face there, the face in the font
    // folders, then the fallback face there. An installed fallback therefore wins over a folder
    // file of the requested face.
    if (given.fontFile.IsEmpty()) {
        const bool hasFallback = !given.fallbackFaceName.IsEmpty();
        FilePath found = FindSystemFontFile(given.faceName, given.bold, given.italic);
        if (found.IsEmpty() && hasFallback) {
            found = FindSystemFontFile(given.fallbackFaceName, given.bold, given.italic);
            MakeWeightNonNegative(description);
        }
        if (found.IsEmpty()) found = FindFontFolderFile(given.faceName, given.bold, given.italic);
        if (found.IsEmpty() && hasFallback) {
            found = FindFontFolderFile(given.fallbackFaceName, given.bold, given.italic);
            MakeWeightNonNegative(description);
        }
        if (found.IsEmpty()) return;
        given.fontFile = found;
        description.fontFile = found;
    }

    const int32_t faceIndex = description.faceIndex.value_or(0);
    face = host.GetFontFaceCache().GetFace(description, faceIndex);
    // Second chance for a file that was named or found but did not open as a face. Here the
    // fallback is looked for in the font folders alone.
    if (!face && !description.fallbackFaceName.IsEmpty()) {
        const FilePath fallback =
            FindFontFolderFile(description.fallbackFaceName, description.bold, description.italic);
        given.fontFile = fallback;
        description.fontFile = fallback;
        MakeWeightNonNegative(description);
        face = host.GetFontFaceCache().GetFace(description, faceIndex);
    }
    if (!face) return;

    // Kind 0 asks for hinting meant for 1-bit output. These flags also apply to glyphs borrowed
    // from other fonts and are part of the key of the rendered glyphs.
    loadFlags = description.rendererKind == 0 ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : FT_LOAD_DEFAULT;
    if (description.forceAutoHint) loadFlags |= FT_LOAD_FORCE_AUTOHINT;
    useKerning = description.kerning && FT_HAS_KERNING(face->Get());
    // The face may serve several fonts of different sizes, so each font keeps its own FT_Size on
    // it instead of resizing a common one.
    ftSize = Platform::Fonts::FreeType::NewSize(face->Get());
    if (ftSize == nullptr) return;
    fontSize = description.size;
    // The AGG form sets its metrics from its own engine.
    if (description.rendererKind == 2) {
        valid = true;
        return;
    }
    // FT_Set_Char_Size changes whichever size is active on the face. Without this line it would
    // resize another font's text.
    ActivateSize();
    if (FT_Set_Char_Size(face->Get(), 0, CharHeight(description.size), 72, 72) != 0) return;
    preparedScale = 1.0f;
    const FT_Size_Metrics& metrics = face->Get()->size->metrics;
    // FreeType gives the descender as a negative number. Adding 63/64 before later truncation
    // works as rounding up: an ascender of 705 gives 12.0, and a descender of -192 gives 255/64,
    // about 3.98.
    ascentF = (static_cast<float>(metrics.ascender) + 63.0f) / 64.0f;
    descentF = (63.0f - static_cast<float>(metrics.descender)) / 64.0f;
    lineHeightF = ascentF + descentF;
    // Needs the character size set above, since the glyphs are loaded at whatever size is active.
    Preload();
    valid = true;
}

// Glyphs and size go first, under the lock. The face is a member and is dropped after this body,
// so the FT_Size never outlives the face it belongs to.
FreeTypeFont::~FreeTypeFont() {
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    glyphCache.clear();
    Platform::Fonts::FreeType::DoneSize(ftSize);
}

// The lock covers just the read of the pointer. A caller that goes on to use the face must hold
// the lock itself and keep the face alive.
FT_Face FreeTypeFont::GetFace() const {
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    return face ? face->Get() : nullptr;
}

// A face has one active size at a time, and any other font on the same face may have switched it
// since the last call.
void FreeTypeFont::ActivateSize() const {
    if (ftSize != nullptr) FT_Activate_Size(ftSize);
}

// Brings the size in line with the current scale. Activation comes before the early return because
// the size may be set correctly and still not be the active one.
void FreeTypeFont::PrepareSize() {
    if (ftSize == nullptr || !face) return;
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    ActivateSize();
    if (preparedScale == scale) return;
    // The scale goes in as resolution, so the point size stays the same: 1.5 gives 108 dpi, and
    // 1.1 gives 79 (79.2 truncated). The zero horizontal resolution means the same as the vertical
    // one. On failure preparedScale is left alone, so the next call tries again.
    if (FT_Set_Char_Size(face->Get(), 0, CharHeight(description.size), 0,
                         static_cast<FT_UInt>(scale * 72.0f)) == 0) {
        preparedScale = scale;
    }
}

// Truncates: a line height of 15.97 gives 15 at scale 1 and 23 at scale 1.5.
int32_t FreeTypeFont::LineHeightPixels() const {
    return static_cast<int32_t>(scale * lineHeightF);
}

// Produces one entry for each UTF-16 unit, so run and text have equal length. Looking up an index
// does not depend on the active size, so none is prepared here.
void FreeTypeFont::ShapeText(const std::u16string& text, GlyphRun& run) {
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    run.clear();
    run.reserve(text.size());
    for (const char16_t unit : text) {
        GlyphEntry entry{face ? FT_Get_Char_Index(face->Get(), unit) : 0u, this};
        // Runs only for a character the own face lacks, and stops at the first fallback class that
        // has it. If none does, the index stays 0, which measuring and drawing skip.
        for (int32_t scriptClass = 0; entry.index == 0 && scriptClass < FontHost::kFallbackClassCount;
             ++scriptClass) {
            Font* fallback = host.GetFallbackFont(scriptClass);
            FreeTypeFont* other = fallback != nullptr ? fallback->GetFreeTypeRenderer() : nullptr;
            if (other == nullptr || other == this || !other->face) continue;
            if (const FT_UInt index = FT_Get_Char_Index(other->face->Get(), unit); index != 0) {
                entry = GlyphEntry{index, other};
            }
        }
        if (entry.index == 0) entry.font = this;
        run.push_back(entry);
    }
}

// Fills the cache entry of the current scale. The size must already be set for that scale, since
// this method activates it but does not set it.
void FreeTypeFont::Preload() {
    GlyphRun run;
    ShapeText(kPreloadText, run);
    auto& glyphs = glyphCache[scale];
    ActivateSize();
    for (const GlyphEntry& entry : run) {
        // Only glyphs of the own face: a fallback face's index would name another glyph here.
        if (entry.index == 0 || entry.font != this || glyphs.contains(entry.index)) continue;
        if (FT_Load_Glyph(face->Get(), entry.index, loadFlags) != 0) continue;
        // The next load overwrites the face's glyph slot, so the glyph is taken out of it here.
        // The advance is kept beside it in the slot's 26.6 units, which the rounding in
        // MeasureGlyphs expects.
        const FT_Glyph glyph = Platform::Fonts::FreeType::GetGlyph(face->Get()->glyph);
        if (glyph == nullptr) continue;
        glyphs.emplace(entry.index, std::make_shared<Glyph>(glyph, face->Get()->glyph->advance));
    }
}

// Finds a glyph for measuring. Preloaded glyphs of the own face come from the cache; others are
// loaded on each call and belong to the caller alone. An empty result means the glyph could not be
// loaded.
std::shared_ptr<FreeTypeFont::Glyph> FreeTypeFont::GetGlyph(const GlyphEntry& entry) {
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    if (!glyphCache.contains(scale)) {
        glyphCache[scale];
        Preload();
    }
    if (entry.font == this) {
        const auto& glyphs = glyphCache[scale];
        if (const auto found = glyphs.find(entry.index); found != glyphs.end()) return found->second;
    }
    if (entry.font == nullptr || !entry.font->face) return {};
    const FT_Face entryFace = entry.font->face->Get();
    // A borrowed glyph needs its owner's size, which PrepareFallbackSizes must have set to this
    // font's scale. The owner's size stays active afterwards, so MeasureGlyphs and RasterizeGlyphs
    // activate their own again before they finish.
    entry.font->ActivateSize();
    if (FT_Load_Glyph(entryFace, entry.index, loadFlags) != 0) return {};
    const FT_Glyph glyph = Platform::Fonts::FreeType::GetGlyph(entryFace->glyph);
    if (glyph == nullptr) return {};
    return std::make_shared<Glyph>(glyph, entryFace->glyph->advance);
}

// Called on the font that owns the glyph, with the flags of the font that draws. Both flags and
// scale are in the key, so fonts that borrow with different settings do not mix. Use the returned
// pointer before asking for another glyph, as a full cache is emptied.
const FreeTypeFont::RenderedGlyph* FreeTypeFont::GetRenderedGlyph(uint32_t index, FT_Int32 flags) {
    const RenderedKey key{scale, index, flags};
    if (const auto found = renderedGlyphs.find(key); found != renderedGlyphs.end()) return &found->second;
    if (!face) return nullptr;
    // A bound on the renderings kept: texts of many different glyphs start over instead of growing.
    if (renderedGlyphs.size() >= kMaxRenderedGlyphs) renderedGlyphs.clear();
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    const FT_Face f = face->Get();
    ActivateSize();
    RenderedGlyph glyph;
    // Loads the glyph afresh for each mode, because FT_Render_Glyph replaces the outline in the
    // slot with a bitmap and a second mode could not start from that.
    const auto render = [&](FT_Render_Mode mode, RenderedGlyph::Box& box, std::vector<uint8_t>& pixels) {
        if (FT_Load_Glyph(f, index, flags) != 0 || FT_Render_Glyph(f->glyph, mode) != 0) return false;
        const FT_Bitmap& bitmap = f->glyph->bitmap;
        box = {f->glyph->bitmap_left, f->glyph->bitmap_top, static_cast<int32_t>(bitmap.width),
               static_cast<int32_t>(bitmap.rows)};
        pixels.assign(static_cast<size_t>(bitmap.width) * bitmap.rows, 0);
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const uint8_t* line = RowOf(bitmap, row);
            for (unsigned column = 0; column < bitmap.width; ++column) {
                // One-bit rows are packed with the leftmost pixel in the highest bit: column 10 is
                // bit 5 of byte 1. Stored as 0 or 255, the shape has the same one-byte layout as
                // the coverage.
                const bool bit = (line[column / 8] >> (7 - column % 8)) & 1;
                pixels[static_cast<size_t>(row) * bitmap.width + column] =
                    mode == FT_RENDER_MODE_MONO ? (bit ? 255 : 0) : line[column];
            }
        }
        // Rounds 26.6 units to the nearest pixel: 480 (7.5 pixels) gives 8.
        glyph.advanceX = static_cast<int32_t>((f->glyph->advance.x + 32) >> 6);
        glyph.advanceY = static_cast<int32_t>((f->glyph->advance.y + 32) >> 6);
        return true;
    };
    // If either form fails, nothing is stored, so a cached entry has both.
    if (!render(FT_RENDER_MODE_NORMAL, glyph.coverageBox, glyph.coverage) ||
        !render(FT_RENDER_MODE_MONO, glyph.monoBox, glyph.mono)) {
        return nullptr;
    }
    return &renderedGlyphs.emplace(key, std::move(glyph)).first->second;
}

// Both indices must come from kernFace. The rounding also works for negative values: -64 gives -1
// pixel. A pair FreeType cannot answer for counts as 0.
int32_t FreeTypeFont::KerningPixels(FT_Face kernFace, uint32_t previous, uint32_t index) const {
    FT_Vector kerning{};
    if (FT_Get_Kerning(kernFace, previous, index, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
    return static_cast<int32_t>((kerning.x + 32) >> 6);
}

// Borrowed glyphs must have this font's scale, or they would come out in the wrong size. This
// changes the scale stored in the fallback font itself. The list keeps a font that lends many
// glyphs from being prepared again for each one.
void FreeTypeFont::PrepareFallbackSizes(const GlyphRun& run) {
    std::vector<FreeTypeFont*> prepared;
    for (const GlyphEntry& entry : run) {
        if (entry.index == 0 || entry.font == this || entry.font == nullptr) continue;
        if (std::find(prepared.begin(), prepared.end(), entry.font) != prepared.end()) continue;
        entry.font->SetScale(scale);
        entry.font->PrepareSize();
        prepared.push_back(entry.font);
    }
}

// Gives the ink width: from the left edge of the first glyph to the right edge of the last, with
// rounded advances and kerning between. With a first xMin of 1, advances of 8 and 7, and a last
// xMax of 6, the result is -1 + 8 + 7 + 6 = 20. An empty run is shaped here; a filled one must
// belong to the same text.
int32_t FreeTypeFont::MeasureGlyphs(const std::u16string* text, GlyphRun& run) {
    if (text == nullptr) return 1;
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    if (run.empty()) ShapeText(*text, run);
    PrepareFallbackSizes(run);
    int32_t width = 0;
    bool first = true;
    uint32_t previousIndex = 0;
    const FreeTypeFont* previousFont = nullptr;
    std::shared_ptr<Glyph> previousGlyph;
    for (const GlyphEntry& entry : run) {
        if (entry.index == 0) continue;
        // Glyph indices mean something within one face only, so a pair from two fonts gets no
        // kerning.
        if (useKerning && !first && previousFont == entry.font) {
            width += KerningPixels(entry.font->face->Get(), previousIndex, entry.index);
        }
        previousIndex = entry.index;
        previousFont = entry.font;
        const std::shared_ptr<Glyph> glyph = GetGlyph(entry);
        if (!glyph) continue;
        if (first) {
            width -= static_cast<int32_t>(PixelBox(*glyph).xMin);
            first = false;
        } else if (previousGlyph) {
            // Adds the advance of the glyph before, never that of the current one, so the last
            // glyph counts with its ink edge and not its advance.
            width += static_cast<int32_t>((previousGlyph->advance.x + 32) >> 6);
        }
        previousGlyph = glyph;
    }
    // The right edge of the last glyph drawn, even when characters no face has follow it: they draw
    // nothing, and the text must not measure narrower than its ink.
    if (previousGlyph) width += static_cast<int32_t>(PixelBox(*previousGlyph).xMax);
    ActivateSize();
    return width;
}

// A null string measures 1 and an empty one 0. The size is prepared first because the glyph boxes
// and kerning depend on it.
int32_t FreeTypeFont::MeasureDevice(const String& text) {
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    PrepareSize();
    GlyphRun run;
    if (text.IsNull()) return MeasureGlyphs(nullptr, run);
    const std::u16string wide = Util::Utf8ToUtf16(text.Utf8());
    return MeasureGlyphs(&wide, run);
}

// Text brighter than its background gets an exponent below 1, which strengthens partly covered
// pixels, and darker text one above 1: a difference of 191 gives about 0.775, and -255 gives 1.3.
float FreeTypeFont::GammaForContrast(float difference) const {
    return 1.0f - difference * 0.3f / 255.0f;
}

// The share of the smooth coverage against the 1-bit shape: 0 draws the pure 1-bit shape, 1 the
// pure coverage. The limits are exclusive, so 12 pixels gives 0.7 and not 0.65; from 16 pixels on
// it is 0.9.
float FreeTypeFont::ContrastFactor() const {
    if (description.antialias == 0) return 0.0f;
    if (description.rendererKind == 1 || description.rendererKind == 3) return 1.0f;
    const float pixels = scale * description.size;
    constexpr float kSteps[][2] = {{11, 0.6f}, {12, 0.65f}, {13, 0.7f}, {14, 0.75f}, {15, 0.8f}, {16, 0.85f}};
    for (const auto& [below, factor] : kSteps) {
        if (pixels < below) return factor;
    }
    return 0.9f;
}

Rect FreeTypeFont::DrawDevice(const Point& point, const String& text, Colour colour, uint8_t alpha,
                              const Rect& clip, const TextTarget& target, int hAlign, int vAlign,
                              const Rect& alignBox) {
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    PrepareSize();
    if (const Window* window = host.GetPreRenderWindow()) {
        return DrawPreRendered(window, point, text, colour, alpha, clip, target, hAlign, vAlign, alignBox);
    }
    if (text.IsNull()) return Rect{};
    const std::u16string wide = Util::Utf8ToUtf16(text.Utf8());
    GlyphRun run;
    return RenderText(point, &wide, colour, alpha, clip, target.size, target.stride, target.pixels, hAlign,
                      vAlign, alignBox, run);
}

Rect FreeTypeFont::DrawPreRendered(const Window* window, const Point& point, const String& text,
                                   Colour colour, uint8_t alpha, const Rect& clip, const TextTarget& target,
                                   int hAlign, int vAlign, const Rect& alignBox) {
    PreRenderedTextCache& cache = host.GetPreRenderedTextCache();
    // The draw alpha is in neither key nor bitmap. It is applied when the bitmap is copied, so a
    // fading text keeps using one entry.
    const uint32_t key = PreRenderedTextCache::FontKey(scale, descriptionHash);
    std::shared_ptr<DIBits> bitmap = cache.Find(window, key, text, colour);
    const int32_t height = LineHeightPixels();
    if (!bitmap) {
        const std::u16string wide = Util::Utf8ToUtf16(text.Utf8());
        GlyphRun run;
        const int32_t width = MeasureGlyphs(text.IsNull() ? nullptr : &wide, run);
        // A width of 0 stops here, while a null string measures 1 and so gets a blank bitmap one
        // pixel wide.
        if (width - 1 < 0 || height < 1) return Rect{};
        // Built by hand rather than through DIBits::Create: the size is known to be positive here.
        bitmap = std::make_shared<DIBits>();
        bitmap->size = Size{width, height};
        bitmap->stride = width;
        bitmap->transparent = true;
        bitmap->scale = scale;
        // The trailing parentheses zero the array. RenderText blends over what is there, so the
        // bitmap must start fully transparent.
        bitmap->pixels = std::shared_ptr<uint32_t[]>(new uint32_t[static_cast<size_t>(width) * height]());
        if (!text.IsNull()) {
            // Drawn at full alpha from the origin, with the run MeasureGlyphs has already shaped.
            RenderText(Point{0, 0}, &wide, colour, 255, Rect::FromXYWH(0, 0, width, height), bitmap->size,
                       width, bitmap->pixels.get(), 0, 0, Rect{}, run);
        }
        cache.Store(window, key, text, colour, bitmap);
    }
    // Placement uses the size of the bitmap, so a cached text is aligned without being measured
    // again.
    const Rect placed =
        AlignTextRect(bitmap->size.width, height, point, hAlign, vAlign, alignBox, RoundHalfAway(scale));
    // Cutting to the clip and the target keeps both row pointers inside their arrays, since the
    // visible part lies within the placed bitmap as well.
    const Rect visible =
        Intersect(Intersect(placed, clip), Rect::FromXYWH(0, 0, target.size.width, target.size.height));
    for (int32_t y = visible.top; y <= visible.bottom; ++y) {
        const uint32_t* source = bitmap->pixels.get() + static_cast<size_t>(y - placed.top) * bitmap->stride;
        uint32_t* row = target.pixels + static_cast<size_t>(y) * target.stride;
        for (int32_t x = visible.left; x <= visible.right; ++x) {
            const uint32_t s = source[x - placed.left];
            row[x] = BlendOver(row[x], (s & 0x00FFFFFFu) | (ScaleAlpha(s >> 24, alpha) << 24));
        }
    }
    return Rect{};
}

// Returns the whole aligned rectangle even when the clip cuts part of it off, and the empty one
// when nothing is visible or a glyph cannot be rendered.
Rect FreeTypeFont::RenderText(const Point& point, const std::u16string* text, Colour colour, uint8_t alpha,
                              const Rect& clip, const Size& surface, int32_t stride, uint32_t* pixels,
                              int hAlign, int vAlign, const Rect& alignBox, GlyphRun& run) {
    if (text == nullptr || text->empty() || pixels == nullptr) return Rect{};
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    if (run.empty()) ShapeText(*text, run);
    const int32_t width = MeasureGlyphs(text, run);
    const Rect rect =
        AlignTextRect(width, LineHeightPixels(), point, hAlign, vAlign, alignBox, RoundHalfAway(scale));
    const Rect clipped =
        Intersect(Intersect(rect, clip), Rect::FromXYWH(0, 0, surface.width, surface.height));
    if (IsEmpty(clipped)) return Rect{};

    // Averages the brightness under the visible text, with red, green and blue weighted 2, 3 and
    // 1: a pure red pixel counts 510 / 6 = 85. It must run before any glyph is drawn, or the text
    // would measure itself.
    uint64_t levelSum = 0;
    for (int32_t y = clipped.top; y <= clipped.bottom; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int32_t x = clipped.left; x <= clipped.right; ++x) {
            const uint32_t p = row[x];
            levelSum += (p & 0xFF) + 3 * ((p >> 8) & 0xFF) + 2 * ((p >> 16) & 0xFF);
        }
    }
    const uint64_t count =
        static_cast<uint64_t>(clipped.right - clipped.left + 1) * (clipped.bottom - clipped.top + 1);
    int32_t background = static_cast<int32_t>(levelSum / (6 * count));
    // An average of 0, as on black or in a fresh pre-render bitmap, counts as 64. White text there
    // gets a gamma of about 0.775 instead of 0.7.
    if (background == 0) background = 64;
    const int32_t textLevel =
        static_cast<int32_t>(std::max({(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF}));
    const float gamma = GammaForContrast(static_cast<float>(textLevel - background));

    // From here on, positions are relative to the clipped corner. If the clip cuts 5 rows off the
    // top, a baseline at 12 becomes 7. Floor rather than a cast keeps the rounding downward when
    // the result is negative.
    const int32_t baselineY =
        static_cast<int32_t>(std::floor(scale * ascentF + static_cast<float>(rect.top - clipped.top)));
    int32_t xOffset = rect.left - clipped.left;
    const float alphaFactor = static_cast<float>(alpha) * (1.0f / 255.0f);
    // Passes xOffset by reference: it comes back moved by the first glyph's left bearing, and the
    // underline below starts from that moved value.
    if (!RasterizeGlyphs(width, *text, run, xOffset, baselineY, clipped, clip, surface, gamma, pixels, stride,
                         colour, alphaFactor)) {
        return Rect{};
    }
    if (description.underline) {
        // The underline lies one row below the baseline, or on it when the scaled descent is less
        // than a pixel.
        const int32_t row = baselineY + std::min(1, static_cast<int32_t>(descentF * scale));
        const int32_t clippedWidth = clipped.right - clipped.left + 1;
        if (row >= 0 && row <= clipped.bottom - clipped.top) {
            uint32_t* line = pixels + static_cast<size_t>(clipped.top + row) * stride + clipped.left;
            for (int32_t x = std::max(0, xOffset); x < std::min(clippedWidth, xOffset + width); ++x) {
                line[x] = BlendColorOver(line[x], colour, alphaFactor);
            }
        }
    }
    return rect;
}

// Works in two stages: all glyphs are gathered into buffers, then blended into the target. A glyph
// that fails to render returns false in the first stage, before any pixel has changed.
bool FreeTypeFont::RasterizeGlyphs(int32_t width, const std::u16string& /*text*/, const GlyphRun& run,
                                   int32_t& xOffset, int32_t baselineY, const Rect& clipped,
                                   const Rect& /*clip*/, const Size& /*surface*/, float gamma,
                                   uint32_t* pixels, int32_t stride, Colour colour, float alphaFactor) {
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    PrepareFallbackSizes(run);
    if (!run.empty() && run.front().index != 0) {
        // Moves the pen so that the first glyph's ink starts at the left edge: with an xMin of 1
        // the pen starts at -1. MeasureGlyphs subtracts the same xMin, so the ink fits the
        // measured width.
        if (const auto first = GetGlyph(run.front())) xOffset -= static_cast<int32_t>(PixelBox(*first).xMin);
    }
    const int32_t clippedWidth = clipped.right - clipped.left + 1;
    const int32_t clippedHeight = clipped.bottom - clipped.top + 1;
    const int32_t bufferHeight = LineHeightPixels();
    if (width <= 0 || bufferHeight <= 0) return true;
    // Both buffers begin at the clipped corner and span the text width by the line height; ink
    // outside that area or outside the clip is dropped by copy.
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * bufferHeight, 0);
    std::vector<uint8_t> mono(coverage.size(), 0);
    const auto copy = [&](const std::vector<uint8_t>& source, const RenderedGlyph::Box& box, int32_t penX,
                          int32_t penY, std::vector<uint8_t>& target) {
        for (int32_t row = 0; row < box.rows; ++row) {
            // The box top counts upward from the baseline: with the pen at 12 and a top of 9, the
            // first bitmap row lands in row 3.
            const int32_t y = penY - box.top + row;
            if (y < 0 || y >= clippedHeight || y >= bufferHeight) continue;
            for (int32_t column = 0; column < box.width; ++column) {
                const int32_t x = penX + box.left + column;
                if (x < 0 || x >= width || x >= clippedWidth) continue;
                uint8_t& cell = target[static_cast<size_t>(y) * width + x];
                cell = std::max(cell, source[static_cast<size_t>(row) * box.width + column]);
            }
        }
    };

    // Both passes over each glyph: its anti-aliased coverage (the larger value where glyphs overlap) and its
    // 1-bit shape, from the glyph renderings the owning renderer keeps.
    int32_t penX = xOffset;
    int32_t penY = baselineY;
    uint32_t previousIndex = 0;
    const FreeTypeFont* previousFont = nullptr;
    for (const GlyphEntry& entry : run) {
        if (entry.index == 0 || entry.font == nullptr || !entry.font->face) continue;
        if (useKerning && previousFont == entry.font) {
            penX += KerningPixels(entry.font->face->Get(), previousIndex, entry.index);
        }
        previousIndex = entry.index;
        previousFont = entry.font;
        // Asks the owning font for the bitmap, already set to this scale by PrepareFallbackSizes,
        // but with this font's flags.
        const RenderedGlyph* glyph = entry.font->GetRenderedGlyph(entry.index, loadFlags);
        if (glyph == nullptr) return false;
        copy(glyph->coverage, glyph->coverageBox, penX, penY, coverage);
        copy(glyph->mono, glyph->monoBox, penX, penY, mono);
        penX += glyph->advanceX;
        penY += glyph->advanceY;
    }

    // Composition, once per pixel over both buffers: the 1-bit shape and the coverage mixed by the contrast
    // factor, through the gamma. Composing over the union keeps the anti-aliased fringe that reaches past a
    // glyph's 1-bit box, and overlapping glyphs are blended once.
    // The text alpha for every (1-bit value, coverage) pair, computed once for a contrast and gamma: the
    // per-pixel power would cost more than all the rest of drawing.
    if (!tables) tables = std::make_unique<CompositionTables>();
    const float contrast = ContrastFactor();
    const auto same = [&](const TextAlphaTable& t) { return t.contrast == contrast && t.gamma == gamma; };
    auto found = std::find_if(tables->textAlpha.begin(), tables->textAlpha.end(), same);
    if (found == tables->textAlpha.end()) {
        // When no table fits, the slots are overwritten in turn, so the oldest table goes first.
        found = tables->textAlpha.begin() + static_cast<std::ptrdiff_t>(tables->nextTextAlpha);
        tables->nextTextAlpha = (tables->nextTextAlpha + 1) % tables->textAlpha.size();
        for (int set = 0; set < 2; ++set) {
            // Set 0 is for pixels outside the 1-bit shape, set 1 for those inside. With contrast
            // 0.7, gamma 1 and coverage 128, set 0 gives 90 and set 1 gives 166. A contrast
            // between 0 and 1 keeps the base of the power from going negative.
            const float level = set != 0 ? 255.0f : 0.0f;
            for (int g = 0; g < 256; ++g) {
                const float v = std::pow((contrast * (static_cast<float>(g) - level) + level) / 255.0f, gamma);
                found->alpha[set][g] = static_cast<uint8_t>(std::clamp(RoundHalfAway(v * 255.0f), 0, 255));
            }
        }
        found->contrast = contrast;
        found->gamma = gamma;
    }
    // Most pixels under text are opaque: their blend is a table look-up per text alpha.
    if (alphaFactor != tables->alphaFactor) {
        for (uint32_t a = 0; a < 256; ++a)
            tables->opaqueWeights[a] = OpaqueColorOverWeights(a, alphaFactor);
        tables->alphaFactor = alphaFactor;
    }
    const auto& alphaTable = found->alpha;
    const auto& opaqueWeights = tables->opaqueWeights;
    for (int32_t y = 0; y < std::min(clippedHeight, bufferHeight); ++y) {
        uint32_t* row = pixels + static_cast<size_t>(clipped.top + y) * stride + clipped.left;
        for (int32_t x = 0; x < std::min(clippedWidth, width); ++x) {
            const size_t cell = static_cast<size_t>(y) * width + x;
            if (coverage[cell] == 0 && mono[cell] == 0) continue;
            const uint32_t textAlpha = alphaTable[mono[cell] != 0 ? 1 : 0][coverage[cell]];
            // An opaque pixel takes the prepared weights. Others need the full blend; this
            // includes pre-rendered bitmaps, whose pixels start with alpha 0.
            row[x] = (row[x] >> 24) == 0xFF
                         ? ApplyOpaqueOver(row[x], colour & 0x00FFFFFFu, opaqueWeights[textAlpha])
                         : BlendColorOver(row[x], (textAlpha << 24) | (colour & 0x00FFFFFFu), alphaFactor);
        }
    }
    // Borrowed glyphs may have left another size active on a shared face, so the own one is put
    // back for later calls.
    ActivateSize();
    return true;
}

}  // namespace UI
