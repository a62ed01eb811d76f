/*
 * Opens fonts from bytes, files or family names and serves their glyphs as outlines in font units
 * with y pointing down. The factories all end in Load, which checks the face and builds a Typeface
 * that keeps the bytes and the open face together. Glyphs are converted on first use and kept; the
 * FreeType face and the glyph maps are touched under one lock, while characters below
 * kDirectCodePoints are answered from atomics once known. References to outlines outlive the lock,
 * so the glyph map must never move or change a finished entry.
 */
#include "platform/raster2d/typeface.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include "platform/fonts/freetype.h"

namespace Raster2D {
namespace {

// FreeType's one lock also guards the typefaces' glyph caches.
class FreeTypeHeld {
public:
    FreeTypeHeld() { Platform::Fonts::FreeType::Lock().Enter(); }
    ~FreeTypeHeld() { Platform::Fonts::FreeType::Lock().Leave(); }
    FreeTypeHeld(const FreeTypeHeld&) = delete;
    FreeTypeHeld& operator=(const FreeTypeHeld&) = delete;
};

// A synthesised italic leans a quarter of the height (16.16 shear); a synthesised bold thickens by 1/24 em,
// as FreeType's own emboldening does.
constexpr FT_Fixed kItalicLean = 0x4000;
constexpr FT_Pos kBoldDivisor = 24;

// Collects one glyph from FreeType's callbacks. Verbs and points are separate lists, so a reader
// must take one point for Move and Line, two for Quad, three for Cubic and none for Close.
struct OutlineBuilder {
    GlyphOutline* outline;
    bool open = false;

