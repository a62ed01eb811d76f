/*
 * Tests decoding, construction, cutting and scaling of images on small pictures whose pixels can
 * be worked out by hand. The PNG and GIF fixtures are encoded in memory by helpers, then decoded
 * and compared pixel by pixel in row order. The same fixtures, cut short, enlarged in their
 * headers or randomly altered, serve as bad input. The later tests build their images from raw
 * pixels, so they do not depend on the codecs.
 */
#include "platform/raster2d/image.h"

#include <gif_lib.h>

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/png/png_codec.h"

namespace Raster2D {
namespace {

// ---------------------------------------------------------------------------------------------------------
// Fixtures encoded by the tests.

struct PngSpec {
    int width;
    int height;
    Platform::Png::ColourType colorType;
    int bitDepth;
    bool interlaced;
    std::vector<uint8_t> rows;  // packed rows as the file stores them, no filter byte
    std::vector<Platform::Png::PaletteEntry> palette;
    std::vector<uint8_t> paletteAlpha;  // tRNS for a palette
};

std::vector<uint8_t> EncodePng(const PngSpec& spec) {
    Platform::Png::Format format;
    format.width = static_cast<uint32_t>(spec.width);
    format.height = static_cast<uint32_t>(spec.height);
    format.colourType = spec.colorType;
    format.bitDepth = spec.bitDepth;
    format.interlaced = spec.interlaced;
    format.palette = spec.palette;
    format.paletteAlpha = spec.paletteAlpha;
    // A failed write gives an empty vector, which Decode refuses, so a broken fixture shows up as
    // a failed assertion in the tests that expect an image.
    return Platform::Png::Write(format, spec.rows).value_or(std::vector<uint8_t>{});
}

// A 3 × 2 palette image: red, half-transparent green, transparent; blue, white, red.
PngSpec PalettePng() {
    // Only three alpha values are given for five palette entries; in PNG the entries beyond the
    // list are opaque, so blue and white need none.
    return {3,
            2,
            Platform::Png::ColourType::Palette,
            8,
            false,
            {0, 1, 2, 3, 4, 0},
            {{255, 0, 0}, {0, 255, 0}, {9, 9, 9}, {0, 0, 255}, {255, 255, 255}},
            {255, 128, 0}};
}

// 2 × 2 gray + alpha: (gray, alpha) = (200, 255), (100, 128), (0, 0), (255, 64).
PngSpec GrayAlphaPng() {
    return {2, 2, Platform::Png::ColourType::GrayAlpha, 8, false, {200, 255, 100, 128, 0, 0, 255, 64}, {}, {}};
}

// 9 × 9 RGB, Adam7: every pass holds pixels; pixel (x, y) = (20x, 20y, 7).
PngSpec InterlacedPng() {
    PngSpec spec{9, 9, Platform::Png::ColourType::Rgb, 8, true, {}, {}, {}};
    for (int y = 0; y < 9; ++y) {
        // The largest value is 20 · 8 = 160, so each channel fits a byte and each position has its
        // own colour.
        for (int x = 0; x < 9; ++x)
            spec.rows.insert(spec.rows.end(), {uint8_t(20 * x), uint8_t(20 * y), 7});
    }
    return spec;
}

struct GifSink {
    std::vector<uint8_t> bytes;
};

int AppendGif(GifFileType* gif, const GifByteType* data, int length) {
    auto* sink = static_cast<GifSink*>(gif->UserData);
    sink->bytes.insert(sink->bytes.end(), data, data + length);
    // giflib compares the result with the length it asked to write; anything else counts as a
    // write error.
    return length;
}

// A 4 × 3 screen with one 3 × 2 frame at (1, 1); index 2 is transparent. Palette: red, green, blue, white.
std::vector<uint8_t> EncodeGif(bool interlaced = false) {
    GifSink sink;
    int error = 0;
    GifFileType* gif = EGifOpen(&sink, AppendGif, &error);
    const GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // Graphics control extensions belong to GIF89a. The version has to be set before the screen
    // descriptor, as that call writes the file's header.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 4, 3, 2, 0, map);
    GraphicsControlBlock control{};
    control.TransparentColor = 2;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    // The extension applies to the image that follows it, so it goes out before the image
    // descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    // The null colour map makes the frame use the screen's palette, which exercises the decoder's
    // fallback.
    EGifPutImageDesc(gif, 1, 1, 3, 2, interlaced, nullptr);
    GifPixelType row0[3] = {0, 1, 2}, row1[3] = {3, 2, 0};
    // With two rows the interlaced order, 0 then 1, equals the plain order, so the same two calls
    // serve both variants.
    EGifPutLine(gif, row0, 3);
    EGifPutLine(gif, row1, 3);
    // Closing writes the trailer, so the sink holds a complete file only from here on.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return sink.bytes;
}

// Reads through PixelAt rather than from the buffer, so the result is in row order whatever the
// image's offset and stride.
std::vector<PMColor> PixelsOf(const Image& image) {
    std::vector<PMColor> out;
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x)
            out.push_back(image.PixelAt(x, y));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------

struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t width;
    int32_t height;
    std::vector<PMColor> pixels;  // premultiplied; empty: check only a few below
};

TEST(ImageDecode, DecodesEveryFixtureToPremultipliedPixels) {
    // Palette entry 2 has the colour (9, 9, 9) with alpha 0 and is therefore expected as plain 0:
    // premultiplying drops the colour. Opaque grays stay as they are, 200 being 0xC8.
    const DecodeCase cases[] = {
        {"png palette with alpha",
         EncodePng(PalettePng()),
         3,
         2,
         {0xFFFF0000, Premultiply(0x8000FF00), 0x00000000, 0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000}},
        {"png gray and alpha",
         EncodePng(GrayAlphaPng()),
         2,
         2,
         {0xFFC8C8C8, Premultiply(0x80646464), 0x00000000, Premultiply(0x40FFFFFF)}},
        // The frame at (1, 1) on a transparent screen; index 2 stays transparent.
        {"gif transparent index",
         EncodeGif(),
         4,
         3,
         {0, 0, 0, 0, 0, 0xFFFF0000, 0xFF00FF00, 0, 0, 0xFFFFFFFF, 0, 0xFFFF0000}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Image> image = Image::Decode(c.bytes);
        // Stops the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->Width(), c.width);
        EXPECT_EQ(image->Height(), c.height);
        EXPECT_EQ(PixelsOf(*image), c.pixels);
    }

    const std::optional<Image> interlaced = Image::Decode(EncodePng(InterlacedPng()));
    ASSERT_TRUE(interlaced.has_value());
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(interlaced->PixelAt(x, y), ColorSetARGB(255, 20 * x, 20 * y, 7));
    }
    // GIF rows of an interlaced frame arrive out of order (0, then 1 in the last pass).
    const std::optional<Image> gifInterlaced = Image::Decode(EncodeGif(true));
    ASSERT_TRUE(gifInterlaced.has_value());
    EXPECT_EQ(PixelsOf(*gifInterlaced), PixelsOf(*Image::Decode(EncodeGif())));
}

TEST(ImageDecode, RefusesWhatIsNoImageOrTooLarge) {
    std::vector<uint8_t> png = EncodePng(PalettePng());
    std::vector<uint8_t> gif = EncodeGif();

    // Valid files one pixel past 2^24 (4097 × 4097, a screen of 5000 × 5000): refused on their headers.
    const std::vector<uint8_t> tooLarge = EncodePng(
        {4097, 4097, Platform::Png::ColourType::Gray, 8, false, std::vector<uint8_t>(size_t{4097} * 4097, 0), {}, {}});
    // Decode refuses empty input as well, so without this check a failed encoding would let the
    // size case pass for the wrong reason.
    ASSERT_FALSE(tooLarge.empty());
    std::vector<uint8_t> hugeGif = gif;
    // Bytes 6 to 9 of a GIF are the screen's width and height, low byte first: 0x1388 is 5000. The
    // 25,000,000 pixels exceed the limit of 16,777,216, though the frame itself stays 3 × 2.
    hugeGif[6] = 0x88, hugeGif[7] = 0x13, hugeGif[8] = 0x88, hugeGif[9] = 0x13;  // screen 5000 × 5000

    // A PNG ends in a 12-byte IEND chunk, so cutting 20 bytes reaches 8 bytes into the chunk
    // before it. The first 13 bytes of a GIF are its signature and screen descriptor, without the
    // palette.
    const std::vector<uint8_t> cases[] = {
        {},
        {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
        std::vector<uint8_t>(png.begin(), png.begin() + 8),               // signature only
        std::vector<uint8_t>(png.begin(), png.end() - 20),                // image data cut
        std::vector<uint8_t>(gif.begin(), gif.begin() + 13),              // screen only
        std::vector<uint8_t>(gif.begin(), gif.begin() + gif.size() - 6),  // frame cut
        tooLarge,
        hugeGif,
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Image::Decode(cases[i]).has_value());
    }
}

// Mutated fixtures: random bytes changed, runs zeroed, the data cut; only the absence of crashes and of
// sanitizer reports counts.
TEST(ImageDecode, SurvivesMutatedFiles) {
    const std::vector<uint8_t> seeds[] = {EncodePng(PalettePng()), EncodePng(GrayAlphaPng()),
                                          EncodePng(InterlacedPng()), EncodeGif(), EncodeGif(true)};
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may differ between libraries.
    std::mt19937 random(20261215);
    int decoded = 0;
    for (const auto& seed : seeds) {
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> bytes = seed;
            // Built from the current size so that each index it gives is inside the data.
            std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                switch (random() % 3) {
                    case 0:
                        bytes[at(random)] = static_cast<uint8_t>(random());
                        break;
                    case 1: {
                        const size_t from = at(random);
                        // The run of up to four bytes ends with the data: from index 8 of 10 bytes
                        // it covers two.
                        std::fill(bytes.begin() + from, bytes.begin() + std::min(bytes.size(), from + 4),
                                  0xFF);
                        break;
                    }
                    default:
                        // At least one byte stays, as the range below would otherwise wrap to a
                        // huge upper bound. The range is rebuilt because later edits of the same
                        // round must index the shortened data.
                        bytes.resize(std::max<size_t>(1, at(random)));
                        at = std::uniform_int_distribution<size_t>(0, bytes.size() - 1);
                        break;
                }
            }
            decoded += Image::Decode(bytes).has_value();
        }
    }
    // The count goes into the test report and is not asserted, since an altered file may or may
    // not still decode.
    RecordProperty("decoded", decoded);
}

