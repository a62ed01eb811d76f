#pragma once

// Colours of the 2-D graphics library: a paint colour is 0xAARRGGBB, not premultiplied; a surface pixel is
// premultiplied BGRA, four bytes blue, green, red, alpha (a little-endian 0xAARRGGBB word).

#include <cstdint>

namespace Raster2D {

using Color = uint32_t;

[[nodiscard]] constexpr Color ColorSetARGB(unsigned a, unsigned r, unsigned g, unsigned b) noexcept {
    return (a & 0xFFu) << 24 | (r & 0xFFu) << 16 | (g & 0xFFu) << 8 | (b & 0xFFu);
}
[[nodiscard]] constexpr unsigned ColorGetA(Color c) noexcept {
    return c >> 24;
}
[[nodiscard]] constexpr unsigned ColorGetR(Color c) noexcept {
    return (c >> 16) & 0xFFu;
}
[[nodiscard]] constexpr unsigned ColorGetG(Color c) noexcept {
    return (c >> 8) & 0xFFu;
}
[[nodiscard]] constexpr unsigned ColorGetB(Color c) noexcept {
    return c & 0xFFu;
}

/// a·b/255 rounded to nearest, exact for all bytes.
[[nodiscard]] constexpr unsigned MulDiv255(unsigned a, unsigned b) noexcept {
    const unsigned t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

/// A premultiplied pixel, as a surface stores it (0xAARRGGBB word with each colour ≤ alpha).
using PMColor = uint32_t;

[[nodiscard]] constexpr PMColor Premultiply(Color c) noexcept {
    const unsigned a = ColorGetA(c);
    return a << 24 | MulDiv255(ColorGetR(c), a) << 16 | MulDiv255(ColorGetG(c), a) << 8 |
           MulDiv255(ColorGetB(c), a);
}

/// Source over destination, both premultiplied: d' = s + d·(255 − sa)/255 per channel.
[[nodiscard]] constexpr PMColor SourceOver(PMColor s, PMColor d) noexcept {
    const unsigned inv = 255 - (s >> 24);
    PMColor out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= (((s >> shift) & 0xFFu) + MulDiv255((d >> shift) & 0xFFu, inv)) << shift;
    }
    return out;
}

}  // namespace Raster2D
