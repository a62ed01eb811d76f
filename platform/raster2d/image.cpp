/*
 * Builds images from encoded bytes, RGBA rows or ready pixels, and derives cut and resampled ones
 * from them. The successful ways in end in FromPixels, which checks the size and puts the pixels
 * behind a shared pointer to const. A cut shares that buffer through its own offset and the old
 * stride, while resampling fills a new one. Allocation failures are caught in the noexcept
 * functions that build buffers and come out as no image.
 */
#include "platform/raster2d/image.h"

#include <algorithm>
#include <cmath>

#include "platform/raster2d/image_codecs.h"
#include "platform/raster2d/sampling.h"

namespace Raster2D {
namespace {

// The signs are tested before the casts, as a negative side would become a huge unsigned number.
// Callers pass 32-bit sides, so the product cannot overflow 64 bits.
bool FitsPixelLimit(int64_t width, int64_t height) noexcept {
    return width > 0 && height > 0 &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= Image::kMaxPixels;
}

// One pixel from four, each channel the rounded mean: exact for premultiplied pixels.
PMColor Average4(PMColor a, PMColor b, PMColor c, PMColor d) noexcept {
    PMColor out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned sum =
            ((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu) + ((c >> shift) & 0xFFu) + ((d >> shift) & 0xFFu);
        // Adding 2 rounds to nearest: channels 1, 1, 0, 0 sum to 2 and give 1. The largest sum,
        // 1020, gives 255, so no channel spills into the next.
        out |= ((sum + 2) >> 2) << shift;
    }
    return out;
}

// The image halved: each pixel averages a 2×2 block (an odd last row or column is taken twice).
Image Halved(const Image& source) {
    const int32_t w = std::max(1, source.Width() / 2);
    const int32_t h = std::max(1, source.Height() / 2);
    std::vector<PMColor> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        // The clamp matters for a source one pixel high: it stays one pixel high and both samples
        // read row 0.
        const int32_t y0 = std::min(2 * y, source.Height() - 1);
        const int32_t y1 = std::min(2 * y + 1, source.Height() - 1);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t x0 = std::min(2 * x, source.Width() - 1);
            const int32_t x1 = std::min(2 * x + 1, source.Width() - 1);
            pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                Average4(source.PixelAt(x0, y0), source.PixelAt(x1, y0), source.PixelAt(x0, y1),
                         source.PixelAt(x1, y1));
        }
    }
    return *Image::FromPixels(w, h, std::move(pixels));
}

}  // namespace

std::optional<Image> Image::Decode(std::span<const uint8_t> bytes) noexcept {
    std::optional<Detail::DecodedPixels> decoded;
    if (Detail::LooksLikePng(bytes)) {
        decoded = Detail::DecodePng(bytes);
    } else if (Detail::LooksLikeGif(bytes)) {
        decoded = Detail::DecodeGif(bytes);
    }
    if (!decoded) return std::nullopt;
    return FromPixels(decoded->width, decoded->height, std::move(decoded->pixels));
}

std::optional<Image> Image::FromRGBA(int32_t width, int32_t height, std::span<const uint8_t> rgba) noexcept {
    // The limit is tested first, so the byte count on the next line is at most 2^26 and cannot
    // wrap.
    if (!FitsPixelLimit(width, height) ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        return std::nullopt;
    }
    try {
        std::vector<PMColor> pixels(rgba.size() / 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint8_t* p = rgba.data() + 4 * i;
            pixels[i] = Premultiply(ColorSetARGB(p[3], p[0], p[1], p[2]));
        }
        return FromPixels(width, height, std::move(pixels));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Image> Image::FromPixels(int32_t width, int32_t height, std::vector<PMColor> pixels) noexcept {
    if (!FitsPixelLimit(width, height) ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return std::nullopt;
    }
    try {
        return Image(std::make_shared<const std::vector<PMColor>>(std::move(pixels)), width, height,
                     static_cast<size_t>(width), 0);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Image> Image::Subset(const IRect& area) const noexcept {
    const IRect cut = area.Intersect(Bounds());
    // A moved-from image keeps its sizes but has no pixels, so the bounds alone don't reveal it.
    if (cut.IsEmpty() || !pixels) return std::nullopt;
    // Offsets accumulate over nested cuts: in an image 10 wide, a cut at (3, 2) starts at 23, and
    // a cut of that at (1, 1) starts at 23 + 10 + 1 = 34.
    return Image(pixels, cut.Width(), cut.Height(), stride,
                 offset + static_cast<size_t>(cut.top) * stride + static_cast<size_t>(cut.left));
}

std::optional<Image> Image::Scaled(int32_t targetWidth, int32_t targetHeight) const noexcept {
    if (!pixels || !FitsPixelLimit(targetWidth, targetHeight)) return std::nullopt;
    try {
        // Medium quality: a mipmap level no smaller than twice the target, then bilinear.
        Image level = *this;
        // Both sides must allow the step: 8 × 8 for a target of 3 × 3 is halved once to 4 × 4 and
        // stops there, as 4 < 6.
        while (level.Width() >= 2 * targetWidth && level.Height() >= 2 * targetHeight &&
               (level.Width() > 1 || level.Height() > 1)) {
            level = Halved(level);
        }
        std::vector<PMColor> out(static_cast<size_t>(targetWidth) * static_cast<size_t>(targetHeight));
        const double sx = static_cast<double>(level.Width()) / targetWidth;
        const double sy = static_cast<double>(level.Height()) / targetHeight;
        for (int32_t y = 0; y < targetHeight; ++y) {
            for (int32_t x = 0; x < targetWidth; ++x) {
                // Sampling is at pixel centres: from 4 columns to 3, x = 1 reads at 1.5 · 4/3 =
                // 2.0, the border between columns 1 and 2.
                out[static_cast<size_t>(y) * static_cast<size_t>(targetWidth) + static_cast<size_t>(x)] =
                    Detail::SampleBilinear(level, (x + 0.5) * sx, (y + 0.5) * sy, level.Bounds());
            }
        }
        return FromPixels(targetWidth, targetHeight, std::move(out));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace Raster2D
