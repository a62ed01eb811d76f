/*
 * Decodes PNG data in memory to 32-bit pixels, reads its format alone, and encodes rows or pixels
 * back to PNG, all through libpng. Reading goes in steps: header, size check, transforms,
 * allocation, rows. libpng reports errors by a long jump, so its calls sit in small helpers that
 * each set their own jump target and turn a jump into false. The public functions own the memory,
 * and map those results and bad_alloc to error codes.
 */
#include "platform/png/png_codec.h"

#include <csetjmp>
#include <cstring>
#include <new>

#include <png.h>

namespace Platform::Png {
namespace {

// The values must match because ReadFormat casts libpng's number to ColourType and the writer
// casts it back, with no table between them.
static_assert(int(ColourType::Gray) == PNG_COLOR_TYPE_GRAY && int(ColourType::Rgb) == PNG_COLOR_TYPE_RGB &&
              int(ColourType::Palette) == PNG_COLOR_TYPE_PALETTE &&
              int(ColourType::GrayAlpha) == PNG_COLOR_TYPE_GRAY_ALPHA &&
              int(ColourType::Rgba) == PNG_COLOR_TYPE_RGBA);

// An error handler must not return to libpng: it jumps back to the call's setjmp.
void OnError(png_structp png, png_const_charp message) {
    // The pointer given when the libpng struct was created; either callback in it may be null.
    const auto* messages = static_cast<const Messages*>(png_get_error_ptr(png));
    if (messages != nullptr && messages->error != nullptr) messages->error(message);
    png_longjmp(png, 1);
}

// Unlike the error handler this one returns, and libpng carries on with the image.
void OnWarning(png_structp png, png_const_charp message) {
    const auto* messages = static_cast<const Messages*>(png_get_error_ptr(png));
    if (messages != nullptr && messages->warning != nullptr) messages->warning(message);
}

// ---- reading

struct Source {
    std::span<const uint8_t> bytes;
    // Never exceeds the size of bytes, so the subtraction in ReadFromMemory cannot wrap.
    std::size_t position = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // png_error does not return, so a short source never reaches the copy. With 10 bytes, position
    // 8 and length 4, only 2 are left and the read fails.
    if (source->bytes.size() - source->position < length) png_error(png, "truncated");
    std::memcpy(out, source->bytes.data() + source->position, length);
    source->position += length;
}

// The read structures, destroyed on every way out.
class Reader {
public:
    explicit Reader(const Messages& messages)
        : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, const_cast<Messages*>(&messages), OnError,
                                     OnWarning)) {
        if (png != nullptr) info = png_create_info_struct(png);
    }
    ~Reader() {
        // Also covers the case where the read struct was made but the info struct was not.
        if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
    // A copy would destroy the same libpng structs twice.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// The steps that may jump hold only trivially destructible locals, and the pixels are allocated between them,
// so a long jump never skips a destructor and bad_alloc never unwinds through libpng.
bool ReadHeader(png_structp png, png_infop info, Source* source) {
    // Each step sets its own target, because jumping to one whose function has already returned is
    // undefined.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, source, ReadFromMemory);
    png_read_info(png, info);
    return true;
}

// To 8-bit B, G, R, A bytes: a little-endian word 0xAARRGGBB.
bool SetTransforms(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_expand(png);  // palette, gray below 8 bits and tRNS to 8-bit channels with alpha
    // Reduces 16-bit channels to 8 by dropping the low byte.
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque fourth byte only where the image has no alpha, so that every pixel ends up
    // with four bytes.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    (void)png_set_interlace_handling(png);  // png_read_image runs every pass
    // Makes libpng recompute the row size for these transforms; Read checks that size before it
    // allocates.
    png_read_update_info(png, info);
    return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    // Reads on to the end of the file, so an error after the last row also makes the read fail.
    png_read_end(png, nullptr);
    return true;
}

// Divides instead of multiplying, so nothing can overflow. With a limit of 100 and height 30 the
// quotient is 3: width 3 passes (90 pixels) and width 4 fails (120). The zero tests come first and
// guard the division.
bool FitsPixelLimit(uint64_t width, uint64_t height, uint64_t maxPixels) {
    return width > 0 && height > 0 && width <= maxPixels / height;
}

// ---- writing

struct Output {
    std::vector<uint8_t> bytes;
    // Tells a failed allocation from other write errors, since both come back from WriteWithLibpng
    // as false.
    bool outOfMemory = false;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    try {
        out->bytes.insert(out->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        out->outOfMemory = true;
        png_error(png, "out of memory");
    }
}

// Memory needs no flush, but with a null here libpng would fall back to its own stdio flush.
void FlushNothing(png_structp) {}

// Every libpng call of a write, with trivially destructible locals only.
bool WriteWithLibpng(png_structp png, png_infop info, const Format& format, const WriteOptions& options,
                     png_bytepp rows, Output* out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, WriteToMemory, FlushNothing);
    png_set_IHDR(png, info, format.width, format.height, format.bitDepth, int(format.colourType),
                 format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!format.palette.empty()) {
        static_assert(sizeof(PaletteEntry) == sizeof(png_color));
        // The cast relies on an entry being laid out like png_color; the assertion above checks
        // the size only.
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(format.palette.data()),
                     int(format.palette.size()));
    }
    if (!format.paletteAlpha.empty())
        png_set_tRNS(png, info, format.paletteAlpha.data(), int(format.paletteAlpha.size()), nullptr);
    // For this and the options below, a negative value leaves libpng's own default in place.
    if (options.filterMask >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, options.filterMask);
    if (options.strategy >= 0) png_set_compression_strategy(png, options.strategy);
    if (options.level >= 0) png_set_compression_level(png, options.level);
    if (options.memoryLevel >= 0) png_set_compression_mem_level(png, options.memoryLevel);
    if (options.windowBits >= 0) png_set_compression_window_bits(png, options.windowBits);
    if (options.bufferSize >= 0) png_set_compression_buffer_size(png, png_size_t(options.bufferSize));
    png_write_info(png, info);
    // Takes one sample per input byte and packs them for the file. It must follow png_write_info,
    // which is where the write struct learns the bit depth.
    if (options.samplePerByte && format.bitDepth < 8) png_set_packing(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

// Samples per pixel; a palette index counts as one. A value outside the enum gives 0.
int Channels(ColourType type) {
    switch (type) {
        case ColourType::Gray:
        case ColourType::Palette:
            return 1;
        case ColourType::GrayAlpha:
            return 2;
        case ColourType::Rgb:
            return 3;
        case ColourType::Rgba:
            return 4;
    }
    return 0;
}

// The depths the PNG format permits for each colour type. RowBytes relies on this to turn a bad
// combination into 0.
bool DepthAllowed(ColourType type, int depth) {
    switch (type) {
        case ColourType::Gray:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case ColourType::Palette:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case ColourType::Rgb:
        case ColourType::GrayAlpha:
        case ColourType::Rgba:
            return depth == 8 || depth == 16;
    }
    return false;
}

}  // namespace

std::expected<Image, ReadError> Read(std::span<const uint8_t> bytes, uint64_t maxPixels,
                                     const Messages& messages) noexcept {
    try {
        Reader reader(messages);
        // The info struct is made only if the first one was, so either may be null here.
        if (reader.png == nullptr || reader.info == nullptr) return std::unexpected(ReadError::OutOfMemory);
        Source source{bytes};
        if (!ReadHeader(reader.png, reader.info, &source)) return std::unexpected(ReadError::Corrupt);
        const png_uint_32 width = png_get_image_width(reader.png, reader.info);
        const png_uint_32 height = png_get_image_height(reader.png, reader.info);
        // Checked from the header alone, before any pixel memory is allocated, so a small file
        // cannot claim a huge image.
        if (!FitsPixelLimit(width, height, maxPixels)) return std::unexpected(ReadError::TooLarge);
        // The rows are about to be read into 32-bit pixels, so a row of any other size than four
        // bytes per pixel would not fit the buffer.
        if (!SetTransforms(reader.png, reader.info) ||
            png_get_rowbytes(reader.png, reader.info) != std::size_t{width} * 4) {
            return std::unexpected(ReadError::Corrupt);
        }
        Image image;
        image.width = width;
        image.height = height;
        // Allocated between the libpng steps, so a bad_alloc here unwinds normally through
        // Reader's destructor.
        image.pixels.resize(std::size_t{width} * height);
        std::vector<png_bytep> rows(height);
        // Points each row into the one pixel block: at width 100, row 2 starts at pixel 200.
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = reinterpret_cast<png_bytep>(image.pixels.data() + std::size_t{y} * width);
        if (!ReadRows(reader.png, rows.data())) return std::unexpected(ReadError::Corrupt);
        return image;
    } catch (const std::bad_alloc&) {
        return std::unexpected(ReadError::OutOfMemory);
    }
}

// Stops after the header chunks and decodes no pixels, so it needs no pixel limit. The values
// describe the file as stored, before any transform.
std::expected<Format, ReadError> ReadFormat(std::span<const uint8_t> bytes) noexcept {
    try {
        Reader reader(Messages{});
        if (reader.png == nullptr || reader.info == nullptr) return std::unexpected(ReadError::OutOfMemory);
        Source source{bytes};
        if (!ReadHeader(reader.png, reader.info, &source)) return std::unexpected(ReadError::Corrupt);
        Format format;
        format.width = png_get_image_width(reader.png, reader.info);
        format.height = png_get_image_height(reader.png, reader.info);
        format.colourType = ColourType(png_get_color_type(reader.png, reader.info));
        format.bitDepth = png_get_bit_depth(reader.png, reader.info);
        format.interlaced = png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE;
        png_colorp palette = nullptr;
        int paletteSize = 0;
        if (png_get_PLTE(reader.png, reader.info, &palette, &paletteSize) != 0) {
            // Copied out because the palette belongs to the info struct, which goes away with the
            // reader.
            for (int i = 0; i < paletteSize; ++i)
                format.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
        }
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        // Only for palette images does tRNS hold a list of alpha values; for gray and RGB it names
        // a single transparent colour. The list may be shorter than the palette.
        if (format.colourType == ColourType::Palette &&
            png_get_tRNS(reader.png, reader.info, &alpha, &alphaCount, nullptr) != 0) {
            format.paletteAlpha.assign(alpha, alpha + alphaCount);
        }
        return format;
    } catch (const std::bad_alloc&) {
        return std::unexpected(ReadError::OutOfMemory);
    }
}

// Size of one packed row, or 0 when the colour type does not allow the depth.
std::size_t RowBytes(const Format& format) noexcept {
    if (!DepthAllowed(format.colourType, format.bitDepth)) return 0;
    // Rounds up to whole bytes: 10 gray pixels of 1 bit give (10 + 7) / 8 = 2. The 64-bit product
    // cannot overflow, as a pixel has at most 64 bits.
    const uint64_t bits = uint64_t{format.width} * unsigned(Channels(format.colourType)) * unsigned(format.bitDepth);
    return std::size_t((bits + 7) / 8);
}

std::expected<std::vector<uint8_t>, WriteError> Write(const Format& format, std::span<const uint8_t> rows,
                                                      const WriteOptions& options) noexcept {
    // With samplePerByte a row of shallow samples is counted unpacked: 10 palette pixels of 4 bits
    // take 10 bytes instead of 5. A depth that is not allowed falls through to RowBytes, gives 0
    // and is refused below.
    const std::size_t rowBytes =
        options.samplePerByte && format.bitDepth < 8 && DepthAllowed(format.colourType, format.bitDepth)
            ? std::size_t{format.width} * unsigned(Channels(format.colourType))
            : RowBytes(format);
    // PNG sizes are limited to 31 bits. The height is tested for zero before it divides, and
    // quotient plus remainder demand an exact size without a product that could overflow.
    if (format.width == 0 || format.height == 0 || format.width > 0x7FFFFFFFu || format.height > 0x7FFFFFFFu ||
        rowBytes == 0 || rows.size() / format.height != rowBytes || rows.size() % format.height != 0) {
        return std::unexpected(WriteError::BadFormat);
    }
    try {
        // Allocated before the libpng struct exists: from its creation to its destruction nothing
        // here may throw, as no destructor would free it.
        std::vector<png_bytep> rowPointers(format.height);
        for (uint32_t y = 0; y < format.height; ++y)
            rowPointers[y] = const_cast<png_bytep>(rows.data()) + std::size_t{y} * rowBytes;
        Output out;
        const Messages silent;
        png_structp png =
            png_create_write_struct(PNG_LIBPNG_VER_STRING, const_cast<Messages*>(&silent), OnError, OnWarning);
        if (png == nullptr) return std::unexpected(WriteError::OutOfMemory);
        png_infop info = png_create_info_struct(png);
        const bool made = info != nullptr;
        const bool written = made && WriteWithLibpng(png, info, format, options, rowPointers.data(), &out);
        png_destroy_write_struct(&png, made ? &info : nullptr);
        // Tested before the general failure, because a write that ran out of memory also counts as
        // not written.
        if (!made || out.outOfMemory) return std::unexpected(WriteError::OutOfMemory);
        if (!written) return std::unexpected(WriteError::Failed);
        // The explicit move is needed: a member of a local is not moved on return by itself, and
        // the whole file would be copied.
        return std::move(out.bytes);
    } catch (const std::bad_alloc&) {
        return std::unexpected(WriteError::OutOfMemory);
    }
}

std::expected<std::vector<uint8_t>, WriteError> WriteArgb(std::span<const uint32_t> pixels, uint32_t width,
                                                          uint32_t height, bool withAlpha) noexcept {
    // The pixel count must be exactly width times height: 12 pixels at width 4 pass for height 3,
    // while 13 leave a remainder and fail.
    if (width == 0 || height == 0 || pixels.size() / width != height || pixels.size() % width != 0)
        return std::unexpected(WriteError::BadFormat);
    try {
        // Without alpha the top byte of each pixel is dropped and three bytes are written.
        const std::size_t channels = withAlpha ? 4 : 3;
        std::vector<uint8_t> rows(pixels.size() * channels);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            uint8_t* p = rows.data() + i * channels;
            // PNG stores R, G, B, A, so the word is taken apart from the top: 0x80FF4020 becomes
            // FF, 40, 20 and then 80 for alpha.
            p[0] = uint8_t(pixels[i] >> 16), p[1] = uint8_t(pixels[i] >> 8), p[2] = uint8_t(pixels[i]);
            if (withAlpha) p[3] = uint8_t(pixels[i] >> 24);
        }
        Format format;
        format.width = width;
        format.height = height;
        format.colourType = withAlpha ? ColourType::Rgba : ColourType::Rgb;
        // The bit depth stays at Format's default, and Write checks the size of the rows against
        // it.
        return Write(format, rows);
    } catch (const std::bad_alloc&) {
        return std::unexpected(WriteError::OutOfMemory);
    }
}

}  // namespace Platform::Png