// ---------------------------------------------------------------------------------------------------------

TEST(Image, FromRgbaPremultipliesAndChecksItsSize) {
    const uint8_t rgba[] = {255, 128, 0, 128, 10, 20, 30, 255};
    const std::optional<Image> image = Image::FromRGBA(2, 1, rgba);
    ASSERT_TRUE(image.has_value());
    // With alpha 128, red 255 becomes 128 (0x80) and green 128 becomes 128 · 128 / 255 ≈ 64
    // (0x40). The opaque second pixel keeps its values.
    EXPECT_EQ(image->PixelAt(0, 0), 0x80804000u);
    EXPECT_EQ(image->PixelAt(1, 0), 0xFF0A141Eu);
    EXPECT_FALSE(Image::FromRGBA(3, 1, rgba).has_value());
    // Zero pixels agree with zero bytes, so it is the check for positive sides that refuses this.
    EXPECT_FALSE(Image::FromRGBA(0, 0, {}).has_value());
    EXPECT_FALSE(Image::FromRGBA(1 << 13, 1 << 12, rgba).has_value());  // 2^25 pixels, and too few bytes
}

TEST(Image, SubsetSharesPixelsAndIsCutToTheImage) {
    std::vector<PMColor> pixels(20);
    // Each pixel carries its own index, 5y + x, so a value read back tells which source position
    // it came from.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<PMColor>(i);
    const Image image = *Image::FromPixels(5, 4, pixels);
    // The bottom edge of 9 is cut to 4, leaving 3 × 2 pixels. Its pixel (0, 0) is index 2 · 5 + 1
    // = 11 and (2, 1) is 3 · 5 + 3 = 18.
    const std::optional<Image> part = image.Subset({1, 2, 4, 9});
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->Width(), 3);
    EXPECT_EQ(part->Height(), 2);
    EXPECT_EQ(part->PixelAt(0, 0), 0xFF000000u | 11);
    EXPECT_EQ(part->PixelAt(2, 1), 0xFF000000u | 18);
    // The area is relative to the part, not to the first image: (1, 1) here is (2, 3) there, index
    // 17.
    const std::optional<Image> nested = part->Subset({1, 1, 3, 2});
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->PixelAt(0, 0), 0xFF000000u | 17);
    // A left edge equal to the width leaves no columns.
    EXPECT_FALSE(image.Subset({5, 0, 9, 4}).has_value());
}

