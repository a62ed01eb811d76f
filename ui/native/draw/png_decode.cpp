/*
 * Turns PNG bytes into a 32-bit image: the platform reader does the parsing under a pixel limit,
 * its packed pixels are copied into a DIBits while alpha is inspected, and the tone curve then
 * runs in place on the result. Failure at any stage of decoding comes back as null and is traced
 * once by the public entry point. The row converter is a standalone routine that this path does
 * not use.
 */
#include <cmath>
#include <cstdio>
#include <new>

#include <png.h>

#include "platform/png/png_codec.h"
#include "ui/native/draw/debug_trace.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/png_codec.h"

namespace UI {

namespace {

void TraceWarning(const char* message) {
    DebugTrace(String("libpng warning: ") + String(message));
}

// As libpng's own handler prints it.
void PrintError(const char* message) {
    std::fprintf(stderr, "libpng error: %s\n", message);
}

std::shared_ptr<DIBits> Decode(uint32_t size, const uint8_t* data) {
    if (!data || size == 0) return nullptr;
    // The reader gets the pixel limit and both message callbacks, so warnings go to the debug
    // trace and errors to stderr.
    auto read = Platform::Png::Read({data, size}, kMaxPngPixels, {TraceWarning, PrintError});
    if (!read) return nullptr;
    try {
        // Left unfilled: the loop below writes every pixel (the stride is the width).
        auto image = DIBits::Create({int32_t(read->width), int32_t(read->height)});
        bool transparent = false;
        for (uint32_t y = 0; y < read->height; ++y) {
            const uint32_t* from = read->pixels.data() + std::size_t{y} * read->width;
            uint32_t* to = image->pixels.get() + std::size_t{y} * image->stride;
            for (uint32_t x = 0; x < read->width; ++x) {
                to[x] = from[x];
                // Alpha is the top byte, so one comparison tests it: 0xFEFFFFFF is below the
                // bound, while opaque black, 0xFF000000, is not.
                transparent |= from[x] < 0xFF000000u;
            }
        }
        image->transparent = transparent;
        return image;
    } catch (const std::bad_alloc&) {
        // Running out of memory looks the same to DecodePNG as undecodable data.
        return nullptr;
    }
}

}  // namespace

bool ConvertPNGRows(int colourType, const uint8_t* const* rows, uint32_t* destination, int32_t stride,
                    const Size& size, int bitDepth) noexcept {
    if (bitDepth != 8 || size.height <= 0 || size.width <= 0) return false;
    bool transparent = false;
    for (int32_t y = 0; y < size.height; ++y) {
        const uint8_t* s = rows[y];
        // The stride counts 32-bit words, not bytes, and the signed arithmetic also allows a
        // negative one.
        uint32_t* d = destination + static_cast<std::ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < size.width; ++x) {
            switch (colourType) {
                case PNG_COLOR_TYPE_GRAY:
                    // Multiplying by 0x010101 copies the gray byte into all three channels: 0x80
                    // becomes 0x808080.
                    d[x] = 0xFF000000u + s[x] * 0x010101u;
                    break;
                case PNG_COLOR_TYPE_RGB:
                    d[x] =
                        0xFF000000u | uint32_t(s[3 * x]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x + 2];
                    break;
                case PNG_COLOR_TYPE_GRAY_ALPHA:
                    d[x] = uint32_t(s[2 * x + 1]) << 24 | s[2 * x] * 0x010101u;
                    transparent |= s[2 * x + 1] < 255;
                    break;
                case PNG_COLOR_TYPE_RGB_ALPHA:
                    d[x] = uint32_t(s[4 * x + 3]) << 24 | uint32_t(s[4 * x]) << 16 |
                           uint32_t(s[4 * x + 1]) << 8 | s[4 * x + 2];
                    transparent |= s[4 * x + 3] < 255;
                    break;
                default:
                    // Reached on the very first pixel, so an unsupported type leaves the
                    // destination untouched.
                    return false;
            }
        }
    }
    return transparent;
}

void ApplyToneCurve(DIBits& image, float adjustment) noexcept {
    // Infinities also leave the image unchanged, as they are rejected here before the clamp.
    if (!std::isfinite(adjustment) || adjustment == 0.0f || image.PixelCount() == 0) return;
    const double a = std::fmax(-100.0, std::fmin(100.0, adjustment));
    // The exponent falls linearly: -100 gives 1.4, 0 gives 1.0 and 100 gives 0.6.
    const double exponent = 1.4 - (a + 100.0) / 200.0 * 0.8;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
        // One table serves all three channels, so the power is computed 256 times whatever the
        // image size. At exponent 0.6, level 128 gives about 168.6, stored as 169.
        const double v = std::pow(i / 255.0, exponent) * 255.0;
        table[i] = static_cast<uint8_t>(std::fmin(255.0, std::trunc(v + 0.5)));
    }
    for (int32_t y = 0; y < image.size.height; ++y) {
        uint32_t* row = image.pixels.get() + static_cast<std::size_t>(y) * image.stride;
        for (int32_t x = 0; x < image.size.width; ++x) {
            const uint32_t p = row[x];
            row[x] = (p & 0xFF000000u) | uint32_t(table[(p >> 16) & 0xFF]) << 16 |
                     uint32_t(table[(p >> 8) & 0xFF]) << 8 | table[p & 0xFF];
        }
    }
}

std::shared_ptr<DIBits> DecodePNG(uint32_t size, const uint8_t* data, float adjustment) {
    auto image = Decode(size, data);
    if (!image) {
        DebugTrace(String("Can't decode PNG (%1 bytes)").Arg(static_cast<unsigned>(size)));
        return nullptr;
    }
    ApplyToneCurve(*image, adjustment);
    return image;
}

}  // namespace UI
