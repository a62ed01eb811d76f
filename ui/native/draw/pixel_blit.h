#pragma once

// Rectangle-to-rectangle copies and blends between 32-bit pixel buffers (raw pointers, strides in pixels).
// AlignBlitRects clips a source and a destination rectangle together; the blits then walk the destination
// rectangle row by row, four pixels at a time (SSE2) where the destination is 16-byte aligned, with results
// identical to the per-pixel blends. No blit allocates or keeps state between calls.

#include <cstdint>
#include <optional>

#include "ui/core/geometry/geometry.h"

namespace UI {

struct BlitRects {
    Rect source;
    Rect destination;
};

/// Clamps source to [0, sourceSize) and moves destination's edges with it, clamps destination to
/// [0, destinationSize) and the clip (when given; an empty clip lets nothing through), and gives the source
/// the matching part. An empty destination means nothing is drawn; empty results keep right = left - 1
/// (bottom = top - 1).
[[nodiscard]] BlitRects AlignBlitRects(const Rect& source, const Rect& destination, const Size& sourceSize,
                                       const Size& destinationSize, const std::optional<Rect>& clip) noexcept;

/// The aligned rectangles for a source rectangle drawn with its top-left corner at destination.
[[nodiscard]] BlitRects AlignBlitAt(const Rect& source, const Point& destination, const Size& sourceSize,
                                    const Size& destinationSize, const std::optional<Rect>& clip) noexcept;

/// Source and destination of one blit; the rectangle is the (already aligned) source rectangle and the
/// point its destination corner.
struct BlitArgs {
    const uint32_t* source = nullptr;
    int32_t sourceStride = 0;
    Rect sourceRect;
    uint32_t* destination = nullptr;
    int32_t destinationStride = 0;
    Point destinationPoint;
};

/// alpha 255: a row copy (blend false) or BlendOpaque by each pixel's own alpha (blend true); other alphas:
/// BlendOpaque by the scaled source alpha.
void BlitPixels(bool blend, const BlitArgs& args, uint8_t alpha) noexcept;

/// alpha 255: a row copy (ownAlpha false) or BlendDoubled by each pixel's alpha; other alphas: BlendOpaque by
/// the scaled source alpha.
void CompositeLayerPixels(bool ownAlpha, const BlitArgs& args, uint8_t alpha) noexcept;

/// alpha 0 means the source's own alpha: a row copy (transparent false) or a blend dithered with triangular
/// noise of at most half a level, the same for the same input on every call; other alphas: BlendOpaque by the
/// scaled source alpha.
void CompositeBitmapPixels(bool transparent, const BlitArgs& args, uint8_t alpha) noexcept;

/// BlendPremultiplied by each source pixel's alpha.
void BlitPremultiplied(const BlitArgs& args) noexcept;

/// BlendOver of each source pixel.
void BlitOver(const BlitArgs& args) noexcept;

namespace Detail {
// The one-pixel-at-a-time forms of the vectorised blits, which they must equal bit for bit.
void BlitPixelsScalar(bool blend, const BlitArgs& args, uint8_t alpha) noexcept;
void BlitPremultipliedScalar(const BlitArgs& args) noexcept;
void BlitOverScalar(const BlitArgs& args) noexcept;
}  // namespace Detail

}  // namespace UI
