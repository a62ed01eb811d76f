/*
 * Recognises PNG and GIF data by its leading bytes and decodes it into premultiplied pixels. PNG
 * goes through the shared codec and is premultiplied afterwards. GIF is pulled record by record
 * from a memory reader until the first image, which is drawn onto a cleared canvas the size of the
 * logical screen. Extensions read on the way set the transparent index that the drawing uses. Read
 * errors and exceptions while reading the GIF frame give no image.
 */
#include "platform/raster2d/image_codecs.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <gif_lib.h>

#include "platform/png/png_codec.h"
#include "platform/raster2d/image.h"

namespace Raster2D::Detail {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool FitsPixelLimit(uint64_t width, uint64_t height) noexcept {
    // Callers pass values that came from a non-negative int, so the product stays below 2^62.
    return width > 0 && height > 0 && width * height <= Image::kMaxPixels;
}

// Straight 0xAARRGGBB words: premultiply in place.
void PremultiplyAll(std::vector<PMColor>& pixels) noexcept {
    for (PMColor& p : pixels)
        p = Premultiply(p);
}

// The read state giflib reaches through UserData; position never exceeds the size of bytes, which
// keeps the subtraction in ReadGifBytes from wrapping.
struct GifSource {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    // A negative length counts as 0 and a long one is cut to what is left. At the end of the data
    // this returns fewer bytes than asked for, which giflib takes as a read error.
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
    // The header's screen size decides the canvas allocation, so it is checked before anything
    // else is read. Negative sides become 0 and are refused.
    if (!FitsPixelLimit(static_cast<uint64_t>(std::max(gif->SWidth, 0)),
                        static_cast<uint64_t>(std::max(gif->SHeight, 0)))) {
        return std::nullopt;
    }
    // The default is no valid palette index, so without a graphics control extension no pixel is
    // skipped as transparent. Of several such extensions before the frame, the last one decoded
    // counts.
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
                    // The block starts with its length byte; the data follows it. A block of the
                    // wrong length is rejected by giflib and leaves the index as it was.
                    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                        transparentIndex = control.TransparentColor;
                    }
                }
                // The remaining sub-blocks must be consumed up to the terminator, where block
                // becomes null; otherwise the next record type would be read from the middle of
                // the extension.
                while (block != nullptr) {
                    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return std::nullopt;
                }
                break;
            }
            case IMAGE_DESC_RECORD_TYPE: {
                if (DGifGetImageDesc(gif) == GIF_ERROR) return std::nullopt;
                const GifImageDesc& frame = gif->Image;
                // A frame's own colour map takes precedence over the screen's.
                const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
                if (map == nullptr || map->Colors == nullptr ||
                    !FitsPixelLimit(static_cast<uint64_t>(std::max(frame.Width, 0)),
                                    static_cast<uint64_t>(std::max(frame.Height, 0)))) {
                    return std::nullopt;
                }
                DecodedPixels image{gif->SWidth, gif->SHeight, {}};
                // Zero is transparent, so whatever the frame does not paint stays clear.
                image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
                std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
                // Interlaced frames arrive as rows 0, 8, 16, …, then 4, 12, …, then 2, 6, …, then 1, 3, ….
                constexpr int kStart[4] = {0, 4, 2, 1};
                constexpr int kStep[4] = {8, 8, 4, 2};
                const int passes = frame.Interlace ? 4 : 1;
                for (int pass = 0; pass < passes; ++pass) {
                    const int start = frame.Interlace ? kStart[pass] : 0;
                    const int step = frame.Interlace ? kStep[pass] : 1;
                    // Five interlaced rows arrive as 0, 4, 2, 1, 3; a pass that starts beyond the
                    // height reads nothing.
                    for (int row = start; row < frame.Height; row += step) {
                        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
                        const int y = frame.Top + row;
                        // The row is dropped only after it has been read, because the compressed
                        // rows come in sequence and the next one depends on it.
                        if (y < 0 || y >= image.height) continue;
                        for (int x = 0; x < frame.Width; ++x) {
                            const int index = line[static_cast<size_t>(x)];
                            const int screenX = frame.Left + x;
                            // An index can exceed a short palette; such a pixel is left as it is
                            // rather than read past the colours.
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
            // Reaching the trailer here means that the file held no frame.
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
    // Bad files are ordinary input here: libpng's messages are dropped.
    auto read = Platform::Png::Read(bytes, Image::kMaxPixels);
    if (!read) return std::nullopt;
    DecodedPixels image{static_cast<int32_t>(read->width), static_cast<int32_t>(read->height),
                        std::move(read->pixels)};
    PremultiplyAll(image.pixels);
    return image;
}

std::optional<DecodedPixels> DecodeGif(std::span<const uint8_t> bytes) noexcept {
    GifSource source{bytes, 0};
    int error = 0;
    // The source is declared before the handle and so outlives it; the handle is closed on every
    // way out, exceptions included.
    const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadGifBytes, &error));
    if (!gif) return std::nullopt;
    try {
        return ReadFirstGifFrame(gif.get());
    } catch (...) {  // no memory for the pixels
        return std::nullopt;
    }
}

}  // namespace Raster2D::Detail
