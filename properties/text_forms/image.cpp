/*
 * Builds images from bitmaps for several display scales, loaded by path, cut out of another image
 * or handed in ready made. Loading tries each known scale, takes the bitmap from a process-wide
 * cache or decodes it, and needs at least one to succeed. All ways of building end by computing
 * one size in scale-1 units, which requires a non-empty set of variants. The constructors report
 * failure by throwing, and the noexcept factories turn that into error values. A request for a
 * scale that is not held is answered by resampling the largest variant.
 */
#include "properties/text_forms/image.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "vnbase/util/embedded_resources.h"

namespace Plexa {

namespace {

constexpr float kScales[] = {1.0f, 2.0f};

struct CacheKey {
    float scale = 0;
    std::string path;
    friend bool operator==(const CacheKey&, const CacheKey&) = default;
};

// The key's path is already lower-cased when it gets here, so paths that differ only in ASCII case
// hash alike and share an entry.
struct CacheKeyHash {
    std::size_t operator()(const CacheKey& key) const noexcept {
        return std::hash<std::string>()(key.path) ^ (std::hash<float>()(key.scale) * 31);
    }
};

// One per process, never emptied; the lock covers look-up and insertion only, never reading or decoding.
struct Cache {
    std::mutex lock;
    std::unordered_map<CacheKey, Raster2D::Image, CacheKeyHash> bitmaps;
};

// The local static is created on first use, and the language guarantees that this happens once
// even when several threads arrive together.
Cache& ProcessCache() {
    static Cache cache;
    return cache;
}

// Changes only the letters A to Z; other bytes, such as those of UTF-8 sequences, pass unchanged.
// The result serves as cache key, while the loader still gets the path as it was spelled.
std::string LowerCased(const std::string& path) {
    std::string lower = path;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // the classic locale's mapping
    return lower;
}

// "@2x" goes before the file name's extension, or at its end when it has none; folders stay.
std::string VariantName(const std::string& path, float scale) {
    if (static_cast<int32_t>(scale) == 1) return path;
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    const std::size_t at = dot == std::string::npos || dot < nameStart ? path.size() : dot;
    // Appended piece by piece: GCC 12's -Wrestrict misreads a chain of string sums at -O3.
    std::string name(path, 0, at);
    name.push_back('@');
    name.append(std::to_string(static_cast<int32_t>(scale)));
    name.push_back('x');
    name.append(path, at, std::string::npos);
    return name;
}

std::span<const unsigned char> EmbeddedLookup(std::string name) {
    const Util::EmbeddedResources::Resource r = Util::EmbeddedResources::Instance().GetResource(String(name));
    // A null pointer, not a size of zero, marks a missing resource; the caller tests the pointer
    // in the same way.
    if (r.data == nullptr) return {};
    return {r.data, r.size};
}

// Takes 64 bits so that the sum of an offset and a length can exceed the 32-bit range first and
// then be limited: 2147483647 + 10 stays at 2147483647 instead of wrapping.
int32_t Saturated(int64_t v) noexcept {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Plus infinity becomes the largest 32-bit value and minus infinity 0. Finite values are limited
// before the cast, because converting a float outside the target range is undefined; the limits
// are doubles since a float cannot hold 2147483647 exactly.
int64_t Truncated(float v) noexcept {
    if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<int32_t>::max() : 0;  // NaN counts as 0
    return static_cast<int64_t>(std::clamp<double>(v, -2147483648.0, 2147483647.0));
}

}  // namespace

std::string Image::Error::Message() const {
    switch (code) {
        case Code::ResourceNotFound:
            return "Resource not found for path '" + path + "' in bundled resources.";
        case Code::DecodingFailed:
            return "Failed to decode '" + path + "'.";
        case Code::Other:
            break;
    }
    return "Unknown error: " + path;
}

const char* Image::Exception::what() const noexcept {
    // The text is built on the first call and kept, so the returned pointer stays valid with the
    // exception. Building it may run out of memory, and as nothing may leave this function, a
    // literal is returned then.
    if (message.empty()) {
        try {
            message = error.Message();
        } catch (...) {
            return "Unknown error";
        }
    }
    return message.c_str();
}

Image::Image(const std::string& path, const ResourceLoader& loader) {
    // The conditional yields a temporary, which this reference keeps alive until the constructor
    // ends.
    const ResourceLoader& lookup = loader ? loader : ResourceLoader(EmbeddedLookup);
    for (const float scale : kScales) {
        // A missing scale is skipped, but a bitmap that does not decode throws, so a damaged 2x
        // file fails the whole image even when the 1x one was read.
        if (auto bitmap = LoadScaleVariant(path, scale, lookup)) variants.emplace(scale, std::move(*bitmap));
    }
    if (variants.empty()) throw Exception(Error{Error::Code::ResourceNotFound, path});
    // A twin whose size disagrees with the base is kept: drawing scales it by the image's size anyway.
    ComputeSize();
}

Image::Image(const Image& source, const Geometry::RectType<float>& area) {
    for (const auto& [scale, bitmap] : source.variants) {
        // The area is given in scale-1 units: x = 10.5 starts at pixel 10 in the 1x bitmap and at
        // 21 in the 2x one. The length is truncated separately and then added, so the pixel width
        // does not depend on the fraction of the origin.
        const int64_t left = Truncated(area.origin.x * scale);
        const int64_t top = Truncated(area.origin.y * scale);
        const Raster2D::IRect part{Saturated(left), Saturated(top),
                                   Saturated(left + Truncated(area.size.width * scale)),
                                   Saturated(top + Truncated(area.size.height * scale))};
        std::optional<Raster2D::Image> cut = bitmap.Subset(part);
        if (!cut) throw Exception(Error{Error::Code::Other, {}});
        variants.emplace(scale, std::move(*cut));
    }
    if (variants.empty()) throw Exception(Error{Error::Code::Other, {}});
    ComputeSize();
}

std::expected<Image, Image::Error> Image::Load(const std::string& path, const ResourceLoader& loader) noexcept {
    try {
        return Image(path, loader);
    } catch (const Exception& e) {
        // Copying the error copies its strings and can throw again, hence the inner try; the last
        // return uses an empty path for that case.
        try {
            return std::unexpected(e.GetError());
        } catch (...) {
        }
    } catch (...) {
        try {
            return std::unexpected(Error{Error::Code::Other, path});
        } catch (...) {
        }
    }
    return std::unexpected(Error{Error::Code::Other, {}});  // no memory even for the path
}

std::expected<Image, Image::Error> Image::Cut(const Image& source,
                                              const Geometry::RectType<float>& area) noexcept {
    try {
        return Image(source, area);
    } catch (...) {
        return std::unexpected(Error{Error::Code::Other, {}});
    }
}

std::optional<Image> Image::FromVariants(std::map<float, Raster2D::Image> given) {
    // Written as a negated comparison so that a NaN scale is dropped along with zero and negative
    // ones. ComputeSize divides by the scale.
    std::erase_if(given, [](const auto& entry) { return !(entry.first > 0); });
    if (given.empty()) return std::nullopt;
    Image image;
    image.variants = std::move(given);
    image.ComputeSize();
    return image;
}

std::optional<Raster2D::Image> Image::LoadScaleVariant(const std::string& path, float scale,
                                                       const ResourceLoader& loader) {
    Cache& cache = ProcessCache();
    CacheKey key{scale, LowerCased(path)};
    {
        const std::lock_guard guard(cache.lock);
        // The copy is made before the guard is released, so the entry is not read outside the
        // lock.
        if (auto hit = cache.bitmaps.find(key); hit != cache.bitmaps.end()) return hit->second;
    }
    const std::span<const unsigned char> bytes = loader(VariantName(path, scale));
    // Absence is not remembered: the next request for this path asks the loader again.
    if (bytes.data() == nullptr) return std::nullopt;
    std::optional<Raster2D::Image> bitmap = Raster2D::Image::Decode(std::span<const uint8_t>(bytes));
    if (!bitmap) throw Exception(Error{Error::Code::DecodingFailed, path});
    const std::lock_guard guard(cache.lock);
    // Another thread may have decoded it meanwhile: the first insertion stays.
    return cache.bitmaps.try_emplace(std::move(key), std::move(*bitmap)).first->second;
}

std::optional<Raster2D::Image> Image::GetSkImage(float scale) {
    if (auto it = variants.find(scale); it != variants.end()) return it->second;
    // Only the latest resampled scale is kept, so alternating between two missing scales resamples
    // each time.
    if (resampled && resampled->first == scale) return resampled->second;
    if (variants.empty() || !(scale > 0)) return std::nullopt;
    const auto& [largestScale, largest] = *variants.rbegin();
    // With a 2x bitmap 101 pixels wide as the largest, scale 1.5 gives the ratio 0.75 and a width
    // of 75, the fraction being cut off. The map is ordered by scale, so its last entry is the
    // largest.
    const float ratio = scale / largestScale;
    const auto w = static_cast<int32_t>(static_cast<float>(largest.Width()) * ratio);
    const auto h = static_cast<int32_t>(static_cast<float>(largest.Height()) * ratio);
    std::optional<Raster2D::Image> copy = largest.Scaled(w, h);
    if (!copy) return std::nullopt;
    resampled = std::make_shared<const std::pair<float, Raster2D::Image>>(scale, *copy);
    return copy;
}

void Image::ComputeSize() {
    // The scale-1 variant when present, else the smallest scale (the map's first entry either way, since
    // every scale is positive and those below 1 are never loaded).
    auto reference = variants.find(1.0f);
    if (reference == variants.end()) reference = variants.begin();
    const float s = reference->first == 1.0f ? 1.0f : reference->first;
    // Rounded up so that a partial unit still counts: a lone 2x bitmap 101 pixels wide gives 50.5
    // and thus a width of 51.
    size = {std::ceil(static_cast<float>(reference->second.Width()) / s),
            std::ceil(static_cast<float>(reference->second.Height()) / s)};
}

}  // namespace Plexa
