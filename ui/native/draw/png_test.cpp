// PNG decoding and encoding, the embedded image cache and UI::Image. Every PNG here is made by the test with
// the platform's codec, so each file's bytes are known.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "platform/png/png_codec.h"
#include "platform/png/png_test_support.h"
#include "ui/native/draw/debug_trace.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/embedded_image_cache.h"
#include "ui/native/draw/image.h"
#include "ui/native/draw/planar_bitmap.h"
#include "ui/native/draw/png_codec.h"

namespace UI {
namespace {

// ---- fixtures

uint32_t GrayPixel(uint32_t level) {
    // The multiplication copies the level into the three colour bytes, so 64 gives 0xFF404040.
    // This holds up to 255; a larger level would carry into the next channel.
    return 0xFF000000u | level * 0x010101u;
}

// Cases below fill this by position, so the order of the fields matters: a field added in the
// middle would shift the initialisers after it.
struct PngSpec {
    uint32_t width = 1, height = 1;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    int interlace = PNG_INTERLACE_NONE;
    // One inner vector per row. 16-bit samples are written low byte first here and swapped in
    // MakePng.
    std::vector<std::vector<uint8_t>> rows;  // packed as the file stores them
    std::vector<png_color> palette;
    // May be shorter than the palette: entries past its end are opaque.
    std::vector<uint8_t> trns;
};

// Joins the rows into one buffer and has the platform codec write the file. If that fails, the
// test is marked as failed and the caller gets an empty vector, so it carries on with a file that
// cannot decode.
std::vector<uint8_t> MakePng(const PngSpec& spec) {
    Platform::Png::Format format;
    format.width = spec.width;
    format.height = spec.height;
    format.colourType = static_cast<Platform::Png::ColourType>(spec.colourType);
    format.bitDepth = spec.bitDepth;
    format.interlaced = spec.interlace != PNG_INTERLACE_NONE;
    for (const png_color& c : spec.palette)
        format.palette.push_back({c.red, c.green, c.blue});
    format.paletteAlpha = spec.trns;
    std::vector<uint8_t> rows;
    for (const auto& row : spec.rows)
        rows.insert(rows.end(), row.begin(), row.end());
    // The rows above hold 16-bit samples little-endian; the file stores them big-endian.
    if (spec.bitDepth == 16) {
        // Swapping in pairs turns 0x34, 0x12 into 0x12, 0x34. The bound on i + 1 leaves an odd
        // last byte alone instead of reading past the end.
        for (std::size_t i = 0; i + 1 < rows.size(); i += 2)
            std::swap(rows[i], rows[i + 1]);
    }
    auto file = Platform::Png::Write(format, rows);
    if (!file) {
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // one.
        ADD_FAILURE() << "fixture PNG";
        return {};
    }
    return std::move(*file);
}

// Returns a copy, so that a whole image can be compared with an expected vector in one check.
std::vector<uint32_t> PixelsOf(const DIBits& image) {
    return {image.pixels.get(), image.pixels.get() + image.PixelCount()};
}

std::shared_ptr<DIBits> Decode(const std::vector<uint8_t>& bytes, float adjustment = 0.0f) {
    return DecodePNG(uint32_t(bytes.size()), bytes.data(), adjustment);
}

// ---- decoding

TEST(DecodePNG, FormatsBecomeStraightBgraWords) {
    // Expected words are 0xAARRGGBB, which is B, G, R, A in little-endian memory. Colours are not
    // multiplied by alpha: gray 20 with alpha 128 stays 0x14 in 0x80141414.
    struct Case {
        const char* name;
        PngSpec spec;
        std::vector<uint32_t> expected;
        // Follows the decoded alpha values, not the file's colour type: an RGBA file whose alpha
        // is 255 throughout is expected to give false.
        bool transparent;
    };
    std::vector<Case> cases;
    // Indices 0, 1, 2, 3 packed two bits each into one byte.
    cases.push_back({"2-bit palette",
                     {4,
                      1,
                      PNG_COLOR_TYPE_PALETTE,
                      2,
                      PNG_INTERLACE_NONE,
                      {{0b00011011}},
                      {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}},
                      {}},
                     {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF090807},
                     false});
    // Two palette entries but a single alpha: index 0 gets 100, which is 0x64, and index 1 has no
    // alpha of its own and comes out as 0xFF.
    cases.push_back(
        {"palette with tRNS becomes RGBA",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, {{0, 1}}, {{1, 2, 3}, {4, 5, 6}}, {100}},
         {0x64010203, 0xFF040506},
         true});
    // The gray level is repeated in the three colour channels, and the second byte of each pair
    // becomes the alpha.
    cases.push_back({"gray + alpha",
                     {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, {{10, 255, 20, 128}}, {}, {}},
                     {0xFF0A0A0A, 0x80141414},
                     true});
    // Together with the next case this pins the boundary: one step below 255 is enough to set the
    // flag.
    cases.push_back({"RGBA alpha 254 is transparent",
                     {1, 1, PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE, {{1, 2, 3, 254}}, {}, {}},
                     {0xFE010203},
                     true});
    cases.push_back({"RGBA alpha 255 is not",
                     {1, 1, PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE, {{1, 2, 3, 255}}, {}, {}},
                     {0xFF010203},
                     false});
    // 16-bit samples keep their high byte instead of leaving the buffer as allocated.
    cases.push_back({"16-bit RGBA",
                     {1,
                      1,
                      PNG_COLOR_TYPE_RGBA,
                      16,
                      PNG_INTERLACE_NONE,
                      {{0x34, 0x12, 0xCD, 0xAB, 0x00, 0xFF, 0xFF, 0xFF}},
                      {},
                      {}},
                     {0xFF12ABFF},
                     false});
    // The top three bits, 1, 0, 1, are the pixels and the other five are padding. A set bit must
    // widen to 255, not stay at 1.
    cases.push_back({"1-bit gray",
                     {3, 1, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, {{0b10100000}}, {}, {}},
                     {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF},
                     false});
    // Red encodes the column and green the row, so a pixel that an Adam7 pass puts in the wrong
    // place changes the result.
    PngSpec interlaced{3, 3, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, {}, {}, {}};
    std::vector<uint32_t> interlacedPixels;
    for (uint8_t y = 0; y < 3; ++y) {
        interlaced.rows.push_back({});
        for (uint8_t x = 0; x < 3; ++x) {
            interlaced.rows.back().insert(interlaced.rows.back().end(),
                                          {uint8_t(10 * x), uint8_t(10 * y), 7});
            // Shifts bind tighter than the bitwise or. Column 2 of row 1 gives 0xFF140A07.
            interlacedPixels.push_back(0xFF000007u | uint32_t(10 * x) << 16 | uint32_t(10 * y) << 8);
        }
    }
    cases.push_back({"interlaced", interlaced, interlacedPixels, false});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Decode(MakePng(c.spec));
        // Must be fatal, because the checks after it read through the pointer.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size, (Size{int32_t(c.spec.width), int32_t(c.spec.height)}));
        EXPECT_EQ(image->scale, 1.0f);
        EXPECT_EQ(PixelsOf(*image), c.expected);
        EXPECT_EQ(image->transparent, c.transparent);
    }
}

