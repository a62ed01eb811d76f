/*
 * Hands out decoded PNG images by name, decoding only when no usable copy is alive. Load asks
 * Lookup first, then fetches the file, decodes it and passes the result to Insert. The weak index
 * decides what counts as a hit, while the recent list only holds strong references, so an image
 * pushed off the list can still be found as long as a caller holds it. Whenever an entry joins or
 * leaves the list, the position map must change with it.
 */
#include "ui/native/draw/embedded_image_cache.h"

#include "ui/native/draw/debug_trace.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/png_codec.h"

namespace UI {

EmbeddedImageCache& EmbeddedImageCache::Instance() {
    static EmbeddedImageCache cache(
        [](const String& name) { return Util::EmbeddedResources::Instance().GetResource(name); });
    return cache;
}

std::shared_ptr<DIBits> EmbeddedImageCache::Load(const String& name, std::optional<float> adjustment,
                                                 bool reportMissing) {
    if (auto hit = Lookup(name, adjustment)) return hit;
    if (name.Length() == 0) return nullptr;
    const Util::EmbeddedResources::Resource resource = fetch(name);
    if (!resource.data) {
        if (reportMissing) DebugTrace(String("Can't find embedded file %1").Arg(name));
        return nullptr;
    }
    // A caller that gives no adjustment accepts whatever tone is cached and gets 0 only on a fresh
    // decode.
    const float used = adjustment.value_or(0.0f);
    auto image = DecodePNG(resource.size, resource.data, used);
    // A failed decode is cached too; its expired weak entry makes the next lookup try again.
    Insert(name, image, used);
    return image;
}

std::shared_ptr<DIBits> EmbeddedImageCache::Lookup(const String& name, std::optional<float> adjustment) {
    const auto found = index.find(name);
    if (found == index.end()) return nullptr;
    auto image = found->second.image.lock();
    if (!image) {
        index.erase(found);
        return nullptr;
    }
    // NaN counts as different, as any unordered comparison does.
    if (adjustment && !(*adjustment == found->second.adjustment)) {
        // There is one entry per name. If 0.5 is cached and 0.0 is asked for, the old entry must
        // go, because try_emplace in Insert would otherwise keep it. Callers still holding the old
        // image are not affected.
        index.erase(found);
        if (const auto position = recentPositions.find(name); position != recentPositions.end()) {
            recent.erase(position->second);
            recentPositions.erase(position);
        }
        return nullptr;
    }
    PushRecent(name, image);
    return image;
}

void EmbeddedImageCache::Insert(const String& name, const std::shared_ptr<DIBits>& image, float adjustment) {
    index.try_emplace(name, Indexed{image, adjustment});
    PushRecent(name, image);
}

void EmbeddedImageCache::PushRecent(const String& name, const std::shared_ptr<DIBits>& image) {
    if (const auto position = recentPositions.find(name); position != recentPositions.end()) {
        recent.erase(position->second);
        recentPositions.erase(position);
    } else {
        while (recent.size() >= kRecentCapacity) {
            // The key is read from the list node, so the map entry has to go before pop_back
            // destroys that node.
            recentPositions.erase(recent.back().name);
            recent.pop_back();
        }
    }
    recent.push_front({name, image});
    recentPositions[name] = recent.begin();
}

namespace Native {

std::shared_ptr<DIBits> LoadEmbeddedImage(const String& name, std::optional<float> adjustment,
                                          bool reportMissing) {
    return EmbeddedImageCache::Instance().Load(name, adjustment, reportMissing);
}

std::optional<Size> GetEmbeddedImageSize(const String& name) {
    const auto image = LoadEmbeddedImage(name, std::nullopt, true);
    if (!image) return std::nullopt;
    return image->size;
}

}  // namespace Native
}  // namespace UI
