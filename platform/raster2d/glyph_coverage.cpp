/*
 * Keeps glyph coverage in a least-recently-used cache: a list holds the entries in order of use,
 * and a hash index maps each key to its list node. A lookup moves its hit to the front; an
 * insertion adds at the front and then evicts from the back until the byte count fits the budget.
 */
#include "platform/raster2d/glyph_coverage.h"

namespace Raster2D::Detail {

size_t GlyphCoverageCache::KeyHash::operator()(const GlyphCoverageKey& key) const noexcept {
    // FNV-1a over the fields' bits.
    uint64_t h = 0xcbf29ce484222325ULL;
    const auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 0x100000001b3ULL;
    };
    mix(key.typeface);
    mix(key.outline);
    mix(static_cast<uint64_t>(key.originX) << 32 | key.originY);
    mix(key.fontScale);
    for (const uint64_t m : key.matrix) mix(m);
    mix(key.antiAlias ? 1 : 0);
    return static_cast<size_t>(h ^ (h >> 29));
}

size_t GlyphCoverageCache::CostOf(const GlyphCoverage& coverage) noexcept {
    // The sums, the list node and the index's node with its bucket, roughly.
    return coverage.sums.capacity() * sizeof(int32_t) + sizeof(Entry) + 2 * sizeof(void*) +
           sizeof(GlyphCoverageKey) + 4 * sizeof(void*);
}

const GlyphCoverage* GlyphCoverageCache::Find(const GlyphCoverageKey& key) {
    const auto found = index.find(key);
    if (found == index.end()) return nullptr;
    // Splicing relinks the node without moving it, so the iterator in the index stays valid.
    entries.splice(entries.begin(), entries, found->second);
    return &found->second->coverage;
}

const GlyphCoverage& GlyphCoverageCache::Insert(const GlyphCoverageKey& key, GlyphCoverage coverage) {
    entries.push_front({key, std::move(coverage)});
    index.emplace(key, entries.begin());
    bytes += CostOf(entries.front().coverage);
    // The newest entry stays even when it alone exceeds the budget, since it is returned by
    // reference.
    while (bytes > budget && entries.size() > 1) {
        const Entry& last = entries.back();
        bytes -= CostOf(last.coverage);
        index.erase(last.key);
        entries.pop_back();
    }
    return entries.front().coverage;
}

}  // namespace Raster2D::Detail
