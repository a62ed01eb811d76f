/*
 * Measures and draws text through FreeType in device pixels. The constructor tries the
 * description's own font file, then the system font list, and takes its metrics from the face it
 * gets; without a face, measuring falls back to a fixed width and drawing does nothing. Measuring
 * and drawing both step through the text with WalkGlyphs, so kerning and skipped glyphs are
 * treated alike. DrawDevice calls MeasureDevice first, for the width and for the pixel size it
 * sets. FreeType work runs under the shared FreeType lock, which Advance and SetPixelSize leave to
 * their callers.
 */
#include "ui/native/text/system_font.h"

#include <algorithm>
#include <cmath>

#include "platform/fonts/font_list.h"
#include "platform/fonts/freetype.h"
#include "ui/native/draw/pixel_blend.h"
#include "ui/native/text/font_host.h"
#include "ui/native/text/text_layout.h"
#include "vnbase/util/utf16.h"

namespace UI {
namespace {

// Refuses NaN, infinities, zero and negative sizes; kMaxSize itself is allowed.
bool SizeAccepted(float size) {
    return std::isfinite(size) && size > 0.0f && size <= SystemFont::kMaxSize;
}

// Loads each glyph of the text with flags, kerned, and hands it to visit with the pen (26.6) it starts at;
// the pen after the last glyph.
template <class Visit>
int64_t WalkGlyphs(FT_Face face, bool kerning, const std::u16string& text, FT_Int32 flags, Visit&& visit) {
    int64_t pen = 0;
    FT_UInt previous = 0;
    for (const char16_t unit : text) {
        const FT_UInt index = FT_Get_Char_Index(face, unit);
        // A character the face lacks takes no room and leaves previous alone, so its neighbours
        // are kerned as if adjacent.
        if (index == 0) continue;
        if (previous != 0 && kerning && FT_HAS_KERNING(face)) {
            // Unfitted kerning is scaled but not rounded to whole pixels, so it adds to the 26.6
            // pen directly.
            FT_Vector offset{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &offset) == 0) pen += offset.x;
        }
        // Set before loading, so a glyph that fails to load still counts as the left partner in
        // the next kerning pair.
        previous = index;
        if (FT_Load_Glyph(face, index, flags) != 0) continue;
        visit(face->glyph, pen);
        pen += face->glyph->advance.x;
    }
    return pen;
}

}  // namespace

SystemFont::SystemFont(FontHost& host, const FontDescription& given) : description(given) {
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    bool bold = description.bold;
    bool italic = description.italic;
    // An unusable size becomes 12, and the system font is then sought as regular and upright. Only
    // the local flags change; the description keeps its own.
    if (!SizeAccepted(description.size)) {
        description.size = 12.0f;
        bold = false;
        italic = false;
    }
    // The system list is asked only when there is no font file or that file was turned down.
    if (!(!description.fontFile.IsEmpty() && LoadPrivateFontFile(host)) &&
        !LoadSystemFontFamily(host, bold, italic)) {
        // A private file of the wrong family leaves its face set, so it must be dropped here.
        face.reset();
        return;
    }
    // The face comes from the host's cache, so this font keeps a size object of its own rather
    // than changing another's.
    ftSize = Platform::Fonts::FreeType::NewSize(face->Get());
    if (ftSize == nullptr || !SetPixelSize(description.size)) {
        Platform::Fonts::FreeType::DoneSize(ftSize);
        ftSize = nullptr;
        face.reset();
        return;
    }
    const FT_Face f = face->Get();
    // At least 1, since a face may report 0 units and would cause a division by zero.
    const float em = std::max<float>(1.0f, f->units_per_EM);
    // With 2048 units per em, an ascender of 1900 at size 12 gives 11.13, rounded up to 12, plus 1
    // makes 13. These metrics are for scale 1.
    const float ascent = std::ceil(static_cast<float>(f->ascender) * description.size / em) + 1.0f;
    // FreeType gives the descender as negative below the baseline, hence the sign change.
    const float descent = std::ceil(static_cast<float>(-f->descender) * description.size / em) + 1.0f;
    metrics = FontMetrics{ascent, descent, std::max(1.0f, ascent + descent)};
}

SystemFont::~SystemFont() {
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    // Members are destroyed after this body, so the size goes while its face is still held.
    Platform::Fonts::FreeType::DoneSize(ftSize);
}

bool SystemFont::LoadPrivateFontFile(FontHost& host) {
    // The face is stored even when the result is false; the caller replaces or resets it.
    face = host.GetFontFaceCache().GetFace(description, description.faceIndex.value_or(0));
    if (!face || face->Get()->family_name == nullptr) return false;
    // The file is taken only when its family is the one asked for.
    return String(face->Get()->family_name).ToLower().Simplify() == description.faceName.ToLower();
}

bool SystemFont::LoadSystemFontFamily(FontHost& host, bool bold, bool italic) {
    const auto match = Platform::Fonts::ProcessFontList()->Match(
        description.faceName.Utf8(), Platform::Fonts::FaceStyle{bold ? 700 : 400, 5, italic});
    if (!match) return false;
    // Uses the face index of the matched file, not the one in the description.
    face = host.GetFontFaceCache().GetFace(FilePath(match->face.file.path), match->face.file.faceIndex);
    return face != nullptr;
}

