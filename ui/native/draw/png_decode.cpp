#include <cmath>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>

#include "ui/native/draw/debug_trace.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/png_codec.h"

namespace UI {

namespace {

struct PngMemorySource {
    const uint8_t* data;
    uint32_t size;
    uint32_t position;
};

void PngReadCallback(png_structp png, png_bytep destination, png_size_t length) {
    auto* source = static_cast<PngMemorySource*>(png_get_io_ptr(png));
    if (source->size - source->position < length) png_error(png, "pngReadFunction: Too many bytes requested");
    std::memcpy(destination, source->data + source->position, length);
    source->position += static_cast<uint32_t>(length);
}

void PngWarningHandler(png_structp, png_const_charp message) {
    DebugTrace(String("libpng warning: ") + String(message));
}

struct Header {
    png_uint_32 width = 0, height = 0;
    int colourType = 0, bitDepth = 0;
    std::size_t rowBytes = 0;
};

// The libpng calls that may jump. Only trivially destructible locals live here, and the row buffer is
// allocated by the caller between the two phases, so a longjmp never skips a destructor.
bool ReadHeader(png_structp png, png_infop info, Header& header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.colourType = png_get_color_type(png, info);
    header.bitDepth = png_get_bit_depth(png, info);
    header.rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Width x height in size_t, or 0 when it overflows or exceeds the limit.
std::size_t PixelCount(png_uint_32 width, png_uint_32 height) {
    if (width == 0 || height == 0) return 0;
    if (width > kMaxPngPixels / height) return 0;
    return std::size_t{width} * height;
}

std::shared_ptr<DIBits> Decode(uint32_t size, const uint8_t* data) {
    if (!data || size == 0) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngWarningHandler);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    PngMemorySource source{data, size, 0};
    png_set_read_fn(png, &source, PngReadCallback);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_tRNS_to_alpha(png);
    // 16-bit samples would otherwise stay unconverted and show whatever the buffer held.
    png_set_strip_16(png);

    std::shared_ptr<DIBits> image;
    Header header;
    if (ReadHeader(png, info, header)) {
        const std::size_t pixels = PixelCount(header.width, header.height);
        // At most four bytes per pixel after the transformations.
        if (pixels != 0 && header.rowBytes <= std::size_t{header.width} * 4) {
            try {
                std::vector<uint8_t> buffer(header.rowBytes * header.height);
                std::vector<png_bytep> rows(header.height);
                for (png_uint_32 y = 0; y < header.height; ++y)
                    rows[y] = buffer.data() + y * header.rowBytes;
                if (ReadRows(png, info, rows.data())) {
                    image = DIBits::Create({int32_t(header.width), int32_t(header.height)}, {0, true});
                    image->transparent = ConvertPNGRows(header.colourType, rows.data(), image->pixels.get(),
                                                        image->stride, image->size, header.bitDepth);
                }
            } catch (const std::bad_alloc&) {
                image.reset();
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

}  // namespace

bool ConvertPNGRows(int colourType, const uint8_t* const* rows, uint32_t* destination, int32_t stride,
                    const Size& size, int bitDepth) noexcept {
    if (bitDepth != 8 || size.height <= 0 || size.width <= 0) return false;
    bool transparent = false;
    for (int32_t y = 0; y < size.height; ++y) {
        const uint8_t* s = rows[y];
        uint32_t* d = destination + static_cast<std::ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < size.width; ++x) {
            switch (colourType) {
                case PNG_COLOR_TYPE_GRAY:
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
                    return false;
            }
        }
    }
    return transparent;
}

void ApplyToneCurve(DIBits& image, float adjustment) noexcept {
    if (!std::isfinite(adjustment) || adjustment == 0.0f || image.PixelCount() == 0) return;
    const double a = std::fmax(-100.0, std::fmin(100.0, adjustment));
    const double exponent = 1.4 - (a + 100.0) / 200.0 * 0.8;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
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
