#pragma once

// The decoders behind Image::Decode: each gives premultiplied pixels or none, never throws and refuses
// images over Image::kMaxPixels before allocating their pixels.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/raster2d/color.h"

namespace Raster2D::Detail {

struct DecodedPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<PMColor> pixels;
};

[[nodiscard]] bool LooksLikePng(std::span<const uint8_t> bytes) noexcept;
[[nodiscard]] bool LooksLikeGif(std::span<const uint8_t> bytes) noexcept;

/// libpng, from memory; every colour type, bit depth and interlacing.
[[nodiscard]] std::optional<DecodedPixels> DecodePng(std::span<const uint8_t> bytes) noexcept;

/// giflib, from memory: the first frame drawn on a transparent logical screen, its transparent index
/// honoured.
[[nodiscard]] std::optional<DecodedPixels> DecodeGif(std::span<const uint8_t> bytes) noexcept;

}  // namespace Raster2D::Detail
