#pragma once

// A font face for drawing and measuring text: found by family name and style through the process's font
// list (platform/fonts), or made from font data in memory. Glyph outlines are read once per glyph, in font
// units, and kept for the face's life. Any thread may use a typeface; FreeType calls are serialised.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fonts/font_list.h"
#include "platform/raster2d/geometry.h"

struct FT_FaceRec_;

namespace Raster2D {

using FontStyle = Platform::Fonts::FaceStyle;

/// A glyph outline in font units, y downwards, origin on the baseline at the pen position.
struct GlyphOutline {
    enum class Verb : uint8_t { Move, Line, Quad, Cubic, Close };
    std::vector<Verb> verbs;
    std::vector<Point> points;  // Move, Line: 1; Quad: 2; Cubic: 3; Close: 0
    float advance = 0;          // font units
    Rect bounds;                // of the ink (the curves themselves); all zero for a blank glyph
};

/// Face-wide values in font units, y downwards (ascent negative).
struct FaceMetrics {
    float unitsPerEm = 1000;
    float ascent = 0;
    float descent = 0;
    float lineGap = 0;
    Rect bounds;  // the face's bounding box
};

class Typeface {
public:
    /// The face of `family` (a Windows name of the alias table included) nearest to `style`, from `fonts`;
    /// a bold or italic the family lacks is synthesised. None when the family gives no face or the file does
    /// not load.
    [[nodiscard]] static std::shared_ptr<const Typeface> MakeFromName(const Platform::Fonts::FontList& fonts,
                                                                      std::string_view family,
                                                                      const FontStyle& style);
    /// The same from Platform::Fonts::ProcessFontList().
    [[nodiscard]] static std::shared_ptr<const Typeface> MakeFromName(std::string_view family,
                                                                      const FontStyle& style);

    /// Face `faceIndex` of font data (copied). None when FreeType rejects it or it has no scalable outlines.
    [[nodiscard]] static std::shared_ptr<const Typeface> MakeFromData(std::span<const uint8_t> data,
                                                                      int faceIndex = 0);

    /// "Arial" regular from the process's list, else its first installed face; none without fonts.
    [[nodiscard]] static std::shared_ptr<const Typeface> MakeDefault();

    ~Typeface();
    Typeface(const Typeface&) = delete;  // owns its FreeType face
    Typeface& operator=(const Typeface&) = delete;

    [[nodiscard]] const std::string& FamilyName() const noexcept { return family; }
    [[nodiscard]] const FaceMetrics& Metrics() const noexcept { return metrics; }
    [[nodiscard]] bool IsSyntheticBold() const noexcept { return syntheticBold; }
    [[nodiscard]] bool IsSyntheticItalic() const noexcept { return syntheticItalic; }
    /// Never the same for two typefaces of a process, also after one is gone: what caches key on.
    [[nodiscard]] uint64_t UniqueId() const noexcept { return uniqueId; }

    /// The glyph for a Unicode code point; 0 (the missing glyph) when the face has none.
    [[nodiscard]] uint32_t GlyphIndex(char32_t codePoint) const;
    /// The outline of a glyph index; stays valid as long as the typeface.
    [[nodiscard]] const GlyphOutline& Glyph(uint32_t glyphIndex) const;
    /// Glyph(GlyphIndex(codePoint)).
    [[nodiscard]] const GlyphOutline& GlyphOf(char32_t codePoint) const;

private:
    struct Synthesis {
        bool bold = false;
        bool italic = false;
    };
    Typeface(std::vector<uint8_t> data, FT_FaceRec_* face, Synthesis synthesis);
    [[nodiscard]] static std::shared_ptr<const Typeface> Load(std::vector<uint8_t> data, int faceIndex,
                                                              Synthesis synthesis);

    std::vector<uint8_t> data;  // FreeType reads the face from it
    FT_FaceRec_* face = nullptr;
    std::string family;
    FaceMetrics metrics;
    bool syntheticBold = false;
    bool syntheticItalic = false;
    uint64_t uniqueId;
    // Under the FreeType lock. Node-based, so references to outlines stay valid as the cache grows.
    mutable std::unordered_map<char32_t, uint32_t> glyphIndices;
    mutable std::unordered_map<uint32_t, GlyphOutline> glyphs;
    // The code points most text is made of, read without the lock: measuring a label's text took the lock
    // twice a character, a sixth of laying out and drawing a page of labels. Outlines are null and indices
    // (kept plus one) 0 until first looked up.
    static constexpr char32_t kDirectCodePoints = 256;
    mutable std::array<std::atomic<const GlyphOutline*>, kDirectCodePoints> directGlyphs{};
    mutable std::array<std::atomic<uint32_t>, kDirectCodePoints> directIndicesPlusOne{};
};

}  // namespace Raster2D