// Collects the debug trace for as long as it lives. The sink holds a pointer to this object, so
// the destructor has to replace the sink before the lines go away.
struct TraceRecorder {
    std::vector<String> lines;
    TraceRecorder() {
        SetDebugTraceSink([this](const String& text) { lines.push_back(text); });
    }
    ~TraceRecorder() { SetDebugTraceSink({}); }
};

using Platform::Png::Testing::WithHeaderSize;

// Each case damages the same good file in a different way and expects a null image plus a trace
// line that gives the size of the input.
TEST(DecodePNG, BadDataGivesNothingAndATrace) {
    PngSpec spec{8,
                 8,
                 PNG_COLOR_TYPE_RGB,
                 8,
                 PNG_INTERLACE_NONE,
                 std::vector<std::vector<uint8_t>>(8, std::vector<uint8_t>(24, 77)),
                 {},
                 {}};
    const std::vector<uint8_t> good = MakePng(spec);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The first 33 bytes are the 8-byte signature and the 25-byte IHDR chunk. Dropping the last 20
    // bytes removes the 12-byte IEND chunk and 8 bytes before it, so the image data chunk loses
    // its checksum and some of its data.
    const Case cases[] = {
        {"empty", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
        {"cut inside the image data", {good.begin(), good.end() - 20}},
        {"header only", {good.begin(), good.begin() + 33}},
        // 5000 x 5000 pixels passes every 32-bit check of libpng but not the size limit.
        {"over the pixel limit", WithHeaderSize(good, 5000, 5000)},
        {"zero width", WithHeaderSize(good, 0, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder per case, so that a line left by an earlier case cannot satisfy the
        // checks.
        TraceRecorder trace;
        EXPECT_FALSE(Decode(c.bytes));
        // Fatal, since back() on an empty vector is undefined.
        ASSERT_FALSE(trace.lines.empty());
        // Compares the last line only, which leaves room for other lines traced before it.
        EXPECT_EQ(trace.lines.back(), String("Can't decode PNG (%1 bytes)").Arg(unsigned(c.bytes.size())));
    }
    // Shows that the rejections above come from the damage and not from the file it started from.
    EXPECT_TRUE(Decode(good));
}

// The generator has a fixed seed and is used without a distribution, whose results may differ
// between standard libraries, so a failing round can be repeated.
TEST(DecodePNG, MutatedFilesNeverCrash) {
    // Five 4-bit pixels take 20 bits, hence three bytes per row with the last four bits as
    // padding. The indices run 0 to 4 and use the whole palette; two of the entries have an alpha.
    PngSpec spec{5,
                 4,
                 PNG_COLOR_TYPE_PALETTE,
                 4,
                 PNG_INTERLACE_ADAM7,
                 std::vector<std::vector<uint8_t>>(4, {0x01, 0x23, 0x40}),
                 {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}},
                 {0, 128}};
    // Three pixels of four 16-bit samples make the 24 bytes of a row.
    PngSpec rgba{3,
                 3,
                 PNG_COLOR_TYPE_RGBA,
                 16,
                 PNG_INTERLACE_NONE,
                 std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(24, 200)),
                 {},
                 {}};
    const std::vector<std::vector<uint8_t>> seeds{MakePng(spec), MakePng(rgba)};
    std::mt19937 random(1234);
    for (int round = 0; round < 400; ++round) {
        // Even rounds start from the palette file and odd ones from the 16-bit file. The copy
        // keeps the edits of one round out of the next.
        std::vector<uint8_t> bytes = seeds[round % 2];
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % bytes.size();
            // The three edits are overwriting a byte, cutting the file off at that place, and
            // inserting a byte, which shifts what follows it.
            switch (random() % 3) {
                case 0:
                    bytes[at] = uint8_t(random());
                    break;
                case 1:
                    bytes.erase(bytes.begin() + std::ptrdiff_t(at), bytes.end());
                    break;
                default:
                    bytes.insert(bytes.begin() + std::ptrdiff_t(at), uint8_t(random()));
                    break;
            }
            // A cut at position 0 leaves nothing, and the next edit would then take a remainder by
            // zero.
            if (bytes.empty()) break;
        }
        // Whatever comes back must be whole: every pixel of its size readable (the sanitizer checks the
        // reads).
        if (const auto image = Decode(bytes)) {
            // Both factors are widened first, so the expected count is not computed in 32 bits. A
            // null image is also a valid outcome and skips this block.
            ASSERT_EQ(image->PixelCount(), std::size_t(image->size.width) * std::size_t(image->size.height));
            uint32_t all = 0;
            for (const uint32_t p : PixelsOf(*image))
                all |= p;
            (void)all;
        }
    }
}