    void Add(GlyphOutline::Verb verb, std::initializer_list<const FT_Vector*> points) {
        outline->verbs.push_back(verb);
        for (const FT_Vector* p : points)
            outline->points.push_back({static_cast<float>(p->x), -static_cast<float>(p->y)});
    }
};

// FreeType reports no end of a contour, so the next start closes the one before, and Glyph closes
// the last. A callback returning anything but 0 would stop the decomposition.
int MoveTo(const FT_Vector* to, void* user) {
    auto* b = static_cast<OutlineBuilder*>(user);
    if (b->open) b->Add(GlyphOutline::Verb::Close, {});
    b->Add(GlyphOutline::Verb::Move, {to});
    b->open = true;
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    static_cast<OutlineBuilder*>(user)->Add(GlyphOutline::Verb::Line, {to});
    return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<OutlineBuilder*>(user)->Add(GlyphOutline::Verb::Quad, {control, to});
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<OutlineBuilder*>(user)->Add(GlyphOutline::Verb::Cubic, {c1, c2, to});
    return 0;
}

// Relaxed order is enough: the number only has to differ between typefaces and publishes no other
// data.
uint64_t NextUniqueId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// An unreadable file gives no bytes, which Load refuses.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

Typeface::Typeface(std::vector<uint8_t> bytes, FT_FaceRec_* ftFace, Synthesis synthesis)
    : data(std::move(bytes)),
      face(ftFace),
      syntheticBold(synthesis.bold),
      syntheticItalic(synthesis.italic),
      uniqueId(NextUniqueId()) {
    family = face->family_name ? face->family_name : "";
    metrics.unitsPerEm = face->units_per_EM;
    metrics.ascent = -static_cast<float>(face->ascender);
    metrics.descent = -static_cast<float>(face->descender);
    // Height minus the ascender-to-descender span: with 1900, −500 and height 2500 the gap is 100.
    // A font whose height is smaller than the span gets 0, not a negative gap.
    metrics.lineGap = std::max(0.0f, static_cast<float>(face->height - (face->ascender - face->descender)));
    // Flipping y swaps the edges: the highest point, yMax, becomes the top.
    metrics.bounds = {static_cast<float>(face->bbox.xMin), -static_cast<float>(face->bbox.yMax),
                      static_cast<float>(face->bbox.xMax), -static_cast<float>(face->bbox.yMin)};
}

Typeface::~Typeface() {
    // Runs before the members are destroyed, so the bytes outlast the face opened over them.
    Platform::Fonts::FreeType::CloseFace(face);
}

std::shared_ptr<const Typeface> Typeface::Load(std::vector<uint8_t> data, int faceIndex,
                                               Synthesis synthesis) {
    // FreeType keeps the face number in the low 16 bits and uses the bits above for named
    // instances of variable fonts; a negative index only queries the file.
    if (data.empty() || faceIndex < 0 || faceIndex > 0xFFFF) return nullptr;
    FT_Face face = nullptr;
    {
        const FreeTypeHeld held;
        face = Platform::Fonts::FreeType::OpenMemoryFace(data.data(), data.size(), faceIndex);
        if (face == nullptr) return nullptr;
        // Only outlines scale to every size and matrix.
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
            // No Typeface owns the face yet, so it has to be closed by hand.
            Platform::Fonts::FreeType::CloseFace(face);
            return nullptr;
        }
    }
    // Moving the vector keeps its buffer at the same address, so the pointer given to
    // OpenMemoryFace still points at the bytes the Typeface now holds.
    return std::shared_ptr<const Typeface>(new Typeface(std::move(data), face, synthesis));
}

std::shared_ptr<const Typeface> Typeface::MakeFromData(std::span<const uint8_t> data, int faceIndex) {
    return Load(std::vector<uint8_t>(data.begin(), data.end()), faceIndex, {});
}

std::shared_ptr<const Typeface> Typeface::MakeFromName(const Platform::Fonts::FontList& fonts,
                                                       std::string_view familyName, const FontStyle& style) {
    const auto match = fonts.Match(familyName, style);
    if (!match) return nullptr;
    return Load(ReadFile(match->face.file.path), match->face.file.faceIndex,
                {match->syntheticBold, match->syntheticItalic});
}

std::shared_ptr<const Typeface> Typeface::MakeFromName(std::string_view familyName, const FontStyle& style) {
    return MakeFromName(*Platform::Fonts::ProcessFontList(), familyName, style);
}

std::shared_ptr<const Typeface> Typeface::MakeDefault() {
    // Made once per font list: text without a typeface is drawn on every repaint.
    static std::mutex mutex;
    static std::shared_ptr<const Platform::Fonts::FontList> madeFrom;
    static std::shared_ptr<const Typeface> made;
    const auto fonts = Platform::Fonts::ProcessFontList();
    const std::lock_guard lock(mutex);
    // Holding madeFrom keeps that list alive, so a new list cannot appear at the same address and
    // be taken for it.
    if (fonts == madeFrom) return made;
    made = MakeFromName(*fonts, "Arial", {});
    // Without a match for Arial, the first installed font that loads is used.
    for (size_t i = 0; !made && i < fonts->Installed().size(); ++i) {
        made = Load(ReadFile(fonts->Installed()[i].file.path), fonts->Installed()[i].file.faceIndex, {});
    }
    // Recorded even when nothing loaded, so a failure is not repeated on every repaint but only
    // for a new list.
    madeFrom = fonts;
    return made;
}

uint32_t Typeface::GlyphIndex(char32_t codePoint) const {
    if (codePoint < kDirectCodePoints) {
        // Stored plus one, because 0 is FreeType's index for a missing character: 0 here means not
        // looked up, 1 means looked up and missing. Threads that race store the same number, so
        // relaxed order will do.
        std::atomic<uint32_t>& direct = directIndicesPlusOne[codePoint];
        uint32_t plusOne = direct.load(std::memory_order_relaxed);
        if (plusOne == 0) {
            const FreeTypeHeld held;
            plusOne = FT_Get_Char_Index(face, codePoint) + 1;
            direct.store(plusOne, std::memory_order_relaxed);
        }
        return plusOne - 1;
    }
    // Held over both the map and the FreeType call.
    const FreeTypeHeld held;
    const auto [it, inserted] = glyphIndices.try_emplace(codePoint, 0);
    if (inserted) it->second = FT_Get_Char_Index(face, codePoint);
    return it->second;
}

const GlyphOutline& Typeface::GlyphOf(char32_t codePoint) const {
    if (codePoint >= kDirectCodePoints) return Glyph(GlyphIndex(codePoint));
    // The release store publishes a finished outline and the acquire load sees it whole. Racing
    // threads store the same pointer, since Glyph returns the one map entry. GlyphIndex has let go
    // of the lock before Glyph takes it.
    std::atomic<const GlyphOutline*>& direct = directGlyphs[codePoint];
    const GlyphOutline* outline = direct.load(std::memory_order_acquire);
    if (outline == nullptr) {
        outline = &Glyph(GlyphIndex(codePoint));
        direct.store(outline, std::memory_order_release);
    }
    return *outline;
}

const GlyphOutline& Typeface::Glyph(uint32_t glyphIndex) const {
    const FreeTypeHeld held;
    // The entry exists before loading, so a glyph that fails stays empty and is not tried again.
    const auto [it, inserted] = glyphs.try_emplace(glyphIndex);
    if (!inserted) return it->second;
    GlyphOutline& outline = it->second;
    // Unscaled and unhinted: one outline serves every size and matrix, and advances add up exactly.
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
        return outline;  // drawn as nothing, no advance
    }
    FT_GlyphSlot slot = face->glyph;
    FT_Pos advance = slot->metrics.horiAdvance;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (syntheticBold) {
            // Integer division: 2048 units per em give 85. Emboldening changes the outline but not
            // the slot's metrics, so the advance is widened separately.
            const FT_Pos strength = face->units_per_EM / kBoldDivisor;
            FT_Outline_EmboldenXY(&slot->outline, strength, strength);
            advance += strength;
        }
        if (syntheticItalic) {
            // A point 1000 units up moves 250 to the right; the baseline and the advance stay put.
            FT_Matrix shear{0x10000, kItalicLean, 0, 0x10000};  // x += lean · y, y upwards
            FT_Outline_Transform(&slot->outline, &shear);
        }
        OutlineBuilder builder{&outline};
        const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
        if (FT_Outline_Decompose(&slot->outline, &funcs, &builder) != 0) {
            // A half-converted outline is dropped, but the advance below is kept, so the text
            // around it does not shift.
            outline.verbs.clear();
            outline.points.clear();
        } else {
            if (builder.open) builder.Add(GlyphOutline::Verb::Close, {});
            // The exact bounds of the curves, not of their control points: what the ink covers.
            FT_BBox box{};
            // Measured after thickening and shearing, so the bounds fit the synthesised shape.
            FT_Outline_Get_BBox(&slot->outline, &box);
            outline.bounds = {static_cast<float>(box.xMin), -static_cast<float>(box.yMax),
                              static_cast<float>(box.xMax), -static_cast<float>(box.yMin)};
        }
    }
    outline.advance = static_cast<float>(advance);
    return outline;
}

}  // namespace Raster2D
