/*
 * Turns a typeface description into a drawable face by trying its family entries in order, sharing
 * faces through two static maps of weak pointers. ResolveTypeface passes an entry to MakeTypeface
 * or LoadTypefaceFile; both look in their map first, make the face on a miss or an expired entry,
 * and record successes alone. A failed name or path is therefore looked up afresh at the next
 * call. An expired entry stays until its key is made again.
 */
#include "views/draw/typeface_resolution.h"

#include <span>
#include <tuple>
#include <unordered_map>
#include <variant>

#include "properties/fnv1a_hash.h"
#include "vnbase/util/embedded_resources.h"

namespace Plexa {

namespace {

using Face = std::shared_ptr<const Raster2D::Typeface>;

// The family is compared byte for byte, so "Arial" and "arial" are two entries.
struct StyleKey {
    bool italic;
    bool bold;
    std::string family;
    friend bool operator==(const StyleKey&, const StyleKey&) = default;
};

struct StyleKeyHash {
    std::size_t operator()(const StyleKey& key) const noexcept {
        // The style sits in the two lowest bits (bold 1, italic 2, both 3), so the four styles of
        // one family get four different hashes.
        return static_cast<std::size_t>(Util::Fnv1a64(key.family)) ^ (key.italic ? 2u : 0u) ^ (key.bold ? 1u : 0u);
    }
};

// Weak entries: the cache never keeps a face alive by itself.
auto& StyleCache() {
    static std::unordered_map<StyleKey, std::weak_ptr<const Raster2D::Typeface>, StyleKeyHash> cache;
    return cache;
}

auto& FileCache() {
    static std::unordered_map<std::string, std::weak_ptr<const Raster2D::Typeface>, Util::Fnv1aNameHash> cache;
    return cache;
}

}  // namespace

const char* GenericFamilyName(FontType type) noexcept {
    switch (type) {
        case FontType::Serif: return "Times New Roman";
        case FontType::Monospace: return "Courier";
        case FontType::SansSerif: return "Arial";
    }
    return "Arial";
}

Face MakeTypeface(const std::string& family, bool bold, bool italic) {
    auto& cache = StyleCache();
    StyleKey key{italic, bold, family};
    // An entry may be found yet expired: lock() then gives null, and the code below makes the face
    // again and overwrites it.
    if (auto it = cache.find(key); it != cache.end())
        if (Face live = it->second.lock()) return live;
    Face face = Raster2D::Typeface::MakeFromName(family, Raster2D::FontStyle{bold ? 700 : 400, 5, italic});
    if (face != nullptr) cache[std::move(key)] = face;
    return face;
}

Face LoadTypefaceFile(const std::string& path) {
    auto& cache = FileCache();
    if (auto it = cache.find(path); it != cache.end())
        if (Face live = it->second.lock()) return live;
    const Util::EmbeddedResources::Resource resource = Util::EmbeddedResources::Instance().GetResource(String(path));
    if (resource.data == nullptr || resource.size == 0) return nullptr;
    Face face = Raster2D::Typeface::MakeFromData(std::span<const uint8_t>(resource.data, resource.size), 0);
    if (face != nullptr) cache[path] = face;
    return face;
}

// Weight and style reach the named and generic entries only; a file entry gives the face as the
// file holds it.
Face ResolveTypeface(const Typeface& typeface) {
    const bool bold = typeface.weight == FontWeight::Bold;
    const bool italic = typeface.style == FontStyle::Italic;
    for (const FontFamily& family : typeface.families) {
        Face face;
        if (const auto* generic = std::get_if<FontType>(&family)) face = MakeTypeface(GenericFamilyName(*generic), bold, italic);
        else if (const auto* name = std::get_if<FontName>(&family)) face = MakeTypeface(name->name, bold, italic);
        else if (const auto* file = std::get_if<FontResource>(&family)) face = LoadTypefaceFile(file->path);
        if (face != nullptr) return face;
    }
    return MakeTypeface("Arial", false, false);
}

}  // namespace Plexa