// An adjustment above zero lightens and one below darkens: 100 lifts 64 to 111, and -100 lowers it
// to 37. Levels 0 and 255 stay put, and an adjustment of 0 changes nothing.
TEST(ToneCurve, LightensAndDarkensButKeepsTheEnds) {
    struct Case {
        float adjustment;
        uint32_t in, out;
    };
    const Case cases[] = {{100, 64, 111}, {100, 128, 169}, {-100, 64, 37},   {-100, 128, 97}, {50, 64, 84},
                          {100, 0, 0},    {100, 255, 255}, {-100, 255, 255}, {0, 64, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.adjustment);
        // Alpha 0x40 differs from the tested levels, so a curve applied to alpha by mistake would
        // show up in the comparison.
        auto image = DIBits::Create({1, 1}, {0x40000000u | c.in << 16 | c.in << 8 | c.in, true});
        ApplyToneCurve(*image, c.adjustment);
        // The input level is added to the message because several cases share an adjustment, which
        // is all the scoped trace prints.
        EXPECT_EQ(image->pixels[0], 0x40000000u | c.out << 16 | c.out << 8 | c.out) << c.in;
    }
}

// ---- encoding

struct ScratchFolder {
    // Owned by this object: the constructor makes a folder with a unique name, and the destructor
    // deletes it with its contents.
    std::filesystem::path path;
    ScratchFolder() {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/vn-png-test-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    // Only builds the path and creates nothing, so it can also name a file in a folder that does
    // not exist.
    String File(const char* name) const { return String((path / name).string().c_str()); }
};

// A file that cannot be opened reads as an empty vector. Binary mode keeps the bytes as they are
// on disk.
std::vector<uint8_t> ReadFile(const String& path) {
    std::ifstream in(path.CStr(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The -1 defaults remain when the format cannot be read, and no expected colour type or bit depth
// equals them.
struct FileHeader {
    int colourType = -1, bitDepth = -1, paletteSize = 0, trnsCount = 0;
    png_byte firstEntry[3] = {};
};

// Reads the stored form of the file, not its pixels, so that tests can check which form the
// encoder picked.
FileHeader HeaderOf(const std::vector<uint8_t>& bytes) {
    FileHeader header;
    const auto format = Platform::Png::ReadFormat(bytes);
    if (!format) return header;
    header.colourType = int(format->colourType);
    header.bitDepth = format->bitDepth;
    header.paletteSize = int(format->palette.size());
    if (!format->palette.empty()) {
        header.firstEntry[0] = format->palette[0].red, header.firstEntry[1] = format->palette[0].green,
        header.firstEntry[2] = format->palette[0].blue;
    }
    header.trnsCount = int(format->paletteAlpha.size());
    return header;
}

// A bitmap of n distinct opaque colours (then repeats), optionally with alpha values.
Bmp::Bitmap Colours(uint32_t width, uint32_t height, uint32_t distinct) {
    Bmp::Bitmap bitmap(width, height);
    for (uint32_t i = 0; i < width * height; ++i) {
        const uint32_t c = i % distinct;
        // The colour number is split into red (low byte) and green (the rest), so number 256 is
        // red 0, green 1 and still differs from number 0. Blue is fixed.
        bitmap.red[i] = float(c & 0xFF), bitmap.green[i] = float(c >> 8), bitmap.blue[i] = 50;
    }
    return bitmap;
}

TEST(EncodePNG, ChoosesTheSmallestFaithfulForm) {
    struct Case {
        const char* name;
        uint32_t width, distinct;
        int alphaCase;  // 0 none, 1 some pixels alpha 0, 2 one pixel alpha 128, 3 a plane of 255
        bool tryPalette;
        int colourType, bitDepth, paletteSize, trnsCount;
    };
    // The palette form needs at most 256 entries, and transparent pixels take one for their key
    // colour: 255 colours and a hole fit exactly, while 256 and a hole would need 257 and fall
    // back to RGBA. Alpha 128 also leads to RGBA, and an alpha plane of nothing but 255 counts as
    // no alpha. The bit depth is the smallest that holds the entries, so four colours take 2 bits.
    const Case cases[] = {
        {"one colour", 4, 1, 0, true, PNG_COLOR_TYPE_PALETTE, 1, 1, 0},
        {"four colours", 8, 4, 0, true, PNG_COLOR_TYPE_PALETTE, 2, 4, 0},
        {"256 colours", 256, 256, 0, true, PNG_COLOR_TYPE_PALETTE, 8, 256, 0},
        {"257 colours", 257, 257, 0, true, PNG_COLOR_TYPE_RGB, 8, 0, 0},
        {"255 colours and holes", 256, 255, 1, true, PNG_COLOR_TYPE_PALETTE, 8, 256, 1},
        {"256 colours and holes", 257, 256, 1, true, PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, 0},
        {"half alpha", 4, 2, 2, true, PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, 0},
        {"opaque alpha plane", 4, 2, 3, true, PNG_COLOR_TYPE_PALETTE, 1, 2, 0},
        {"no palette asked", 4, 1, 0, false, PNG_COLOR_TYPE_RGB, 8, 0, 0},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bmp::Bitmap bitmap = Colours(c.width, 1, c.distinct);
        if (c.alphaCase != 0) {
            bitmap.AddAlpha(255.0f);
            // Because colour 0 is still seen in the opaque first pixel, making the last one a hole
            // does not lower the number of colours, and the key needs an entry of its own.
            if (c.alphaCase == 1) bitmap.alpha[c.width - 1] = 0.0f;  // the last pixel repeats colour 0
            if (c.alphaCase == 2) bitmap.alpha[0] = 128.0f;
        }
        PngEncodeOptions options;
        options.TryPalette = c.tryPalette;
        // The palette stays unsorted, as the first entry is examined below.
        options.SortPalette = false;
        const String file = folder.File("out.png");
        ASSERT_EQ(EncodePNG(file, bitmap, false, options), PngEncodeResult::Written);
        const FileHeader header = HeaderOf(ReadFile(file));
        EXPECT_EQ(header.colourType, c.colourType);
        EXPECT_EQ(header.bitDepth, c.bitDepth);
        EXPECT_EQ(header.paletteSize, c.paletteSize);
        // A count of 1 is enough for the holes: the key colour comes first, and the entries after
        // it are opaque by having no alpha stored.
        EXPECT_EQ(header.trnsCount, c.trnsCount);
        if (c.alphaCase == 1 && c.colourType == PNG_COLOR_TYPE_PALETTE) {
            // The key colour is (k, 0, 0) with the smallest k the image does not use: reds 0..254 have green
            // 0 and blue 50 here, so k = 0.
            EXPECT_EQ(header.firstEntry[0], 0);
            // Blue tells the key apart from the image's own colour 0, which is (0, 0, 50).
            EXPECT_EQ(header.firstEntry[2], 0);
        }
    }
}

TEST(EncodePNG, PlaneValuesAreRoundedAndClamped) {
    Bmp::Bitmap bitmap(4, 1);
    // The two halves tell the rounding modes apart: to nearest even gives 128 for both, while
    // rounding halves up would turn 128.5 into 129 and truncation would turn 127.5 into 127. The
    // outer values must stop at 0 and 255 instead of wrapping.
    const float values[] = {-3.2f, 127.5f, 128.5f, 300.0f};
    for (int i = 0; i < 4; ++i)
        bitmap.red[i] = bitmap.green[i] = bitmap.blue[i] = values[i];
    ScratchFolder folder;
    PngEncodeOptions options;
    options.TryPalette = false;
    ASSERT_EQ(EncodePNG(folder.File("levels.png"), bitmap, false, options), PngEncodeResult::Written);
    const auto bytes = ReadFile(folder.File("levels.png"));
    const auto image = Decode(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(PixelsOf(*image),
              (std::vector<uint32_t>{GrayPixel(0), GrayPixel(128), GrayPixel(128), GrayPixel(255)}));
}

// Runs the four combinations of palette and optimise over new random pixels. Whatever form the
// encoder takes, opaque pixels have to come back exactly.
TEST(EncodePNG, DecodingWhatWasWrittenGivesThePixelsBack) {
    std::mt19937 random(77);
    ScratchFolder folder;
    for (const bool tryPalette : {false, true}) {
        for (const bool optimise : {false, true}) {
            SCOPED_TRACE(testing::Message() << "palette " << tryPalette << " optimise " << optimise);
            Bmp::Bitmap bitmap(9, 7);
            bitmap.AddAlpha(255.0f);
            std::vector<uint32_t> expected;
            for (std::size_t i = 0; i < 63; ++i) {
                // Few colours, so that the palette form is taken when asked; alpha 0 or 255 only.
                const uint32_t v = random() % 5;
                const bool hole = random() % 7 == 0;
                // With v from 0 to 4, red reaches 240 and green goes down to 55, so nothing is
                // clamped and the expected word can be computed in integers.
                bitmap.red[i] = float(v * 60), bitmap.green[i] = float(255 - v * 50),
                bitmap.blue[i] = float(v);
                bitmap.alpha[i] = hole ? 0.0f : 255.0f;
                // Holes are expected as 0 to match the decoded pixels once those are normalised
                // below. An opaque v of 2 gives 0xFF789B02.
                expected.push_back(hole ? 0u : 0xFF000000u | (v * 60) << 16 | (255 - v * 50) << 8 | v);
            }
            PngEncodeOptions options;
            options.TryPalette = tryPalette;
            const String file = folder.File("round.png");
            ASSERT_EQ(EncodePNG(file, bitmap, optimise, options), PngEncodeResult::Written);
            const auto image = Decode(ReadFile(file));
            ASSERT_TRUE(image);
            std::vector<uint32_t> got = PixelsOf(*image);
            // A transparent pixel's colour is not kept (the palette form gives it the key colour).
            for (std::size_t i = 0; i < got.size(); ++i) {
                // Only pixels with alpha 0 are normalised, so an opaque pixel with a wrong colour
                // still fails.
                if ((got[i] >> 24) == 0) got[i] = 0;
            }
            EXPECT_EQ(got, expected);
        }
    }
}

TEST(EncodePNG, OptimisedIsNoLargerThanPlain) {
    Bmp::Bitmap bitmap(32, 16);
    for (std::size_t i = 0; i < bitmap.red.size(); ++i) {
        // 32 reds times 16 greens make 512 colours, too many for a palette, so both files store
        // RGB and the comparison is about compression alone.
        bitmap.red[i] = float(i % 32 * 8), bitmap.green[i] = float(i / 32 * 16), bitmap.blue[i] = 0;
    }
    ScratchFolder folder;
    ASSERT_EQ(EncodePNG(folder.File("plain.png"), bitmap, false, {}), PngEncodeResult::Written);
    ASSERT_EQ(EncodePNG(folder.File("best.png"), bitmap, true, {}), PngEncodeResult::Written);
    // Equal sizes are allowed, since the search may find nothing better than the plain settings.
    EXPECT_LE(ReadFile(folder.File("best.png")).size(), ReadFile(folder.File("plain.png")).size());
}

TEST(EncodePNG, FailuresLeaveNoPartialFileAndKeepTheOldOne) {
    ScratchFolder folder;
    Bmp::Bitmap bitmap(2, 2);
    // The parent folder does not exist, so creating the file has to fail, with and without
    // optimising.
    EXPECT_EQ(EncodePNG(folder.File("missing/x.png"), bitmap, false, {}), PngEncodeResult::CannotCreateFile);
    EXPECT_EQ(EncodePNG(folder.File("missing/x.png"), bitmap, true, {}), PngEncodeResult::CannotCreateFile);

    // The stream in the next line lives in its own block, so that it is flushed and closed before
    // the encoder touches the file.
    const String existing = folder.File("keep.png");
    { std::ofstream(existing.CStr()) << "old"; }
    PngEncodeOptions bad;
    bad.MemoryLevel = 0;  // zlib takes 1 to 9
    EXPECT_EQ(EncodePNG(existing, bitmap, false, bad), PngEncodeResult::EncoderFailed);
    Bmp::Bitmap empty(0, 0);
    // An image without pixels fails even when optimising, where several settings are tried.
    EXPECT_EQ(EncodePNG(existing, empty, true, {}), PngEncodeResult::EncoderFailed);
    // Checked after both failures: neither may have truncated or replaced the earlier contents.
    EXPECT_EQ(ReadFile(existing), (std::vector<uint8_t>{'o', 'l', 'd'}));
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary left behind
    // The search tries other memory levels, so a bad level of the caller's still gives a file.
    EXPECT_EQ(EncodePNG(existing, bitmap, true, bad), PngEncodeResult::Written);
    EXPECT_TRUE(Decode(ReadFile(existing)));
}

TEST(PlanarBitmap, ZeroWidthHasEmptyPlanes) {
    Bmp::Bitmap bitmap(0, 3);
    EXPECT_TRUE(bitmap.red.empty());
    EXPECT_TRUE(bitmap.blueRows.empty());
    bitmap.SetSize(2, 3);
    // Row 2 of a bitmap two wide starts at element 2 x 2 = 4, so the row pointers have to be
    // rebuilt by SetSize.
    EXPECT_EQ(bitmap.greenRows[2], bitmap.green.data() + 4);
    EXPECT_FALSE(bitmap.HasAlpha());
}

// ---- embedded images

struct FakeArchive {
    // The resources handed out point into these vectors, so an entry must not be changed while a
    // cache may still read it. Adding other names is fine, because map nodes do not move.
    std::map<std::string, std::vector<uint8_t>> files;
    std::map<std::string, int> fetches;
    // The returned function captures this object, which therefore has to outlive the cache that
    // holds the function.
    EmbeddedImageCache::Fetch Fetch() {
        return [this](const String& name) -> Util::EmbeddedResources::Resource {
            // Counted before the lookup, so requests for unknown names are included.
            ++fetches[name.ToStdString()];
            const auto found = files.find(name.ToStdString());
            if (found == files.end()) return {};
            return {found->second.data(), uint32_t(found->second.size())};
        };
    }
};

std::vector<uint8_t> GrayPng(uint8_t level) {
    return MakePng({1, 1, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, {{level}}, {}, {}});
}

// An adjustment of nullopt accepts whatever is cached, while a different value fetches the file
// again and replaces the entry. That is why the last request without an adjustment returns the
// lighter image and not the plain one.
TEST(EmbeddedImageCache, DecodesOncePerAdjustment) {
    FakeArchive archive;
    archive.files["UI/png/a.png"] = GrayPng(64);
    EmbeddedImageCache cache(archive.Fetch());
    const auto plain = cache.Load("UI/png/a.png", 0.0f, false);
    EXPECT_EQ(cache.Load("UI/png/a.png", std::nullopt, false), plain);
    EXPECT_EQ(archive.fetches["UI/png/a.png"], 1);
    const auto lighter = cache.Load("UI/png/a.png", 100.0f, false);
    EXPECT_EQ(archive.fetches["UI/png/a.png"], 2);
    // The same result as in the ToneCurve cases: 64 adjusted by 100 becomes 111.
    EXPECT_EQ(lighter->pixels[0], GrayPixel(111));
    EXPECT_EQ(plain->pixels[0], GrayPixel(64));  // holders of the old image keep it
    EXPECT_EQ(cache.Load("UI/png/a.png", std::nullopt, false), lighter);

    TraceRecorder trace;
    EXPECT_FALSE(cache.Load("UI/png/none.png", std::nullopt, true));
    EXPECT_EQ(trace.lines.back(), String("Can't find embedded file UI/png/none.png"));
}

// Loads 1501 names, one more than the cache holds, so the oldest, s0, must be gone. Fetch counts
// show which names were still cached when asked for again.
TEST(EmbeddedImageCache, KeepsTheLast1500Requested) {
    FakeArchive archive;
    const auto bytes = GrayPng(1);
    for (int i = 0; i <= 1500; ++i)
        archive.files["s" + std::to_string(i)] = bytes;
    EmbeddedImageCache cache(archive.Fetch());
    for (int i = 0; i <= 1500; ++i)
        (void)cache.Load(String(("s" + std::to_string(i)).c_str()), std::nullopt, false);
    (void)cache.Load("s1500", std::nullopt, false);
    (void)cache.Load("s1", std::nullopt, false);
    EXPECT_EQ(archive.fetches["s1500"], 1);
    EXPECT_EQ(archive.fetches["s1"], 1);
    (void)cache.Load("s0", std::nullopt, false);  // trimmed by the 1501st
    // s0 is tried last because loading it again adds to a full cache and could push out a name
    // that is still to be checked.
    EXPECT_EQ(archive.fetches["s0"], 2);
}

// ---- UI::Image

struct FakeFiles {
    // Bitmaps are handed out as shared pointers, not copies, so a test can see whether an image
    // changed its source.
    std::map<std::string, std::shared_ptr<DIBits>> files;
    std::map<std::string, int> loads;
    Image::Source Source() {
        return [this](const String& name) -> std::shared_ptr<DIBits> {
            // Counts misses too, which shows whether a missing variant is looked up again.
            ++loads[name.ToStdString()];
            const auto found = files.find(name.ToStdString());
            return found == files.end() ? nullptr : found->second;
        };
    }
};

TEST(Image, LoadsEachScalesTwinOnce) {
    FakeFiles files;
    files.files["UI/png/knobs/knob.png"] = DIBits::Create({2, 2}, {GrayPixel(1), true});
    files.files["UI/png/knobs/knob@2x.png"] = DIBits::Create({4, 4}, {GrayPixel(2), true});
    files.files["UI/png/knobs/knob@1.5x.png"] = DIBits::Create({3, 3}, {GrayPixel(3), true});
    const auto image = Image::Create("UI/png/knobs/knob.png", files.Source());
    EXPECT_EQ(image->GetSize(), (Size{2, 2}));
    EXPECT_EQ(image->GetForScale(2.0f)->pixels[0], GrayPixel(2));
    // The fixture never sets a scale, so this value has to come from the variant that was
    // requested.
    EXPECT_EQ(image->GetForScale(2.0f)->scale, 2.0f);
    EXPECT_EQ(image->GetForScale(1.5f)->pixels[0], GrayPixel(3));
    EXPECT_EQ(image->GetForScale(1.0f)->pixels[0], GrayPixel(1));
    EXPECT_FALSE(image->GetForScale(3.0f));
    EXPECT_FALSE(image->GetForScale(3.0f));
    EXPECT_EQ(files.loads["UI/png/knobs/knob@3x.png"], 1);  // a missing scale is asked for once
    EXPECT_EQ(files.loads["UI/png/knobs/knob@2x.png"], 1);
    EXPECT_FALSE(image->GetForScale(std::nanf("")));
    EXPECT_FALSE(image->GetForScale(-2.0f));
    // The four names are the plain file and its @2x, @1.5x and @3x variants.
    EXPECT_EQ(files.loads.size(), 4u);  // nothing asked for the bad scales

    // Without an extension there is no place for the scale, so only scale 1 has a name. The same
    // goes for a name that is nothing but an extension.
    const auto bare = Image::Create("UI/png/knob", files.Source());
    EXPECT_EQ(bare->GetVariantName(1.0f), String("UI/png/knob"));
    EXPECT_TRUE(bare->GetVariantName(2.0f).IsNull());
    EXPECT_FALSE(bare->GetForScale(2.0f));
    EXPECT_TRUE(Image::Create(".png", files.Source())->GetVariantName(2.0f).IsNull());
}

// The tint replaces the colour and keeps the alpha: 0x80FFFFFF becomes 0x800000FF. The second
// bitmap rules out multiplying, which would give blue 0x30 instead of 0xFF.
TEST(Image, TintPaintsCopiesOnly) {
    FakeFiles files;
    const auto shared = DIBits::Create({1, 1}, {0x80FFFFFF, true});
    files.files["a.png"] = shared;
    files.files["a@2x.png"] = DIBits::Create({2, 2}, {0xFF102030, true});
    const auto image = Image::Create("a.png", files.Source());
    const auto before = image->GetForScale(1.0f);
    image->SetTintColor(0x0000FF);
    EXPECT_EQ(image->GetForScale(1.0f)->pixels[0], 0x800000FFu);
    EXPECT_EQ(image->GetForScale(2.0f)->pixels[0], 0xFF0000FFu);  // loaded after the tint
    // The source's bitmaps are shared with other images, so painting them in place would tint
    // those as well.
    EXPECT_EQ(shared->pixels[0], 0x80FFFFFFu);
    EXPECT_EQ(files.files["a@2x.png"]->pixels[0], 0xFF102030u);
    EXPECT_EQ(Image::Create("a.png", files.Source())->GetForScale(1.0f)->pixels[0], 0x80FFFFFFu);
}

// An image made from a bitmap has no source to ask for other scales. Its size is reported in the
// bitmap's pixels, not divided by the scale.
TEST(Image, WrappedBitmapServesOnlyItsOwnScale) {
    auto bits = DIBits::Create({4, 4});
    bits->scale = 2.0f;
    const Image image(bits);
    EXPECT_EQ(image.GetForScale(2.0f), bits);
    EXPECT_FALSE(image.GetForScale(1.0f));
    EXPECT_EQ(image.GetSize(), (Size{4, 4}));
    // A red above 255 comes out as 0xFF and must not spill into the alpha byte.
    EXPECT_EQ(MakePixel(0x1FF, 2, 3), 0xFFFF0203u);
}

}  // namespace
}  // namespace UI
