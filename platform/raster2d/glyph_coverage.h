#pragma once

// Glyph coverage kept between draws: what the scan conversion of one glyph's outline sums per device pixel,
// for the glyph at one exact position, size and matrix. Text drawn again at the same place (a repaint) then
// skips flattening and scan conversion. The sums of a run's glyphs add up to the sums of the whole run's
// path, so pixels two glyphs share come out as when the run is converted at once. The caller serialises
// access (the rasterizer holds one cache under a lock).

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/raster2d/geometry.h"

namespace Raster2D::Detail {

/// Per pixel of `box`, row by row: AGG's (cover << 9) - area for the pixel, the running cover of its row
/// included; 0 where the glyph has no cell in that row or lies outside it.
struct GlyphCoverage {
    IRect box;
    std::vector<int32_t> sums;
};

/// Everything the coverage of a glyph follows from, as exact bit patterns: the glyph (typeface and index),
/// its pen origin and the font scale in local units, the canvas matrix and whether it is anti-aliased.
/// Coordinates are taken as they are, not relative to a pixel: the arithmetic that flattens curves is not
/// exact under a whole-pixel shift, so only the same values give the same cells.
struct GlyphCoverageKey {
    uint64_t typeface = 0;
    uint64_t outline = 0;  // the outline's address: fixed and unique for the typeface's life
    uint32_t originX = 0, originY = 0, fontScale = 0;
    std::array<uint64_t, 6> matrix{};
    bool antiAlias = false;

    friend bool operator==(const GlyphCoverageKey&, const GlyphCoverageKey&) = default;
};

/// Least recently used entries past a budget of bytes are dropped.
class GlyphCoverageCache {
public:
    explicit GlyphCoverageCache(size_t budgetBytes) : budget(budgetBytes) {}

    /// The entry for key, nullptr when there is none; a found one becomes the most recently used.
    [[nodiscard]] const GlyphCoverage* Find(const GlyphCoverageKey& key);
    /// Keeps coverage under key (not there yet), dropping others over the budget; returns the kept copy.
    const GlyphCoverage& Insert(const GlyphCoverageKey& key, GlyphCoverage coverage);

    [[nodiscard]] size_t Size() const noexcept { return index.size(); }
    [[nodiscard]] size_t Bytes() const noexcept { return bytes; }

private:
    struct KeyHash {
        size_t operator()(const GlyphCoverageKey& key) const noexcept;
    };
    struct Entry {
        GlyphCoverageKey key;
        GlyphCoverage coverage;
    };
    [[nodiscard]] static size_t CostOf(const GlyphCoverage& coverage) noexcept;

    size_t budget;
    size_t bytes = 0;
    std::list<Entry> entries;  // most recently used first
    std::unordered_map<GlyphCoverageKey, std::list<Entry>::iterator, KeyHash> index;
};

}  // namespace Raster2D::Detail
