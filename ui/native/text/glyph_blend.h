// The glyph blend (UI::BlendColorOver) of one text colour onto opaque pixels, as weights per text alpha
// computed once per draw: on an opaque pixel the over operator's weights depend on the source alpha alone.
// Gives exactly BlendColorOver's result. Pure functions.
#pragma once

#include <cstdint>

#include "ui/native/draw/pixel_blend.h"

namespace UI {

struct OpaqueOverWeights {
    /// 0: the pixel stays; 1: it becomes the colour; 2: the weights blend.
    uint8_t kind = 0;
    uint32_t ws = 0;
    uint32_t wd = 0;
};

/// The weights of BlendColorOver(d, (textAlpha << 24) | rgb, factor) for any opaque d.
[[nodiscard]] inline OpaqueOverWeights OpaqueColorOverWeights(uint32_t textAlpha, float factor) noexcept {
    using Detail::RoundToEven;
    if (!(factor > 0.0f)) return {};
    if (factor > 1.0f) factor = 1.0f;
    const uint32_t as = RoundToEven(static_cast<float>(textAlpha) * factor);
    if (as >= 255) return {1, 0, 0};
    if (as == 0) return {};
    // BlendOver with a destination alpha of 255.
    const uint32_t e2 = RoundToEven(static_cast<float>((255u - as) * 255u) * Detail::kOverScale);
    const float x = 255.0f / static_cast<float>(as + e2);
    return {2, RoundToEven(static_cast<float>(as) * x), RoundToEven(static_cast<float>(e2) * x)};
}

/// An opaque pixel d under the colour (its alpha ignored) by the weights.
[[nodiscard]] inline uint32_t ApplyOpaqueOver(uint32_t d, uint32_t colour,
                                              const OpaqueOverWeights& w) noexcept {
    if (w.kind == 0) return d;
    if (w.kind == 1) return colour | 0xFF000000u;
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        result |= ((((colour >> shift) & 0xFFu) * w.ws + ((d >> shift) & 0xFFu) * w.wd + 128u) >> 8 & 0xFFu)
                  << shift;
    }
    return result;
}

}  // namespace UI
