#pragma once

// Rectangles, borders, rounded bands and frames, and thin lines drawn straight into a 32-bit buffer (first
// pixel and stride in pixels). Shapes and clip are inclusive device-pixel rectangles; the caller keeps the
// clip inside the buffer. Colours are opaque 0xFFRRGGBB with a separate alpha. Corner radii above 32768 count
// as 32768. No routine allocates.

#include <cstdint>

#include "ui/core/geometry/geometry.h"

namespace UI {

struct PixelTarget {
    uint32_t* pixels = nullptr;
    int32_t stride = 0;
    Rect clip;
};

/// alpha 255 sets every pixel; otherwise each colour channel is scaled by (256 - alpha) / 256 (255 / 256 at
/// alpha 0), rounded, then floor(colour x alpha / 255) is added and alpha added to the alpha channel, both
/// saturating: dst x (256 - alpha) / 256 + colour x alpha / 255 on an opaque buffer.
void FillRectPixels(const PixelTarget& target, const Rect& rect, uint32_t colour, uint8_t alpha) noexcept;

/// The one-pixel border; an edge outside the clip is left out, and every pixel is blended once.
void FrameRectPixels(const PixelTarget& target, const Rect& rect, uint32_t colour, uint8_t alpha) noexcept;

/// The band `radius` wide along the edges, its outer corners anti-aliased quarter discs. Radius 0 draws
/// nothing.
void FillRoundedBandPixels(const PixelTarget& target, const Rect& rect, int radius, uint32_t colour,
                           uint8_t alpha) noexcept;

/// Straight edges `thickness` wide between anti-aliased quarter circles of `radius` (about one pixel wide).
/// Radius 0 draws nothing.
void FrameRoundedRectPixels(const PixelTarget& target, const Rect& rect, int radius, int thickness,
                            uint32_t colour, uint8_t alpha) noexcept;

/// A line with both ends included. Straight lines fill; other lines plot n + 1 points (n the longer extent)
/// with UI::BlendOpaque, so alpha 255 sets, alpha 0 leaves the pixels alone and faint diagonals stay faint.
void DrawLinePixels(const PixelTarget& target, const Point& from, const Point& to, uint32_t colour,
                    uint8_t alpha) noexcept;

}  // namespace UI
