#pragma once

// UI::Image: the handle a widget keeps for a sprite. It holds the resource name of the scale-1 PNG and
// decodes each display scale's twin ("knob@2x.png") the first time a context at that scale asks for it;
// there is no fallback to another scale here (the drawing context falls back to 1.0). An image can also wrap
// a bitmap without a file, and be tinted with one colour without touching the shared decoded pixels.
// UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace UI {

struct DIBits;

class Image {
public:
    /// Where a named image's files come from: the embedded image loader by default (adjustment 0, no
    /// missing-file report); tests pass their own.
    using Source = std::function<std::shared_ptr<DIBits>(const String& name)>;

    /// A named image with nothing loaded; its size is the scale-1 file's, or (-1, -1) when missing.
    [[nodiscard]] static std::shared_ptr<Image> Create(const String& name, Source source = {});
    /// An unnamed image: bits (when given) is the variant for its own scale.
    explicit Image(std::shared_ptr<DIBits> bits);

    /// The variant for scale, loaded on first request; a failed load is remembered. May be null; null for a
    /// scale that is not finite and positive.
    [[nodiscard]] std::shared_ptr<DIBits> GetForScale(float scale) const;
    /// The name at scale 1; otherwise "@%1x" before the last "." (null when there is none, or it leads).
    [[nodiscard]] String GetVariantName(float scale) const;
    /// Tints every cached and later loaded variant, keeping each pixel's alpha; shared pixels are copied
    /// first.
    void SetTintColor(uint32_t rgb);

    [[nodiscard]] const String& GetName() const noexcept { return name; }
    [[nodiscard]] Size GetSize() const noexcept { return size; }

private:
    Image() = default;

    // Scales compare exactly, +0 and -0 as one key.
    struct ScaleHash {
        std::size_t operator()(float scale) const noexcept {
            return std::hash<float>{}(scale == 0.0f ? 0.0f : scale);
        }
    };

    String name;
    Size size{-1, -1};
    Source source;
    mutable std::unordered_map<float, std::shared_ptr<DIBits>, ScaleHash> variants;
    uint32_t tintColour = 0;
    bool tinted = false;
};

/// The opaque pixel 0xFF000000 | r << 16 | g << 8 | b, each from its low 8 bits.
[[nodiscard]] constexpr uint32_t MakePixel(uint32_t r, uint32_t g, uint32_t b) noexcept {
    return 0xFF000000u | (r & 0xFFu) << 16 | (g & 0xFFu) << 8 | (b & 0xFFu);
}

}  // namespace UI
