#pragma once

// The one PNG codec, over libpng, in memory: a reader that gives any file's pixels as 8-bit straight-alpha
// words (callers premultiply when they draw so) or only its format, and a writer that takes the format the
// file is to have. Errors come back as values; libpng's long jumps stay inside each call, and no exception
// leaves one. Any thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace Platform::Png {

/// The colour types of the PNG header, with its numbers.
enum class ColourType : uint8_t { Gray = 0, Rgb = 2, Palette = 3, GrayAlpha = 4, Rgba = 6 };

struct PaletteEntry {
    uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

/// How a file stores its pixels.
struct Format {
    uint32_t width = 0, height = 0;
    ColourType colourType = ColourType::Rgba;
    /// Bits per sample: 1, 2, 4 or 8 (palette, gray), 8 or 16 (every type but palette).
    int bitDepth = 8;
    /// Adam7.
    bool interlaced = false;
    std::vector<PaletteEntry> palette;
    /// The tRNS alphas of the first palette entries (a palette file's only).
    std::vector<uint8_t> paletteAlpha;
};

/// Images above this many pixels are refused before their pixels are allocated.
inline constexpr uint64_t kMaxPixels = uint64_t{1} << 24;

/// A decoded image: 0xAARRGGBB words, straight alpha, rows top to bottom without padding.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

enum class ReadError : uint8_t {
    Corrupt,      // not a PNG, truncated, or refused by libpng
    TooLarge,     // no pixels, or over the pixel limit
    OutOfMemory,
};

/// Where libpng's messages go; null ones are dropped (bad files are ordinary input).
struct Messages {
    void (*warning)(const char* message) = nullptr;
    void (*error)(const char* message) = nullptr;
};

/// Every colour type, bit depth and interlacing: palettes, gray and tRNS expanded, 16-bit samples reduced to
/// their high byte.
[[nodiscard]] std::expected<Image, ReadError> Read(std::span<const uint8_t> bytes, uint64_t maxPixels = kMaxPixels,
                                                   const Messages& messages = {}) noexcept;

/// The header, palette and tRNS, without the pixels.
[[nodiscard]] std::expected<Format, ReadError> ReadFormat(std::span<const uint8_t> bytes) noexcept;

/// Bytes of one stored row: samples below 8 bits packed from the high bit, 16-bit samples big-endian. 0 for
/// a depth the colour type does not allow.
[[nodiscard]] std::size_t RowBytes(const Format& format) noexcept;

/// Writing settings; -1 leaves libpng's default.
struct WriteOptions {
    int filterMask = -1;  // PNG_FILTER_* bits
    int strategy = -1;    // zlib's
    int level = -1;
    int memoryLevel = -1;
    int windowBits = -1;
    int bufferSize = -1;  // bytes of compressed data per IDAT chunk
    /// Rows below 8 bits hold one sample a byte (width bytes), packed by libpng.
    bool samplePerByte = false;
};

enum class WriteError : uint8_t {
    BadFormat,    // no pixels, a depth the colour type does not allow, rows of the wrong length
    Failed,       // refused by libpng
    OutOfMemory,
};

/// The file of rows stored as format says (height rows of RowBytes each, or width bytes with samplePerByte).
[[nodiscard]] std::expected<std::vector<uint8_t>, WriteError> Write(const Format& format,
                                                                    std::span<const uint8_t> rows,
                                                                    const WriteOptions& options = {}) noexcept;

/// The plain case: 8-bit RGBA, or RGB dropping the alpha, from 0xAARRGGBB words (width x height, no padding).
[[nodiscard]] std::expected<std::vector<uint8_t>, WriteError> WriteArgb(std::span<const uint32_t> pixels,
                                                                        uint32_t width, uint32_t height,
                                                                        bool withAlpha) noexcept;

}  // namespace Platform::Png
