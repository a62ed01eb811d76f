#pragma once

// An immutable raster image of premultiplied BGRA pixels. Copies and subsets share the pixels; any thread may
// read an image. Decoding and rescaling allocate; a failure gives no image.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/raster2d/color.h"
#include "platform/raster2d/geometry.h"

namespace Raster2D {

class Image {
public:
    /// Larger images are refused before any pixel is allocated (the size comes from the file).
    static constexpr uint64_t kMaxPixels = uint64_t{1} << 24;

    /// PNG or GIF (its first frame on its logical screen) from bytes in memory. None for data that is
    /// neither, truncated or corrupt, or over kMaxPixels.
    [[nodiscard]] static std::optional<Image> Decode(std::span<const uint8_t> bytes) noexcept;

    /// Rows of 8-bit red, green, blue, alpha, not premultiplied, top to bottom, `width` pixels each with no
    /// padding. None when the sizes disagree with the bytes, a side is not positive or the image is too
    /// large.
    [[nodiscard]] static std::optional<Image> FromRGBA(int32_t width, int32_t height,
                                                       std::span<const uint8_t> rgba) noexcept;

    /// Premultiplied pixels, row after row; the pixels are taken over.
    [[nodiscard]] static std::optional<Image> FromPixels(int32_t width, int32_t height,
                                                         std::vector<PMColor> pixels) noexcept;

    [[nodiscard]] int32_t Width() const noexcept { return width; }
    [[nodiscard]] int32_t Height() const noexcept { return height; }
    [[nodiscard]] IRect Bounds() const noexcept { return {0, 0, width, height}; }
    /// x in 0..Width−1, y in 0..Height−1.
    [[nodiscard]] PMColor PixelAt(int32_t x, int32_t y) const noexcept {
        return (*pixels)[offset + static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
    }
    /// Row y, Width pixels.
    [[nodiscard]] const PMColor* Row(int32_t y) const noexcept {
        return pixels->data() + offset + static_cast<size_t>(y) * stride;
    }

    /// The part inside `area` (cut to the image), sharing these pixels; none when nothing is left.
    [[nodiscard]] std::optional<Image> Subset(const IRect& area) const noexcept;

    /// A copy of `width` × `height` pixels resampled at medium quality: halved by 2×2 averages while the
    /// target is at most half the size, then bilinear. None for a side that is not positive or too large.
    [[nodiscard]] std::optional<Image> Scaled(int32_t width, int32_t height) const noexcept;

    /// Same pixels (copies or subsets of one decoded image at one place), not equal content.
    friend bool operator==(const Image& a, const Image& b) noexcept {
        return a.pixels == b.pixels && a.offset == b.offset && a.width == b.width && a.height == b.height;
    }

private:
    Image(std::shared_ptr<const std::vector<PMColor>> pixels, int32_t width, int32_t height, size_t stride,
          size_t offset)
        : pixels(std::move(pixels)), width(width), height(height), stride(stride), offset(offset) {}

    std::shared_ptr<const std::vector<PMColor>> pixels;
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;  // pixels from one row to the next
    size_t offset = 0;  // of pixel (0, 0)
};

}  // namespace Raster2D
