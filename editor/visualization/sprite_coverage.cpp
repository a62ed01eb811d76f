/*
 * Scans sprite alphas for texel boxes and converts such boxes to pixel boxes that err on the side
 * of drawing. A box from ShownTexels can go through PixelsReaching, which rounds outwards, and one
 * from ClearTexels through PixelsWithin, which rounds inwards; Subtract then cuts the second out
 * of the first. Hides compares two sprites texel by texel instead. No state is kept between calls,
 * and an image with too few pixels yields an empty box or false.
 */
#include "editor/visualization/sprite_coverage.h"

#include <algorithm>
#include <cmath>

namespace UI::Circle {
namespace {

// Does no bounds check: callers must have passed Whole first. The casts come before the product so
// that it cannot overflow int32_t.
uint32_t Alpha(const AlphaImage& image, int32_t x, int32_t y) {
    return image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] >>
           24;
}

bool Whole(const AlphaImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() >= static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

// The pixel coordinate (0 at the viewport's left or bottom edge) of texel coordinate u (0 at the image's
// left or top edge).
double PixelX(double u, const AlphaImage& image, const QuadPlacement& quad) {
    // Image to window halves to pixels: with 8 texels on a quad from -0.5 to 0.5 in a 16 pixel
    // viewport, u = 0 gives 4 and u = 8 gives 12.
    return (u / image.width * (quad.right - quad.left) + quad.left + 1) * quad.viewportWidth / 2;
}
double PixelY(double v, const AlphaImage& image, const QuadPlacement& quad) {
    return (quad.top - v / image.height * (quad.top - quad.bottom) + 1) * quad.viewportHeight / 2;
}

Box Clip(Box box, const QuadPlacement& quad) {
    box.left = std::max(box.left, 0);
    box.low = std::max(box.low, 0);
    box.right = std::min(box.right, quad.viewportWidth - 1);
    box.high = std::min(box.high, quad.viewportHeight - 1);
    return box;
}

int32_t Floor(double v) {
    // A bare cast would round towards zero, turning -0.5 into 0 instead of -1; positions left of
    // or below the viewport are negative.
    return static_cast<int32_t>(std::floor(v));
}
int32_t Ceil(double v) {
    return static_cast<int32_t>(std::ceil(v));
}

}  // namespace

Box ShownTexels(const AlphaImage& image) {
    // Starts inside out, so the first shown texel sets all four bounds and a fully transparent
    // image leaves it empty.
    Box box{image.width, -1, image.height, -1};
    if (!Whole(image)) return {};
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            if (Alpha(image, x, y) != 0) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.low = std::min(box.low, y);
                box.high = std::max(box.high, y);
            }
    return box.Empty() ? Box{} : box;
}

Box ClearTexels(const AlphaImage& image) {
    if (!Whole(image)) return {};
    // Row by row, the largest rectangle under the histogram of transparent runs ending at that row.
    std::vector<int32_t> run(static_cast<size_t>(image.width), 0);
    // Columns whose runs grow strictly taller from bottom to top, each still waiting for the
    // shorter column that ends its rectangle.
    std::vector<int32_t> stack;
    Box best;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x)
            run[x] = Alpha(image, x, y) == 0 ? run[x] + 1 : 0;
        stack.clear();
        // The extra step at x = width has height 0 and so empties the stack.
        for (int32_t x = 0; x <= image.width; ++x) {
            const int32_t h = x < image.width ? run[x] : 0;
            while (!stack.empty() && run[stack.back()] >= h) {
                const int32_t height = run[stack.back()];
                stack.pop_back();
                // Columns between the new top and the popped one were popped earlier for being at
                // least as tall, so the rectangle reaches back over them. Runs 1, 3, 2 give areas
                // 3, then 4 (columns 1 … 2), then 3.
                const int32_t left = stack.empty() ? 0 : stack.back() + 1;
                const Box candidate{left, x - 1, y - height + 1, y};
                if (height > 0 && candidate.Area() > best.Area()) best = candidate;
            }
            stack.push_back(x);
        }
    }
    return best;
}

