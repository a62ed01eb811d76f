/*
 * Writes images to PNG bytes in memory, reads them back, and checks what the codec reports about
 * them. Each format case gives both the rows handed to Write and the words Read must return, so
 * the expected values come from the case rather than from the codec. Refusals are tested with
 * inputs that have one thing wrong and are otherwise consistent. Damaged files are made from one
 * good file, with byte positions counted along the PNG header.
 */
#include "platform/png/png_codec.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/png/png_test_support.h"

namespace Platform::Png {
namespace {

// Leaves both palette lists empty, so palette cases must fill them in before writing.
Format Described(uint32_t width, uint32_t height, ColourType type, int depth, bool interlaced = false) {
    Format format;
    format.width = width;
    format.height = height;
    format.colourType = type;
    format.bitDepth = depth;
    format.interlaced = interlaced;
    return format;
}

// The rows go into Write and the pixels are what Read must return, so the two describe the same
// image in different layouts.
struct RoundTripCase {
    const char* name;
    Format format;
    std::vector<uint8_t> rows;  // as the file stores them
    std::vector<uint32_t> pixels;
    WriteOptions options;
};

std::vector<RoundTripCase> RoundTripCases() {
    std::vector<RoundTripCase> cases;
    // The top three bits 1, 0, 1 are the three pixels white, black, white. The other five bits
    // only pad the byte.
    cases.push_back({"1-bit gray", Described(3, 1, ColourType::Gray, 1), {0b10100000},
                     {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}, {}});
    cases.push_back({"8-bit gray", Described(2, 1, ColourType::Gray, 8), {0, 200}, {0xFF000000, 0xFFC8C8C8}, {}});
    // 16-bit samples keep their high byte.
    cases.push_back({"16-bit gray", Described(1, 1, ColourType::Gray, 16), {0x12, 0x34}, {0xFF121212}, {}});
    // Gray 20 is 0x14 and alpha 128 is 0x80, which gives 0x80141414: one gray sample fills three
    // channels, and the alpha does not scale them.
    cases.push_back({"gray + alpha", Described(2, 1, ColourType::GrayAlpha, 8), {10, 255, 20, 128},
                     {0xFF0A0A0A, 0x80141414}, {}});
    cases.push_back({"16-bit gray + alpha", Described(1, 1, ColourType::GrayAlpha, 16), {0x40, 1, 0x80, 2},
                     {0x80404040}, {}});
    cases.push_back({"RGB", Described(2, 1, ColourType::Rgb, 8), {1, 2, 3, 4, 5, 6}, {0xFF010203, 0xFF040506}, {}});
    cases.push_back({"16-bit RGB", Described(1, 1, ColourType::Rgb, 16), {0xAB, 0, 0xCD, 0, 0xEF, 0},
                     {0xFFABCDEF}, {}});
    // Straight alpha: the colour stays as stored beside a low alpha.
    cases.push_back({"RGBA", Described(2, 1, ColourType::Rgba, 8), {200, 100, 50, 10, 1, 2, 3, 255},
                     {0x0AC86432, 0xFF010203}, {}});
    cases.push_back({"16-bit RGBA", Described(1, 1, ColourType::Rgba, 16), {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0, 0x7F, 0},
                     {0x7F12ABFF}, {}});
    Format palette = Described(4, 1, ColourType::Palette, 2);
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
    // Read from the high bit, the byte holds the indices 00, 01, 10, 11, one for each palette
    // entry.
    cases.push_back({"2-bit palette", palette, {0b00011011}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF090807}, {}});
    WriteOptions samplePerByte;
    samplePerByte.samplePerByte = true;
    // Same palette and pixels as the case before, but with unpacked indices. The bit depth read
    // back must still be 2, which shows that the packing took place.
    cases.push_back({"2-bit palette from a byte per index", palette, {0, 1, 2, 3},
                     {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF090807}, samplePerByte});
    Format translucent = Described(3, 1, ColourType::Palette, 8);
    translucent.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    translucent.paletteAlpha = {100, 0};  // the third entry stays opaque
    // Alpha 100 is 0x64. The second entry is fully transparent and still keeps its colour 040506.
    cases.push_back({"palette with tRNS", translucent, {0, 1, 2}, {0x64010203, 0x00040506, 0xFF070809}, {}});
    // The rows are passed in plain top-to-bottom order; splitting them into Adam7 passes is left
    // to the writer.
    RoundTripCase interlaced{"interlaced", Described(3, 3, ColourType::Rgb, 8, true), {}, {}, {}};
    for (uint8_t y = 0; y < 3; ++y) {
        for (uint8_t x = 0; x < 3; ++x) {
            // The casts are needed because 10 * x is an int, which may not narrow inside braces.
            // Pixel (2, 1) is stored as 20, 10, 7 and expected as 0xFF140A07.
            interlaced.rows.insert(interlaced.rows.end(), {uint8_t(10 * x), uint8_t(10 * y), 7});
            interlaced.pixels.push_back(0xFF000007u | uint32_t(10 * x) << 16 | uint32_t(10 * y) << 8);
        }
    }
    cases.push_back(interlaced);
    return cases;
}

TEST(PngCodec, EveryFormatRoundTrips) {
    for (const RoundTripCase& c : RoundTripCases()) {
        SCOPED_TRACE(c.name);
        const auto file = Write(c.format, c.rows, c.options);
        ASSERT_TRUE(file);
        // ReadFormat must give the format as stored, while Read below expands the same bytes to
        // 32-bit words. The ASSERTs stop the test before an error result is dereferenced.
        const auto format = ReadFormat(*file);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->width, c.format.width);
        EXPECT_EQ(format->height, c.format.height);
        EXPECT_EQ(format->colourType, c.format.colourType);
        EXPECT_EQ(format->bitDepth, c.format.bitDepth);
        EXPECT_EQ(format->interlaced, c.format.interlaced);
        EXPECT_EQ(format->palette, c.format.palette);
        EXPECT_EQ(format->paletteAlpha, c.format.paletteAlpha);
        const auto image = Read(*file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.format.width);
        EXPECT_EQ(image->height, c.format.height);
        EXPECT_EQ(image->pixels, c.pixels);
    }
}

