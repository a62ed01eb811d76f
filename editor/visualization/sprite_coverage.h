#pragma once

// Which pixels a sprite drawn as a textured quad can change, from the alphas of its texels: so that a
// software rasteriser shades only those (through scissor boxes), and skips a sprite that a later opaque one
// covers wholly. Every answer errs towards drawing: what is left out would have blended a transparent sample.
//
// The quad maps the image linearly onto its rectangle, first row at the top, sampled with linear filtering
// and clamping: a texel reaches the pixels whose centres lie less than a texel from its centre. Texel boxes
// count rows from the image's top, pixel boxes rows from the viewport's bottom (as glScissor does). Pure
// functions, any thread.

#include <cstdint>
#include <span>
#include <vector>

namespace UI::Circle {

/// Inclusive bounds; empty when right < left or high < low.
struct Box {
    int32_t left = 0;
    int32_t right = -1;
    int32_t low = 0;    // the first row: the top texel row, the bottom pixel row
    int32_t high = -1;  // the last row

    [[nodiscard]] bool Empty() const noexcept { return right < left || high < low; }
    [[nodiscard]] int64_t Area() const noexcept {
        return Empty() ? 0 : int64_t{right - left + 1} * int64_t{high - low + 1};
    }
    friend bool operator==(const Box&, const Box&) = default;
};

/// 0xAARRGGBB words, rows from the top.
struct AlphaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::span<const uint32_t> pixels;
};

/// Where a quad lies: its corners in window halves (-1 … 1, y up) and the viewport's pixels.
struct QuadPlacement {
    float left = -1;
    float bottom = -1;
    float right = 1;
    float top = 1;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
};

/// The texels whose alpha is not 0; empty when there are none or the image is not whole.
[[nodiscard]] Box ShownTexels(const AlphaImage& image);
/// The largest rectangle of texels whose alpha is 0.
[[nodiscard]] Box ClearTexels(const AlphaImage& image);
/// Whether `cover`, drawn opaque over `under` as a quad of the same place, leaves nothing of it showing:
/// both of one size, and every texel of `under` that is not transparent has only opaque texels of `cover`
/// around it (its eight neighbours, clamped at the edges), so that any sample reading it reads only those.
[[nodiscard]] bool Hides(const AlphaImage& cover, const AlphaImage& under);

/// The pixels, grown by one, whose samples may read a texel of `texels`, within the viewport.
[[nodiscard]] Box PixelsReaching(const Box& texels, const AlphaImage& image, const QuadPlacement& quad);
/// The pixels, shrunk by one, whose samples read only texels of `texels`.
[[nodiscard]] Box PixelsWithin(const Box& texels, const AlphaImage& image, const QuadPlacement& quad);
/// `outer` less `hole`: at most four boxes that do not overlap (below, above, left, right of the hole).
[[nodiscard]] std::vector<Box> Subtract(const Box& outer, const Box& hole);

}  // namespace UI::Circle