TEST(Image, ScalesAtMediumQuality) {
    // Columns 0, 80, 160, 240 of gray: halving averages neighbours, exact.
    std::vector<PMColor> ramp;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            ramp.push_back(ColorSetARGB(255, 80 * x, 80 * x, 80 * x));
    }
    const Image image = *Image::FromPixels(4, 4, ramp);
    // One halving reaches 2 × 2 exactly, so the bilinear step then samples at pixel centres and
    // changes nothing: (0 + 80) / 2 = 40 and (160 + 240) / 2 = 200.
    const std::optional<Image> half = image.Scaled(2, 2);
    ASSERT_TRUE(half.has_value());
    EXPECT_EQ(half->PixelAt(0, 0), ColorSetARGB(255, 40, 40, 40));
    EXPECT_EQ(half->PixelAt(1, 1), ColorSetARGB(255, 200, 200, 200));

    // Upscaling is bilinear between pixel centres; the outer half pixels keep the edge colours.
    const std::optional<Image> wide = image.Scaled(8, 4);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->PixelAt(0, 0), ColorSetARGB(255, 0, 0, 0));
    EXPECT_EQ(wide->PixelAt(2, 0), ColorSetARGB(255, 60, 60, 60));  // x 1.25 → 0.75 of the way from 0 to 80
    // Column 7 samples at 7.5 · 0.5 = 3.75, beyond the last centre at 3.5, so the edge colour is
    // kept.
    EXPECT_EQ(wide->PixelAt(7, 3), ColorSetARGB(255, 240, 240, 240));

    // 0.75 of a 4 × 4 image: 3 × 3, from the full-size level.
    const std::optional<Image> threeQuarters = image.Scaled(3, 3);
    ASSERT_TRUE(threeQuarters.has_value());
    EXPECT_EQ(threeQuarters->Width(), 3);
    // The middle samples at 1.5 · 4/3 = 2.0, halfway between the centres of columns 1 and 2: (80 +
    // 160) / 2 = 120.
    EXPECT_EQ(threeQuarters->PixelAt(1, 1), ColorSetARGB(255, 120, 120, 120));
    EXPECT_FALSE(image.Scaled(0, 3).has_value());
}

}  // namespace
}  // namespace Raster2D