TEST(PngCodec, PlainWriteKeepsOrDropsTheAlpha) {
    // The first pixel is translucent: without its alpha it must read back as 0xFF102030, with the
    // colour neither scaled nor blended.
    const std::vector<uint32_t> pixels{0x80102030, 0xFF405060};
    const auto rgba = WriteArgb(pixels, 2, 1, true);
    const auto rgb = WriteArgb(pixels, 2, 1, false);
    ASSERT_TRUE(rgba && rgb);
    EXPECT_EQ(ReadFormat(*rgba)->colourType, ColourType::Rgba);
    EXPECT_EQ(Read(*rgba)->pixels, pixels);
    EXPECT_EQ(ReadFormat(*rgb)->colourType, ColourType::Rgb);
    EXPECT_EQ(Read(*rgb)->pixels, (std::vector<uint32_t>{0xFF102030, 0xFF405060}));
}

TEST(PngCodec, RefusesRowsThatDoNotMatchTheFormat) {
    struct Case {
        const char* name;
        Format format;
        std::size_t rowBytes;
    };
    // The lengths fit what the format would need, so the named fault decides. 4-bit RGB at width 2
    // is 24 bits, or 3 bytes. The last case needs 6 bytes a row and gets 5, or 10 bytes instead of
    // 12.
    const Case cases[] = {
        {"no width", Described(0, 1, ColourType::Rgb, 8), 0},
        {"no height", Described(1, 0, ColourType::Rgb, 8), 3},
        {"16-bit palette", Described(1, 1, ColourType::Palette, 16), 2},
        {"4-bit RGB", Described(2, 1, ColourType::Rgb, 4), 3},
        {"a row short", Described(2, 2, ColourType::Rgb, 8), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> rows(c.rowBytes * c.format.height);
        const auto file = Write(c.format, rows);
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error(), WriteError::BadFormat);
    }
}

using Testing::WithHeaderSize;

// At namespace scope because the message hook is a plain function pointer, so the lambda given to
// it cannot capture a local counter.
int errorsReported = 0;

TEST(PngCodec, BadFilesGiveAnErrorAndNoPixels) {
    const std::vector<uint8_t> good = *WriteArgb(std::vector<uint32_t>(64, 0xFF4D4D4D), 8, 8, false);
    std::vector<uint8_t> badCrc = good;
    // Byte 29 is the first of the header's CRC: signature 8, length 4, type 4 and header data 13.
    badCrc[29] ^= 1;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t maxPixels;
        ReadError error;
    };
    // 33 bytes end right after the header's CRC. Cutting 20 takes the 12-byte end chunk and 8
    // bytes of the chunk before it. The size cases carry a recomputed CRC, so the size decides and
    // not the checksum. 5000 x 5000 is 25,000,000 pixels against a limit of 16,777,216.
    const Case cases[] = {
        {"empty", {}, kMaxPixels, ReadError::Corrupt},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, kMaxPixels, ReadError::Corrupt},
        {"header only", {good.begin(), good.begin() + 33}, kMaxPixels, ReadError::Corrupt},
        {"cut inside the image data", {good.begin(), good.end() - 20}, kMaxPixels, ReadError::Corrupt},
        {"header CRC wrong", badCrc, kMaxPixels, ReadError::Corrupt},
        {"zero width", WithHeaderSize(good, 0, 8), kMaxPixels, ReadError::Corrupt},
        // 5000 x 5000 passes every check of libpng's but not the pixel limit, which comes before the pixels:
        // the data for them is not there to read.
        {"over the pixel limit", WithHeaderSize(good, 5000, 5000), kMaxPixels, ReadError::TooLarge},
        {"one pixel over a limit given", good, 63, ReadError::TooLarge},
    };
    const Messages messages{nullptr, [](const char*) { ++errorsReported; }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errorsReported = 0;
        const auto image = Read(c.bytes, c.maxPixels, messages);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error(), c.error);
        // libpng's refusals reach the error hook; the limit is ours.
        EXPECT_EQ(errorsReported > 0, c.error == ReadError::Corrupt);
    }
    // The limit is inclusive: 8 x 8 is 64 pixels, accepted at 64 and refused at 63 above.
    EXPECT_TRUE(Read(good, 64));
    // 20 bytes end inside the header, just after the width.
    EXPECT_FALSE(ReadFormat({good.begin(), good.begin() + 20}));
}

}  // namespace
}  // namespace Platform::Png