bool Hides(const AlphaImage& cover, const AlphaImage& under) {
    if (!Whole(cover) || !Whole(under) || cover.width != under.width || cover.height != under.height)
        return false;
    for (int32_t y = 0; y < under.height; ++y)
        for (int32_t x = 0; x < under.width; ++x) {
            if (Alpha(under, x, y) == 0) continue;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    // Clamped like the sampler: at x = 0 the left neighbour is texel 0 itself.
                    const int32_t cx = std::clamp(x + dx, 0, cover.width - 1);
                    const int32_t cy = std::clamp(y + dy, 0, cover.height - 1);
                    if (Alpha(cover, cx, cy) != 0xFF) return false;
                }
        }
    return true;
}

// A sample at texel coordinate u reads texels floor(u - 0.5) and the one after it: texels x0 … x1 are read
// for u in [x0 - 0.5, x1 + 1.5), and nothing else for u in [x0 + 0.5, x1 + 0.5). The pixel margin takes up
// the rasteriser's rounding.
Box PixelsReaching(const Box& texels, const AlphaImage& image, const QuadPlacement& quad) {
    if (texels.Empty() || image.width <= 0 || image.height <= 0) return {};
    // Centres at x in [a, b) and, rows running the other way, at y in (c, d].
    const double a = PixelX(texels.left - 0.5, image, quad) - 0.5;
    const double b = PixelX(texels.right + 1.5, image, quad) - 0.5;
    const double c = PixelY(texels.high + 1.5, image, quad) - 0.5;
    const double d = PixelY(texels.low - 0.5, image, quad) - 0.5;
    // Whole columns in [a, b) are Ceil(a) … Ceil(b) - 1 and rows in (c, d] are Floor(c) + 1 …
    // Floor(d), here grown by one. One to one on 8 × 8, texel columns 2 … 3 give a = 1 and b = 4,
    // so columns 0 … 4.
    const Box clipped = Clip({Ceil(a) - 1, Ceil(b), Floor(c), Floor(d) + 1}, quad);
    return clipped.Empty() ? Box{} : clipped;
}

Box PixelsWithin(const Box& texels, const AlphaImage& image, const QuadPlacement& quad) {
    if (texels.Empty() || image.width <= 0 || image.height <= 0) return {};
    const double a = PixelX(texels.left + 0.5, image, quad) - 0.5;
    const double b = PixelX(texels.right + 0.5, image, quad) - 0.5;
    const double c = PixelY(texels.high + 0.5, image, quad) - 0.5;
    const double d = PixelY(texels.low + 0.5, image, quad) - 0.5;
    // The same ranges shrunk by one: texel columns 1 … 5 give a = 1 and b = 5, so 2 … 3. A single
    // texel leaves nothing.
    const Box clipped = Clip({Ceil(a) + 1, Ceil(b) - 2, Floor(c) + 2, Floor(d) - 1}, quad);
    return clipped.Empty() ? Box{} : clipped;
}

std::vector<Box> Subtract(const Box& outer, const Box& hole) {
    if (outer.Empty()) return {};
    const Box h{std::max(outer.left, hole.left), std::min(outer.right, hole.right),
                std::max(outer.low, hole.low), std::min(outer.high, hole.high)};
    if (h.Empty()) return {outer};
    // The bands below and above take the full width, the side ones only the hole's rows. No pixel
    // lies in two parts, where blending would otherwise apply twice.
    std::vector<Box> parts;
    for (const Box& part :
         {Box{outer.left, outer.right, outer.low, h.low - 1},
          Box{outer.left, outer.right, h.high + 1, outer.high}, Box{outer.left, h.left - 1, h.low, h.high},
          Box{h.right + 1, outer.right, h.low, h.high}})
        if (!part.Empty()) parts.push_back(part);
    return parts;
}

}  // namespace UI::Circle
