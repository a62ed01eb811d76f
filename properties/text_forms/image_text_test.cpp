#include "properties/text_forms/image_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "properties/text_forms/text_forms_test_support.h"

namespace {

using ::testing::ElementsAreArray;
using Bytes = std::vector<unsigned char>;

// A PNG of the given size and format, each pixel's bytes counting up from `seed`.
Bytes EncodePng(uint32_t width, uint32_t height, uint32_t format = PNG_FORMAT_RGBA, uint8_t seed = 0) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(seed + i);
    png_alloc_size_t size = 0;
    EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr), 0);
    Bytes encoded(size);
    EXPECT_NE(png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0, nullptr), 0);
    encoded.resize(size);
    return encoded;
}

uint32_t Crc32(const unsigned char* data, std::size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(Bytes& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// The header chunk follows the 8-byte signature: length, "IHDR", width, height, ..., CRC over type and data.
Bytes WithHeaderSize(Bytes png, uint32_t width, uint32_t height) {
    PutBigEndian(png, 16, width);
    PutBigEndian(png, 20, height);
    PutBigEndian(png, 29, Crc32(png.data() + 12, 17));
    return png;
}

// Resources by name; counts the calls.
class Resources {
public:
    Plexa::ResourceLoader Loader() {
        return [this](std::string name) -> std::span<const unsigned char> {
            ++calls;
            const auto found = files.find(name);
            if (found == files.end()) return {};
            return found->second;
        };
    }

    std::map<std::string, Bytes> files;
    int calls = 0;
};

TEST(ImageLoad, DecodesPngIntoRgbaRows) {
    Resources resources;
    resources.files["UI/png/a.png"] = EncodePng(3, 2, PNG_FORMAT_RGBA, 10);
    resources.files["UI/png/gray.png"] = EncodePng(2, 1, PNG_FORMAT_GRAY, 100);
    const auto image = Plexa::Image::Load("UI/png/a.png", resources.Loader());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
    ASSERT_EQ(image->GetPixels().size(), 24u);
    EXPECT_EQ(image->GetPixels()[0], 10);
    EXPECT_EQ(image->GetPixels()[23], 33);
    // Copies share the pixels.
    const Plexa::Image copy = *image;
    EXPECT_EQ(copy, *image);
    EXPECT_EQ(copy.GetPixels().data(), image->GetPixels().data());

    const auto gray = Plexa::Image::Load("UI/png/gray.png", resources.Loader());
    ASSERT_TRUE(gray.has_value());
    EXPECT_THAT(std::vector<uint8_t>(gray->GetPixels().begin(), gray->GetPixels().end()),
                ElementsAreArray({100, 100, 100, 255, 101, 101, 101, 255}));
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
        EXPECT_EQ(image.error().path, c.path);
    }
    // A zero-length resource that exists (its data pointer is not null) is no picture either.
    static const unsigned char kNothing[1] = {};
    const Plexa::ResourceLoader emptyResource = [](std::string) {
        return std::span<const unsigned char>(kNothing, 0);
    };
    EXPECT_EQ(Plexa::Image::Load("x", emptyResource).error().code, Plexa::Image::Error::Code::DecodingFailed);

    const Plexa::ResourceLoader throwing = [](std::string) -> std::span<const unsigned char> {
        throw std::runtime_error("store gone");
    };
    EXPECT_EQ(Plexa::Image::Load("x", throwing).error().code, Plexa::Image::Error::Code::Other);
    EXPECT_EQ(Plexa::Image::Load("x", Plexa::ResourceLoader()).error().code,
              Plexa::Image::Error::Code::Other);
}

TEST(ImageLoad, SurvivesCorruptedFiles) {
    const Bytes png = EncodePng(16, 8, PNG_FORMAT_RGBA, 3);
    std::mt19937 random(5);
    Bytes corrupted;
    const Plexa::ResourceLoader loader = [&](std::string) {
        return std::span<const unsigned char>(corrupted);
    };
    for (int i = 0; i < 500; ++i) {
        corrupted = png;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e)
            corrupted[random() % corrupted.size()] = static_cast<unsigned char>(random());
        if (i % 5 == 0) corrupted.resize(random() % corrupted.size());
        const auto image = Plexa::Image::Load("x", loader);
        if (image) {
            EXPECT_EQ(image->GetPixels().size(), static_cast<std::size_t>(image->GetWidth()) *
                                                     static_cast<std::size_t>(image->GetHeight()) * 4);
        }
    }
}

TEST(ImageFromText, LoadsTheWholeTextAsPath) {
    Resources resources;
    resources.files["UI/png/a.png"] = EncodePng(2, 2);
    const Plexa::ResourceLoader loader = resources.Loader();
    const auto reading = Plexa::ImageFromText("UI/png/a.png", &loader);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->source, "UI/png/a.png");
    EXPECT_EQ(reading->image.GetWidth(), 2);

    EXPECT_FALSE(Plexa::ImageFromText("UI/png/missing.png", &loader).has_value());
    EXPECT_FALSE(Plexa::ImageFromText("UI/png/a.png", nullptr).has_value());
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

struct SheetCase {
    const char* name;
    const char* text;
    bool reads;
    int32_t frameCount, firstDimension, secondDimension;
};

TEST(SpriteSheetFromText, ReadsTheLayoutFromTheName) {
    Resources resources;
    for (const char* name :
         {"knob[43,43,129].png", "knob[43,x,129].png", "knob[43,43,129].jpg", "knob[1,2,3,4].png", "knob.png",
          "knob[1,2].png", "UI/png/knobs/dial[43,43,129].png"}) {
        resources.files[name] = EncodePng(43, 86);
    }
    const Plexa::ResourceLoader loader = resources.Loader();
    const SheetCase cases[] = {
        {"three numbers", "knob[43,43,129].png", true, 129, 43, 43},
        {"folders", "UI/png/knobs/dial[43,43,129].png", true, 129, 43, 43},
        {"unreadable dimension is zero", "knob[43,x,129].png", true, 129, 43, 0},
        {"letter left in the count", "knob[43,43,129].jpg", true, 0, 43, 43},
        {"fourth field ignored", "knob[1,2,3,4].png", true, 3, 1, 2},
        {"no layout", "knob.png", false, 0, 0, 0},
        {"two fields", "knob[1,2].png", false, 0, 0, 0},
        {"missing picture", "other[1,2,3].png", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reading = Plexa::SpriteSheetFromText(c.text, &loader);
        ASSERT_EQ(reading.has_value(), c.reads);
        if (!reading) continue;
        EXPECT_EQ(reading->source, c.text);
        EXPECT_EQ(reading->spriteSheet.frameCount, c.frameCount);
        EXPECT_EQ(reading->spriteSheet.firstDimension, c.firstDimension);
        EXPECT_EQ(reading->spriteSheet.secondDimension, c.secondDimension);
        EXPECT_EQ(reading->spriteSheet.image.GetHeight(), 86);
    }
    EXPECT_FALSE(Plexa::SpriteSheetFromText("knob[43,43,129].png", nullptr).has_value());
}

TEST(SpriteSheetFromText, SurvivesAnyText) {
    static const Bytes png = EncodePng(2, 2);
    const Plexa::ResourceLoader anyName = [](std::string) { return std::span<const unsigned char>(png); };
    for (const std::string& text :
         TextFormsTesting::FuzzTexts({"UI/png/knobs/dial[43,43,129].png", "k[1,2,3,4].png", "[,,]"}, 3000)) {
        (void)Plexa::SpriteSheetFromText(text, &anyName);
        (void)Plexa::ImageFromText(text, &anyName);
    }
}

}  // namespace
