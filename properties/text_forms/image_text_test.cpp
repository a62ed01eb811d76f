/*
 * Checks picture loading, cutting and resampling and the two text readers against PNG files
 * encoded in memory. Resources maps names to file bytes and hands out a loader that counts its
 * calls, which lets a test tell a cached load from a fresh look-up. Damaged inputs come from
 * patching encoded files, with the header checksum recomputed where the size itself has to be
 * judged. Several tests walk a table of cases, while others feed altered bytes or generated texts
 * and look for crashes.
 */
#include "properties/text_forms/image_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/png/png_codec.h"
#include "properties/text_forms/text_forms_test_support.h"

namespace {

using ::testing::ElementsAreArray;
using Size = Plexa::Geometry::SizeType<float>;
using Rect = Plexa::Geometry::RectType<float>;
using Bytes = std::vector<unsigned char>;

// A PNG of the given size and format, each pixel's bytes counting up from `seed`.
Bytes EncodePng(uint32_t width, uint32_t height,
                Platform::Png::ColourType format = Platform::Png::ColourType::Rgba, uint8_t seed = 0) {
    Platform::Png::Format described;
    described.width = width;
    described.height = height;
    described.colourType = format;
    std::vector<uint8_t> pixels(Platform::Png::RowBytes(described) * height);
    // The cast wraps at 256, so a larger picture repeats the ramp instead of overflowing.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(seed + i);
    const auto encoded = Platform::Png::Write(described, pixels);
    // A failed encoding is reported here without ending the test, which then goes on with an empty
    // file.
    EXPECT_TRUE(encoded);
    return encoded.value_or(Bytes{});
}

uint32_t Crc32(const unsigned char* data, std::size_t size) {
    // The CRC-32 that PNG chunks carry, worked out bit by bit: the register starts with all bits
    // set and is inverted at the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial
        // is mixed in without a branch when the bit shifted out is 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(Bytes& bytes, std::size_t at, uint32_t value) {
    // The shifts run 24, 16, 8, 0, which puts the high byte first: 100000 is stored as 00 01 86
    // A0.
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// The header chunk follows the 8-byte signature: length, "IHDR", width, height, ..., CRC over type and data.
Bytes WithHeaderSize(Bytes png, uint32_t width, uint32_t height) {
    // The signature takes 8 bytes and the chunk length 4, so the type starts at 12, the width at
    // 16 and the height at 20.
    PutBigEndian(png, 16, width);
    PutBigEndian(png, 20, height);
    // This comes last because the checksum covers both sizes: 17 bytes from offset 12, 4 of type
    // and 13 of data, which end at 29 where the checksum is stored. With a stale checksum a
    // decoder could refuse the file for that and not for its size.
    PutBigEndian(png, 29, Crc32(png.data() + 12, 17));
    return png;
}

// Resources by name; counts the calls.
class Resources {
public:
    Plexa::ResourceLoader Loader() {
        // The loader holds a pointer to this object, which must outlive it and stay where it is.
        return [this](std::string name) -> std::span<const unsigned char> {
            // Counted before the search, so a look-up that finds nothing counts too.
            ++calls;
            const auto found = files.find(name);
            // A default span has a null data pointer, which is how a loader says that there is no
            // such resource, as opposed to one of zero length.
            if (found == files.end()) return {};
            // The span views the vector in the map, so replacing that entry's bytes ends its
            // validity.
            return found->second;
        };
    }

    std::map<std::string, Bytes> files;
    int calls = 0;
};

// The process cache keeps every path it decoded, so each test names its own files.
Size PixelSize(const Raster2D::Image& bitmap) {
    return {static_cast<float>(bitmap.Width()), static_cast<float>(bitmap.Height())};
}

TEST(ImageLoad, DecodesPngIntoPremultipliedPixels) {
    Resources resources;
    resources.files["UI/png/a.png"] = EncodePng(3, 2, Platform::Png::ColourType::Rgba, 10);
    resources.files["UI/png/gray.png"] = EncodePng(2, 1, Platform::Png::ColourType::Gray, 100);
    const auto image = Plexa::Image::Load("UI/png/a.png", resources.Loader());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->GetSize(), (Size{3, 2}));
    // No "@2x" file is stored, so the scale-1 bitmap stands alone.
    ASSERT_EQ(image->GetVariants().size(), 1u);
    // First pixel (10, 11, 12, 13) premultiplied by 13/255.
    EXPECT_EQ(image->GetVariants().at(1).PixelAt(0, 0), Raster2D::Premultiply(Raster2D::ColorSetARGB(13, 10, 11, 12)));
    // Copies share the bitmaps.
    const Plexa::Image copy = *image;
    EXPECT_EQ(copy, *image);

    const auto gray = Plexa::Image::Load("UI/png/gray.png", resources.Loader());
    ASSERT_TRUE(gray.has_value());
    // Gray bytes count up from 100, so the second pixel is 101, spread to all three colour
    // channels and fully opaque.
    EXPECT_EQ(gray->GetVariants().at(1).PixelAt(1, 0), Raster2D::ColorSetARGB(255, 101, 101, 101));
}

TEST(ImageLoad, FindsTheDoubleScaleTwin) {
    Resources resources;
    resources.files["UI/png/twin.png"] = EncodePng(4, 3);
    resources.files["UI/png/twin@2x.png"] = EncodePng(8, 6);
    resources.files["UI/noext"] = EncodePng(2, 2);
    resources.files["UI/noext@2x"] = EncodePng(4, 4);
    resources.files["UI/dot.d/noext@2x"] = EncodePng(4, 4);  // a dot in a folder is no extension
    // At scale 2 these 5 by 3 pixels are 2.5 by 1.5 points, which round up to the expected 3 by 2.
    resources.files["UI/only@2x.png"] = EncodePng(5, 3);
    resources.files["UI/mismatch.png"] = EncodePng(4, 4);
    // Half of this twin would be 3 by 3 points, but the scale-1 picture decides the size, so 4 by
    // 4 is expected.
    resources.files["UI/mismatch@2x.png"] = EncodePng(6, 6);
    struct Case {
        const char* name;
        const char* path;
        std::vector<float> scales;
        Size size;
    };
    const Case cases[] = {
        {"twin", "UI/png/twin.png", {1, 2}, {4, 3}},
        {"no extension", "UI/noext", {1, 2}, {2, 2}},
        {"dotted folder", "UI/dot.d/noext", {2}, {2, 2}},
        {"only the twin: half its size, rounded up", "UI/only.png", {2}, {3, 2}},
        {"mismatching twin kept, base size", "UI/mismatch.png", {1, 2}, {4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Plexa::Image::Load(c.path, resources.Loader());
        ASSERT_TRUE(image.has_value());
        std::vector<float> scales;
        // The map iterates in ascending scale, so the expected lists are written in that order.
        for (const auto& [scale, bitmap] : image->GetVariants()) scales.push_back(scale);
        EXPECT_EQ(scales, c.scales);
        EXPECT_EQ(image->GetSize(), c.size);
    }
}

TEST(ImageLoad, CachesByPathFoldedToLowerCase) {
    Resources resources;
    resources.files["UI/Cache.png"] = EncodePng(2, 2);
    // The twin has to exist here: a missing resource is not cached, so without it the second load
    // would ask for "@2x" again and the call count would grow.
    resources.files["UI/Cache@2x.png"] = EncodePng(4, 4);
    const auto first = Plexa::Image::Load("UI/Cache.png", resources.Loader());
    ASSERT_TRUE(first.has_value());
    const int calls = resources.calls;
    // The same bitmaps for another letter case, with no look-up at all.
    const auto again = Plexa::Image::Load("ui/cache.PNG", resources.Loader());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(resources.calls, calls);

    // A failed decode caches nothing: the next load decodes again.
    resources.files["UI/later.png"] = Bytes{'x'};
    EXPECT_EQ(Plexa::Image::Load("UI/later.png", resources.Loader()).error().code,
              Plexa::Image::Error::Code::DecodingFailed);
    resources.files["UI/later.png"] = EncodePng(1, 1);
    EXPECT_TRUE(Plexa::Image::Load("UI/later.png", resources.Loader()).has_value());
}

TEST(ImageLoad, ErrorsCarryTheirTexts) {
    struct Case {
        Plexa::Image::Error::Code code;
        const char* text;
    };
    const Case cases[] = {
        {Plexa::Image::Error::Code::ResourceNotFound, "Resource not found for path 'a/b.png' in bundled resources."},
        {Plexa::Image::Error::Code::DecodingFailed, "Failed to decode 'a/b.png'."},
        {Plexa::Image::Error::Code::Other, "Unknown error: a/b.png"},
    };
    for (const auto& c : cases) {
        const Plexa::Image::Error error{c.code, "a/b.png"};
        EXPECT_EQ(error.Message(), c.text);
        const Plexa::Image::Exception exception(error);
        EXPECT_STREQ(exception.what(), c.text);
        // Both sides are char pointers, so this compares addresses: the second call must return
        // the buffer the first one filled.
        EXPECT_EQ(exception.what(), exception.what());  // formatted once
    }
    Resources resources;
    try {
        const Plexa::Image image("UI/none.png", resources.Loader());
        (void)image;
        // Reached only if the constructor returns, so a missing exception fails the test instead
        // of passing unnoticed.
        ADD_FAILURE() << "a missing image constructed";
    } catch (const Plexa::Image::Exception& e) {
        EXPECT_EQ(e.GetError().code, Plexa::Image::Error::Code::ResourceNotFound);
        EXPECT_STREQ(e.what(), "Resource not found for path 'UI/none.png' in bundled resources.");
    }
}

TEST(ImageGetSkImage, ResamplesTheLargestVariantOnceForAScaleWithout) {
    Resources resources;
    resources.files["UI/scaled.png"] = EncodePng(4, 4);
    resources.files["UI/scaled@2x.png"] = EncodePng(8, 8);
    auto image = Plexa::Image::Load("UI/scaled.png", resources.Loader());
    ASSERT_TRUE(image.has_value());
    // Scale 2 has its own variant, which must come back as the same bitmap and not as a resampled
    // one.
    EXPECT_EQ(*image->GetSkImage(2), image->GetVariants().at(2));
    const auto at1_5 = image->GetSkImage(1.5f);
    ASSERT_TRUE(at1_5.has_value());
    EXPECT_EQ(PixelSize(*at1_5), (Size{6, 6}));  // the scale-2 bitmap at 0.75
    EXPECT_EQ(*image->GetSkImage(1.5f), *at1_5);          // kept
    const auto at1_25 = image->GetSkImage(1.25f);
    // The factor is 1.25 / 2 = 0.625, and 8 pixels times that is 5.
    EXPECT_EQ(PixelSize(*at1_25), (Size{5, 5}));
    // One resampled bitmap is kept at a time, so 1.5 is made anew. Equality means the same bitmap,
    // hence the new one differs from the old even though it was made from the same source at the
    // same scale.
    EXPECT_FALSE(*image->GetSkImage(1.5f) == *at1_5);  // the 1.25 copy replaced it
    // Neither a scale of 0 nor an image without variants has anything to draw, and both answer
    // with no value.
    EXPECT_FALSE(image->GetSkImage(0).has_value());
    EXPECT_FALSE(Plexa::Image().GetSkImage(1).has_value());
}

TEST(ImageCut, CutsEachVariantToTheBitmap) {
    Resources resources;
    resources.files["UI/sheet.png"] = EncodePng(4, 4, Platform::Png::ColourType::Rgba, 1);
    resources.files["UI/sheet@2x.png"] = EncodePng(8, 8, Platform::Png::ColourType::Rgba, 2);
    const auto sheet = Plexa::Image::Load("UI/sheet.png", resources.Loader());
    ASSERT_TRUE(sheet.has_value());
    struct Case {
        const char* name;
        Rect area;
        bool cuts;
        Size size;
    };
    // The area is in points and is cut per variant: 5 by 5 from (3, 3) leaves 1 by 1 pixel of the
    // 4 by 4 bitmap and 2 by 2 of the 8 by 8 one. A size of 3e9 does not fit an int32_t, so it has
    // to be limited before it becomes a pixel count; from x = 2 it leaves 2 by 4 points.
    const Case cases[] = {
        {"inside", {{1, 1}, {2, 2}}, true, {2, 2}},
        {"over the edge: cut to the bitmap", {{3, 3}, {5, 5}}, true, {1, 1}},
        {"huge sizes saturate", {{2, 0}, {3e9f, 3e9f}}, true, {2, 4}},
        {"outside: nothing left", {{10, 10}, {2, 2}}, false, {}},  // was an invalid bitmap
        {"empty", {{1, 1}, {0, 0}}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cut = Plexa::Image::Cut(*sheet, c.area);
        // An assertion and not an expectation, because the lines below read either the error or
        // the value depending on this answer.
        ASSERT_EQ(cut.has_value(), c.cuts);
        if (!cut) {
            EXPECT_EQ(cut.error().code, Plexa::Image::Error::Code::Other);
            continue;
        }
        EXPECT_EQ(cut->GetSize(), c.size);
        for (const auto& [scale, bitmap] : cut->GetVariants()) {
            // The cut's first pixel must be the source pixel at origin times scale: an origin of
            // (1, 1) is pixel (2, 2) in the scale-2 bitmap.
            const auto x = static_cast<int32_t>(c.area.origin.x * scale);
            const auto y = static_cast<int32_t>(c.area.origin.y * scale);
            EXPECT_EQ(bitmap.PixelAt(0, 0), sheet->GetVariants().at(scale).PixelAt(x, y)) << scale;
            EXPECT_EQ(PixelSize(bitmap), (Size{c.size.width * scale, c.size.height * scale}));
        }
    }
    // The constructor reports by exception what Cut returns as a value.
    EXPECT_THROW(Plexa::Image(*sheet, Rect{{9, 9}, {1, 1}}), Plexa::Image::Exception);
}

struct LoadFailureCase {
    const char* name;
    std::string path;
    Plexa::Image::Error::Code code;
};

TEST(ImageLoad, ReportsEachFailureAsItsCode) {
    Resources resources;
    const Bytes png = EncodePng(4, 4);
    resources.files["not-png"] = Bytes{'h', 'e', 'l', 'l', 'o'};
    resources.files["empty"] = Bytes{};
    // Keeps the first half of a valid file, so the signature is right but the data ends early.
    resources.files["truncated"] =
        Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    resources.files["huge"] = WithHeaderSize(png, 100000, 100000);  // refused before any pixel memory
    resources.files["zero width"] = WithHeaderSize(png, 0, 4);
    const LoadFailureCase cases[] = {
        {"missing", "UI/png/missing.png", Plexa::Image::Error::Code::ResourceNotFound},
        {"not a png", "not-png", Plexa::Image::Error::Code::DecodingFailed},
        {"truncated", "truncated", Plexa::Image::Error::Code::DecodingFailed},
        {"too many pixels", "huge", Plexa::Image::Error::Code::DecodingFailed},
        {"zero width", "zero width", Plexa::Image::Error::Code::DecodingFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Plexa::Image::Load(c.path, resources.Loader());
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().code, c.code);
        // The error names the path that was asked for, not that of the "@2x" twin.
        EXPECT_EQ(image.error().path, c.path);
    }
    // A zero-length resource that exists (its data pointer is not null) is no picture either.
    static const unsigned char kNothing[1] = {};
    const Plexa::ResourceLoader emptyResource = [](std::string) {
        return std::span<const unsigned char>(kNothing, 0);
    };
    EXPECT_EQ(Plexa::Image::Load("zero-length resource", emptyResource).error().code, Plexa::Image::Error::Code::DecodingFailed);

    // Load is noexcept, so an exception from the loader has to be caught inside it and turned into
    // a code; one that escaped would end the process.
    const Plexa::ResourceLoader throwing = [](std::string) -> std::span<const unsigned char> {
        throw std::runtime_error("store gone");
    };
    EXPECT_EQ(Plexa::Image::Load("throwing store", throwing).error().code, Plexa::Image::Error::Code::Other);
    // No loader: the process's embedded resources, which hold no such file.
    EXPECT_EQ(Plexa::Image::Load("UI/no such file.png", Plexa::ResourceLoader()).error().code,
              Plexa::Image::Error::Code::ResourceNotFound);
}

TEST(ImageLoad, SurvivesCorruptedFiles) {
    const Bytes png = EncodePng(16, 8, Platform::Png::ColourType::Rgba, 3);
    // The fixed seed gives the same sequence of edits in each run, so a failing round can be
    // repeated.
    std::mt19937 random(5);
    Bytes corrupted;
    // Captures the buffer by reference, so this one loader serves whatever bytes the current round
    // has put there.
    const Plexa::ResourceLoader loader = [&](std::string) {
        return std::span<const unsigned char>(corrupted);
    };
    for (int i = 0; i < 500; ++i) {
        corrupted = png;
        // Between 1 and 8 edits. An edit may hit the same byte twice or write the value already
        // there, so a file can still decode, and the test accepts either outcome.
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e)
            corrupted[random() % corrupted.size()] = static_cast<unsigned char>(random());
        // Each fifth file is also shortened to a random length, from 0 up to one byte less than
        // the whole.
        if (i % 5 == 0) corrupted.resize(random() % corrupted.size());
        // The round number gives each file its own path; with a shared one, the first success
        // would be cached and later rounds would no longer decode.
        const auto image = Plexa::Image::Load("corrupt" + std::to_string(i), loader);
        if (image) {
            // The loader ignores the name, so the twin gets the same bytes. The first map entry is
            // the scale-1 bitmap, whose pixel size must equal the size in points.
            EXPECT_EQ(PixelSize(image->GetVariants().begin()->second), image->GetSize());
        }
    }
}

TEST(ImageFromText, LoadsTheWholeTextAsPath) {
    Resources resources;
    resources.files["UI/png/text.png"] = EncodePng(2, 2);
    const Plexa::ResourceLoader loader = resources.Loader();
    const auto reading = Plexa::ImageFromText("UI/png/text.png", &loader);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->source, "UI/png/text.png");
    EXPECT_EQ(reading->image.GetSize().width, 2);

    EXPECT_FALSE(Plexa::ImageFromText("UI/png/missing.png", &loader).has_value());
    // This picture is already cached by the load above, yet a null context still gives no value,
    // since it is checked before any load.
    EXPECT_FALSE(Plexa::ImageFromText("UI/png/text.png", nullptr).has_value());
    const int callsBefore = resources.calls;
    EXPECT_FALSE(Plexa::ImageFromText("", &loader).has_value());
    EXPECT_EQ(resources.calls, callsBefore);  // an empty text never reaches the loader
}

struct SplitCase {
    const char* name;
    const char* text;
    std::vector<std::string> fields;
};

TEST(SplitSpriteSheetName, TakesTheFieldsBetweenTheBrackets) {
    // The blanks in the last field are expected: "129].png" keeps one for each of its five
    // trailing characters. For "a[" the split must keep the empty piece after the bracket; were it
    // dropped, one part would remain and "a" would come back as if there had been no bracket.
    const SplitCase cases[] = {
        {"dial", "UI/png/knobs/dial[43,43,129].png", {"43", "43", "129     "}},
        {"no bracket", "UI/png/a.png", {"UI/png/a.png"}},
        {"other extension", "knob[43,43,129].jpg", {"43", "43", "129  j  "}},
        {"four fields", "knob[1,2,3,4].png", {"1", "2", "3", "4     "}},
        {"up to the next bracket", "a[1,2[3,4]", {"1", "2"}},
        {"empty brackets", "a[]", {" "}},
        {"bracket at the end", "a[", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> fields;
        for (const String& field : Plexa::SplitSpriteSheetName(c.text))
            fields.push_back(field.ToStdString());
        EXPECT_THAT(fields, ElementsAreArray(c.fields));
    }
}

// The numbers here go count, width, height, while the text has width, height, count:
// "wide[43,20,8].png" is listed as 8, 43, 20.
struct SheetCase {
    const char* name;
    const char* text;
    bool reads;
    int32_t frameCount, frameWidth, frameHeight;
};

TEST(SpriteSheetFromText, ReadsTheLayoutFromTheName) {
    Resources resources;
    // "knob.png" and "knob[1,2].png" are stored too, so their failure to read comes from the field
    // count and not from a missing picture.
    for (const char* name :
         {"knob[43,43,129].png", "knob[43,x,129].png", "knob[43,43,129].jpg", "knob[1,2,3,4].png", "knob.png",
          "knob[1,2].png", "UI/png/knobs/sheet[43,43,129].png", "wide[43,20,8].png"}) {
        // Each picture is 43 by 86, room for two frames of 43 by 43, although some names claim
        // 129. These still read, as the layout is not compared with the picture.
        resources.files[name] = EncodePng(43, 86);
    }
    const Plexa::ResourceLoader loader = resources.Loader();
    const SheetCase cases[] = {
        {"three numbers", "knob[43,43,129].png", true, 129, 43, 43},
        {"folders", "UI/png/knobs/sheet[43,43,129].png", true, 129, 43, 43},
        {"unreadable dimension is zero", "knob[43,x,129].png", true, 129, 43, 0},
        {"letter left in the count", "knob[43,43,129].jpg", true, 0, 43, 43},
        {"fourth field ignored", "knob[1,2,3,4].png", true, 3, 1, 2},
        {"not square: width first, then height", "wide[43,20,8].png", true, 8, 43, 20},
        {"no layout", "knob.png", false, 0, 0, 0},
        {"two fields", "knob[1,2].png", false, 0, 0, 0},
        {"missing picture", "other[1,2,3].png", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reading = Plexa::SpriteSheetFromText(c.text, &loader);
        ASSERT_EQ(reading.has_value(), c.reads);
        // The zeros in the rows that do not read are placeholders and are not compared.
        if (!reading) continue;
        EXPECT_EQ(reading->source, c.text);
        EXPECT_EQ(reading->spriteSheet.frameCount, c.frameCount);
        EXPECT_EQ(reading->spriteSheet.frameWidth, c.frameWidth);
        EXPECT_EQ(reading->spriteSheet.frameHeight, c.frameHeight);
        EXPECT_EQ(reading->spriteSheet.image.GetSize().height, 86);
    }
    EXPECT_FALSE(Plexa::SpriteSheetFromText("knob[43,43,129].png", nullptr).has_value());
}

TEST(SpriteSheetFromText, SurvivesAnyText) {
    // Static, so the loader can name it without a capture and the bytes outlive each load.
    static const Bytes png = EncodePng(2, 2);
    const Plexa::ResourceLoader anyName = [](std::string) { return std::span<const unsigned char>(png); };
    // The results are dropped: the test passes when no text crashes or throws. The loader answers
    // any name with a valid picture, so texts with three fields get past loading. Even "[,,]"
    // does, with no digits in its fields and thus zeros for its numbers.
    for (const std::string& text :
         TextFormsTesting::FuzzTexts({"UI/png/knobs/dial[43,43,129].png", "k[1,2,3,4].png", "[,,]"}, 3000)) {
        (void)Plexa::SpriteSheetFromText(text, &anyName);
        (void)Plexa::ImageFromText(text, &anyName);
    }
}

}  // namespace