bool SystemFont::SetPixelSize(float pixels) {
    // FT_Set_Char_Size changes the face's active size, so ours has to be activated first.
    FT_Activate_Size(ftSize);
    // At 72 dpi a point is a pixel, so 12 pixels are passed as 768 in 26.6 units. A width of 0
    // means the same as the height.
    return FT_Set_Char_Size(face->Get(), 0, static_cast<FT_F26Dot6>(RoundHalfAway(pixels * 64.0f)), 72, 72) ==
           0;
}

int64_t SystemFont::Advance(const std::u16string& text) {
    // Loads without rendering, since only the advances are needed.
    return WalkGlyphs(face->Get(), description.kerning, text, FT_LOAD_DEFAULT, [](FT_GlyphSlot, int64_t) {});
}

int32_t SystemFont::MeasureDevice(const String& text) {
    lastWidthFailed = false;
    // Without a face a text measures 10 and is flagged as failed; an empty one is 0 and not a
    // failure.
    if (!face) {
        lastWidthFailed = !text.IsEmpty();
        return text.IsEmpty() ? 0 : 10;
    }
    if (text.IsEmpty()) return 0;
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    if (!SetPixelSize(description.size * scale)) {
        lastWidthFailed = true;
        return 10;
    }
    const int64_t advance = Advance(Util::Utf8ToUtf16(text.Utf8()));
    // Rounds up to whole pixels, then takes one off: 640 units give 9 and 650 give 10. Text
    // without any known glyph stays at 0.
    return std::max<int32_t>(static_cast<int32_t>((advance + 63) / 64) - 1, 0);
}

Rect SystemFont::DrawDevice(const Point& point, const String& text, Colour colour, uint8_t alpha,
                            const Rect& clip, const TextTarget& target, int hAlign, int vAlign,
                            const Rect& alignBox) {
    if (text.IsEmpty() || !face) return Rect{};
    // Has to come before the drawing: it also sets the pixel size for the current scale, which
    // nothing below does.
    const int32_t width = MeasureDevice(text);
    const Atomic::ScopedLock lock(GetFreeTypeLock());
    const int32_t height = static_cast<int32_t>(metrics.lineHeight * scale);
    // This renderer centres vertically with the constant of display scale 1 at every scale.
    const Rect box = AlignTextRect(width, height, point, hAlign, vAlign, alignBox, 1);
    // Right and bottom are inclusive, hence the size minus 1; equal edges still leave one column
    // or row.
    const Rect clipped{
        std::max({box.left, clip.left, 0}), std::min({box.right, clip.right, target.size.width - 1}),
        std::max({box.top, clip.top, 0}), std::min({box.bottom, clip.bottom, target.size.height - 1})};
    if (clipped.right < clipped.left || clipped.bottom < clipped.top) return Rect{};

    const FT_Face f = face->Get();
    // Alpha replaces the colour's own top byte: 128 with 0xFF102030 gives 0x80102030.
    const Colour brush = (static_cast<uint32_t>(alpha) << 24) | (colour & 0x00FFFFFFu);
    const bool mono = description.antialias != 1;
    const std::u16string wide = Util::Utf8ToUtf16(text.Utf8());
    // The text starts one pixel below the box's top, on the baseline of the scaled ascent.
    const int32_t baseline = box.top + 1 + static_cast<int32_t>(std::lround((metrics.ascent - 1.0f) * scale));
    const FT_Int32 flags = mono ? (FT_LOAD_TARGET_MONO | FT_LOAD_RENDER) : FT_LOAD_RENDER;
    WalkGlyphs(f, description.kerning, wide, flags, [&](FT_GlyphSlot slot, int64_t pen) {
        const FT_Bitmap& bitmap = slot->bitmap;
        // Rounds the pen to the nearest pixel: 95 gives 1 and 96 gives 2.
        const int32_t originX = box.left + static_cast<int32_t>((pen + 32) >> 6) + slot->bitmap_left;
        // bitmap_top counts upwards from the baseline, while rows count downwards.
        const int32_t originY = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int32_t y = originY + static_cast<int32_t>(row);
            if (y < clipped.top || y > clipped.bottom || bitmap.pitch < 0) continue;
            const uint8_t* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int32_t x = originX + static_cast<int32_t>(column);
                if (x < clipped.left || x > clipped.right) continue;
                // Mono bitmaps pack eight pixels a byte, highest bit first: column 10 is bit 5 of
                // byte 1.
                const uint32_t level = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                           ? (((line[column / 8] >> (7 - column % 8)) & 1) ? 255u : 0u)
                                           : line[column];
                uint32_t& pixel = target.pixels[static_cast<size_t>(y) * target.stride + x];
                pixel = BlendColorOver(pixel, brush, static_cast<float>(level) / 255.0f);
            }
        }
    });
    if (description.underline) {
        // One row thick and at least one below the baseline; the scale is cut to a whole number,
        // so 2.5 gives 2.
        const int32_t row = baseline + std::max(1, static_cast<int32_t>(scale));
        if (row >= clipped.top && row <= clipped.bottom) {
            for (int32_t x = clipped.left; x <= clipped.right; ++x) {
                uint32_t& pixel = target.pixels[static_cast<size_t>(row) * target.stride + x];
                pixel = BlendColorOver(pixel, brush, 1.0f);
            }
        }
    }
    return Rect{clipped.left, clipped.right, clipped.top + 1, clipped.bottom + 1};
}

}  // namespace UI
