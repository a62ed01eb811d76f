#include "platform/raster2d/image_codecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include <gif_lib.h>
#include <png.h>

#include "platform/raster2d/image.h"

namespace Raster2D::Detail {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool FitsPixelLimit(uint64_t width, uint64_t height) noexcept {
    return width > 0 && height > 0 && width * height <= Image::kMaxPixels;
}

// Everything a PNG decode owns lives here, in the caller's frame: libpng leaves ReadPng by longjmp, which
// must not skip a destructor.
struct PngRead {
    std::span<const uint8_t> bytes;
    size_t position = 0;
    DecodedPixels image;
    std::vector<png_bytep> rows;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (read->bytes.size() - read->position < length) png_error(png, "truncated");
    std::memcpy(out, read->bytes.data() + read->position, length);
    read->position += length;
}

// Bad files are ordinary input here: nothing is printed. An error handler must not return to libpng.
void SilentError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void SilentWarning(png_structp, png_const_charp) {}

bool ReadPng(png_structp png, png_infop info, PngRead* read) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, read, ReadFromMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!FitsPixelLimit(width, height)) return false;

    png_set_expand(png);  // palette, gray below 8 bits and tRNS to 8-bit channels with alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    (void)passes;  // png_read_image runs every pass
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{width} * 4) return false;

    read->image.width = static_cast<int32_t>(width);
    read->image.height = static_cast<int32_t>(height);
    read->image.pixels.resize(size_t{width} * height);  // bad_alloc reaches the caller, outside libpng
    read->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        read->rows[y] = reinterpret_cast<png_bytep>(read->image.pixels.data() + size_t{y} * width);
    }
    png_read_image(png, read->rows.data());
    png_read_end(png, nullptr);
    return true;
}

// Bytes B, G, R, A as a little-endian word 0xAARRGGBB: premultiply in place.
void PremultiplyAll(std::vector<PMColor>& pixels) noexcept {
    for (PMColor& p : pixels)
        p = Premultiply(p);
}

struct GifSource {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const size_t n =
        std::min(static_cast<size_t>(std::max(length, 0)), source->bytes.size() - source->position);
    std::memcpy(out, source->bytes.data() + source->position, n);
    source->position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const noexcept {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

std::optional<DecodedPixels> ReadFirstGifFrame(GifFileType* gif) {
    if (!FitsPixelLimit(static_cast<uint64_t>(std::max(gif->SWidth, 0)),
                        static_cast<uint64_t>(std::max(gif->SHeight, 0)))) {
        return std::nullopt;
    }
    int transparentIndex = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return std::nullopt;
        switch (record) {
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return std::nullopt;
                if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                    GraphicsControlBlock control{};
                    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                        transparentIndex = control.TransparentColor;
                    }
                }
                while (block != nullptr) {
                    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return std::nullopt;
                }
                break;
            }
            case IMAGE_DESC_RECORD_TYPE: {
                if (DGifGetImageDesc(gif) == GIF_ERROR) return std::nullopt;
                const GifImageDesc& frame = gif->Image;
                const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
                if (map == nullptr || map->Colors == nullptr ||
                    !FitsPixelLimit(static_cast<uint64_t>(std::max(frame.Width, 0)),
                                    static_cast<uint64_t>(std::max(frame.Height, 0)))) {
                    return std::nullopt;
                }
                DecodedPixels image{gif->SWidth, gif->SHeight, {}};
                image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
                std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
                // Interlaced frames arrive as rows 0, 8, 16, …, then 4, 12, …, then 2, 6, …, then 1, 3, ….
                constexpr int kStart[4] = {0, 4, 2, 1};
                constexpr int kStep[4] = {8, 8, 4, 2};
                const int passes = frame.Interlace ? 4 : 1;
                for (int pass = 0; pass < passes; ++pass) {
                    const int start = frame.Interlace ? kStart[pass] : 0;
                    const int step = frame.Interlace ? kStep[pass] : 1;
                    for (int row = start; row < frame.Height; row += step) {
                        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
                        const int y = frame.Top + row;
                        if (y < 0 || y >= image.height) continue;
                        for (int x = 0; x < frame.Width; ++x) {
                            const int index = line[static_cast<size_t>(x)];
                            const int screenX = frame.Left + x;
                            if (index == transparentIndex || index >= map->ColorCount || screenX < 0 ||
                                screenX >= image.width) {
                                continue;
                            }
                            const GifColorType& c = map->Colors[index];
                            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                         static_cast<size_t>(screenX)] =
                                ColorSetARGB(0xFF, c.Red, c.Green, c.Blue);
                        }
                    }
                }
                return image;
            }
            case TERMINATE_RECORD_TYPE:
            case UNDEFINED_RECORD_TYPE:
            case SCREEN_DESC_RECORD_TYPE:
                return std::nullopt;
        }
    }
}

}  // namespace

bool LooksLikePng(std::span<const uint8_t> bytes) noexcept {
    return bytes.size() >= sizeof kPngSignature &&
           std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
}

bool LooksLikeGif(std::span<const uint8_t> bytes) noexcept {
    return bytes.size() >= 6 &&
           (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

std::optional<DecodedPixels> DecodePng(std::span<const uint8_t> bytes) noexcept {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (png == nullptr) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    PngRead read;
    read.bytes = bytes;
    bool decoded = false;
    try {
        decoded = info != nullptr && ReadPng(png, info, &read);
    } catch (...) {  // no memory for the pixels
        decoded = false;
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!decoded) return std::nullopt;
    PremultiplyAll(read.image.pixels);
    return std::move(read.image);
}

std::optional<DecodedPixels> DecodeGif(std::span<const uint8_t> bytes) noexcept {
    GifSource source{bytes, 0};
    int error = 0;
    const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadGifBytes, &error));
    if (!gif) return std::nullopt;
    try {
        return ReadFirstGifFrame(gif.get());
    } catch (...) {  // no memory for the pixels
        return std::nullopt;
    }
}

}  // namespace Raster2D::Detail
