// UI::FontDescription: what a font is asked to be, and the identity hash the FreeType renderer keys its caches
// with. A plain value; any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "vnbase/util/file_path.h"
#include "vnbase/util/string.h"

namespace UI {

struct FontDescription {
    /// The font file to open; empty: one is looked up for faceName (and written back here once found).
    FilePath fontFile;
    /// Face number inside the file; absent means 0.
    std::optional<int32_t> faceIndex;
    String faceName;
    /// Tried when no file is found for faceName.
    String fallbackFaceName;
    /// Text size in pixels at display scale 1.
    float size = 0.0f;
    // The AGG renderer's synthetic style: emboldening, slant, extra advance per glyph, horizontal stretch.
    float weight = 0.0f;
    float slant = 0.0f;
    float letterSpacing = 0.0f;
    float stretch = 0.0f;
    /// Non-zero: never FreeType for this font.
    int32_t useSystemRenderer = 0;
    /// 0: monochrome-looking FreeType text.
    int32_t antialias = 0;
    /// 0 monochrome hinting, 1 and 3 anti-aliased coverage, 2 AGG outlines, others mixed coverage.
    int32_t rendererKind = 0;
    /// The auto-hinter forced; for kind 2 also the y flip of the AGG outlines.
    bool forceAutoHint = false;
    bool kerning = true;
    /// Carried along, read by no font code.
    bool reservedFlag = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    FontDescription() = default;
    FontDescription(String faceName, float size) : faceName(std::move(faceName)), size(size) {}

    /// CRC-16/ARC over the file's native path (when set), the face index (0xFFFFFFFF when absent), the face
    /// name, the size and the renderer choices, in bits 16 to 31 (the low bits are 0). The fallback name, the
    /// AGG values, kerning and reservedFlag do not change what FreeType draws, so they stay out.
    [[nodiscard]] uint32_t Hash() const;

    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

}  // namespace UI
