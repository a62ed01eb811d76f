#pragma once

// Resampling of a source rectangle into a destination rectangle of another size, by a box filter (0) or
// bilinearly (1), stored or blended. Where the destination rectangle runs past the buffer or the clip the
// picture is cut, never squeezed: the factors always refer to the whole rectangle. No allocation.

#include <cstdint>
#include <optional>

#include "ui/core/geometry/geometry.h"

namespace UI {

/// A buffer and a rectangle of it; size bounds every read and write.
struct ResampleSide {
    const uint32_t* pixels = nullptr;
    int32_t stride = 0;
    Size size;
    Rect rect;
};

/// Equal sizes: BlitPixels within the clip. Otherwise every destination pixel inside both the buffer and the
/// clip gets its filtered source value q: stored (blend false), BlendOver when alpha is 255, else BlendOpaque
/// by the scaled alpha of q. Filters other than 0 and 1 draw nothing.
void ResampleBlit(const ResampleSide& source, uint32_t* destination, int32_t destinationStride,
                  const Size& destinationSize, const Rect& destinationRect, const std::optional<Rect>& clip,
                  bool blend, uint8_t alpha, int filter) noexcept;

}  // namespace UI
