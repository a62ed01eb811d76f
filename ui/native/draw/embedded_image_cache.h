#pragma once

// The process's decoded sprites of the embedded archive: each name decoded once per tone adjustment and
// shared. A weak index finds every image still alive anywhere; a recent list keeps the last 1500 requested
// alive even while no window holds them. UI thread only (not locked).

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/string.h"

namespace UI {

struct DIBits;

class EmbeddedImageCache {
public:
    static constexpr std::size_t kRecentCapacity = 1500;

    using Fetch = std::function<Util::EmbeddedResources::Resource(const String& name)>;

    /// The process's cache over Util::EmbeddedResources (override folder first), built on first use.
    [[nodiscard]] static EmbeddedImageCache& Instance();

    explicit EmbeddedImageCache(Fetch fetch) : fetch(std::move(fetch)) {}

    /// The decoded image, from the cache or decoded now (with adjustment, or 0 when not given). Null for a
    /// missing file (a "Can't find embedded file %1" trace when reportMissing) or undecodable data.
    [[nodiscard]] std::shared_ptr<DIBits> Load(const String& name, std::optional<float> adjustment,
                                               bool reportMissing);

private:
    struct Indexed {
        std::weak_ptr<DIBits> image;
        float adjustment = 0.0f;
    };
    struct Recent {
        String name;
        std::shared_ptr<DIBits> image;
    };

    [[nodiscard]] std::shared_ptr<DIBits> Lookup(const String& name, std::optional<float> adjustment);
    void Insert(const String& name, const std::shared_ptr<DIBits>& image, float adjustment);
    void PushRecent(const String& name, const std::shared_ptr<DIBits>& image);

    Fetch fetch;
    std::unordered_map<String, Indexed> index;
    std::list<Recent> recent;
    std::unordered_map<String, std::list<Recent>::iterator> recentPositions;
};

namespace Native {

/// EmbeddedImageCache::Instance().Load.
[[nodiscard]] std::shared_ptr<DIBits> LoadEmbeddedImage(const String& name, std::optional<float> adjustment,
                                                        bool reportMissing);
/// The image's size when it loads (the recent list keeps it decoded).
[[nodiscard]] std::optional<Size> GetEmbeddedImageSize(const String& name);

}  // namespace Native
}  // namespace UI
