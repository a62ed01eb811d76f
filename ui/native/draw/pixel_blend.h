#pragma once

// The per-pixel blends every drawing path shares. d is the destination pixel, s the source pixel or colour,
// both 0xAARRGGBB with colour channels not premultiplied (BlendPremultiplied excepted). Integer sums are
// exact and shifted right when non-negative; the float steps run in single precision with ties to even.
// Pure functions: any thread.

#include <bit>
#include <cmath>
#include <cstdint>

#include <xmmintrin.h>

namespace UI {

namespace Detail {

// 1/255 cut to single precision (bit pattern 0x3B808080), the over operator's constant.
inline const float kOverScale = std::bit_cast<float>(0x3B808080u);
// 0.00392157 (0x3B808083): with it, round(As x alpha x k) equals floor(As x alpha / 255 + 1/2) for every
// pair of 8-bit inputs.
inline const float kAlphaScale = std::bit_cast<float>(0x3B808083u);

[[nodiscard]] inline uint32_t Channel(uint32_t pixel, int shift) noexcept {
    return (pixel >> shift) & 0xFFu;
}

// Round to nearest, ties to even, under the default MXCSR; one instruction where std::nearbyint is a call.
// For the non-negative values below 2^31 the blends produce.
[[nodiscard]] inline uint32_t RoundToEven(float value) noexcept {
    return static_cast<uint32_t>(_mm_cvtss_si32(_mm_set_ss(value)));
}

// (Cs x ws + Cd x wd + 128) >> 8 per colour channel, kept to a 16-bit lane as the four-pixel blits keep it,
// with alpha 255.
[[nodiscard]] inline uint32_t WeightedOpaque(uint32_t d, uint32_t s, uint32_t ws, uint32_t wd) noexcept {
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sum = (Channel(s, shift) * ws + Channel(d, shift) * wd + 128u) & 0xFFFFu;
        result |= (sum >> 8) << shift;
    }
    return result;
}

}  // namespace Detail

/// a = 255: s unchanged, alpha included; a = 0: d unchanged; otherwise each colour channel
/// (Cs x a + Cd x (255 - a) + 128) >> 8 and alpha 255.
[[nodiscard]] inline uint32_t BlendOpaque(uint32_t d, uint32_t s, uint32_t a) noexcept {
    if (a >= 255) return s;
    if (a == 0) return d;
    return Detail::WeightedOpaque(d, s, a, 255u - a);
}

/// As BlendOpaque with the destination weighted by w instead of 255 - a (the outline passes 256 - a).
[[nodiscard]] inline uint32_t BlendOpaqueWeighted(uint32_t d, uint32_t s, uint32_t a, uint32_t w) noexcept {
    if (a >= 255) return s;
    if (a == 0) return d;
    return Detail::WeightedOpaque(d, s, a, w);
}

/// For a premultiplied source (no channel above a): each channel (Cs x 255 + Cd x (255 - a) + 128) >> 8,
/// alpha 255; a = 255 gives s, a = 0 gives d. A source that is not premultiplied wraps in its 16-bit lane.
[[nodiscard]] inline uint32_t BlendPremultiplied(uint32_t d, uint32_t s, uint32_t a) noexcept {
    if (a >= 255) return s;
    if (a == 0) return d;
    return Detail::WeightedOpaque(d, s, 255u, 255u - a);
}

/// Layer composite: a = 0 gives d; the alpha becomes max(a, Ad); from a = 128 on the colour is s's, below it
/// the colour blends with twice the weight.
[[nodiscard]] inline uint32_t BlendDoubled(uint32_t d, uint32_t s, uint32_t a) noexcept {
    if (a == 0) return d;
    const uint32_t alpha = a > Detail::Channel(d, 24) ? a : Detail::Channel(d, 24);
    if (a >= 128) return (s & 0x00FFFFFFu) | (alpha << 24);
    const uint32_t w = 2 * a;
    return (Detail::WeightedOpaque(d, s, w, 255u - w) & 0x00FFFFFFu) | (alpha << 24);
}

/// The over operator for colours that are not premultiplied, both alphas taken into account.
[[nodiscard]] inline uint32_t BlendOver(uint32_t d, uint32_t s) noexcept {
    using Detail::Channel;
    using Detail::RoundToEven;
    const uint32_t as = Channel(s, 24);
    if (as == 255) return s;
    if (as == 0) return d;
    const uint32_t ad = Channel(d, 24);
    // The destination's remaining coverage, round(Ad x (255 - As) / 255).
    const uint32_t e2 = RoundToEven(static_cast<float>((255u - as) * ad) * Detail::kOverScale);
    const float x = 255.0f / static_cast<float>(as + e2);
    const uint32_t ws = RoundToEven(static_cast<float>(as) * x);
    const uint32_t wd = RoundToEven(static_cast<float>(e2) * x);
    const uint32_t alpha =
        RoundToEven(255.0f - static_cast<float>((255u - as) * (255u - ad)) * Detail::kOverScale);
    uint32_t result = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        result |= (((Channel(s, shift) * ws + Channel(d, shift) * wd + 128u) >> 8) & 0xFFu) << shift;
    }
    return result;
}

/// The glyph renderer's blend: s's alpha scaled by a coverage t in [0, 1], then BlendOver. A coverage that is
/// not finite leaves d.
[[nodiscard]] inline uint32_t BlendColorOver(uint32_t d, uint32_t s, float t) noexcept {
    if (!(t > 0.0f)) return d;
    if (t > 1.0f) t = 1.0f;
    const uint32_t as = Detail::RoundToEven(static_cast<float>(Detail::Channel(s, 24)) * t);
    if (as >= 255) return (s & 0x00FFFFFFu) | 0xFF000000u;
    if (as == 0) return d;
    return BlendOver(d, (s & 0x00FFFFFFu) | (as << 24));
}

/// A source alpha scaled by a blit's alpha argument: round(As x alpha / 255).
[[nodiscard]] inline uint32_t ScaleAlpha(uint32_t sourceAlpha, uint32_t alpha) noexcept {
    return Detail::RoundToEven(static_cast<float>(sourceAlpha * alpha) * Detail::kAlphaScale);
}

}  // namespace UI
