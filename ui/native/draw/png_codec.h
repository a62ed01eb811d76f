#pragma once

// PNG through libpng: decoding bytes in memory into a UI::DIBits, and encoding a planar bitmap into the
// smallest faithful file (indexed colour with a minimal depth when at most 256 colours, else RGB or RGBA).
// libpng errors unwind to a jump point inside each call; no exception leaves either side. Any thread.

#include <cstdint>
#include <memory>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace UI {

struct DIBits;

namespace Bmp {
class Bitmap;
}

/// Images above this many pixels are refused before anything is allocated.
inline constexpr std::size_t kMaxPngPixels = std::size_t{1} << 24;

/// The decoded image (8 bits per sample; 16-bit files are reduced, palettes and low-depth gray expanded,
/// tRNS made alpha; transparent when any alpha is below 255), or null for data that cannot be decoded (a
/// "Can't decode PNG (%1 bytes)" trace). adjustment in [-100, 100] applies the tone curve; 0 or NaN none.
[[nodiscard]] std::shared_ptr<DIBits> DecodePNG(uint32_t size, const uint8_t* data, float adjustment);

/// Converts 8-bit rows of colour type 0, 2, 4 or 6 into 0xAARRGGBB words; returns whether any alpha is below
/// 255. Other types or depths convert nothing and return false.
bool ConvertPNGRows(int colourType, const uint8_t* const* rows, uint32_t* destination, int32_t stride,
                    const Size& size, int bitDepth) noexcept;

/// Replaces red, green and blue by the curve (i / 255)^e x 255, e = 1.4 - (a + 100) / 200 x 0.8: -100
/// darkens, 100 lightens; 0 and 255 stay.
void ApplyToneCurve(DIBits& image, float adjustment) noexcept;

struct PngEncodeOptions {
    /// 0 to 5 pick none, sub, up, average, Paeth, all; above 5 a libpng filter mask.
    int32_t Filter = 5;
    /// 0 default, 1 filtered, 2 run-length.
    int32_t Strategy = 0;
    /// Not honoured by zlib's interface (its value is fixed); kept so that callers pass it.
    uint32_t TooFarDistance = 4096;
    int32_t MemoryLevel = 9;
    /// deflateTune values, -1 unset; not reachable through libpng, so not honoured.
    int32_t GoodLength = -1, MaxLazy = -1, NiceLength = -1, MaxChain = -1;
    bool TryPalette = true;
    bool SortPalette = true;
};

enum class PngEncodeResult : int {
    Written = 0,
    CannotCreateFile = 1,
    EncoderFailed = 2,
};

/// Writes bitmap to path. Pixels of alpha 0 may get the fill colour in the bitmap's planes (palette
/// eligibility). optimise searches filter, strategy, palette and memory-level settings for the smallest
/// file. The file is written once, under a temporary name renamed over path, so a failure leaves an existing
/// file untouched and no partial one.
[[nodiscard]] PngEncodeResult EncodePNG(const String& path, Bmp::Bitmap& bitmap, bool optimise,
                                        const PngEncodeOptions& options);

}  // namespace UI
