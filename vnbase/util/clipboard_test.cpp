#include "vnbase/util/clipboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Util::Clipboard {
namespace {

using ::testing::ElementsAre;

// The clipboard is process-wide: each case starts from an empty one.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { SetData(nullptr, std::nullopt, {}, String()); }

    static std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }
};

struct TextCase {
    const char* name;
    std::string text;
    uint32_t maxBytes;
    const char* expected;  // nullptr: a null String
};

TEST_F(ClipboardTest, ReadsTextUpToTheLimit) {
    const std::string fits(999, 'x');  // 1000 bytes with its NUL
    const TextCase cases[] = {
        {"plain text", "0.7", 1000, "0.7"},
        {"exactly at the limit", fits, 1000, fits.c_str()},
        {"one byte over the limit", fits + "y", 1000, nullptr},
        {"no text", "", 1000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetData(nullptr, std::nullopt, {}, String(c.text));
        const String text = GetText(nullptr, c.maxBytes);
        if (c.expected == nullptr) {
            EXPECT_TRUE(text.IsNull());
        } else {
            EXPECT_EQ(text.Utf8(), c.expected);
        }
    }
}

TEST_F(ClipboardTest, HoldsPrivateBytesBesideTheText) {
    const uint32_t format = RegisterFormat("Velnora_Audio_SliderValue");
    const std::vector<uint8_t> value = Bytes({0x00, 0x00, 0x80, 0x3F});
    SetData(nullptr, format, value, String("1.00000"));
    EXPECT_EQ(GetData(nullptr, format, 10000), value);
    EXPECT_EQ(GetText(nullptr, 1000).Utf8(), "1.00000");

    // A new copy replaces everything, including a format it does not set.
    SetData(nullptr, std::nullopt, {}, String("2"));
    EXPECT_FALSE(IsFormatAvailable(format));
    EXPECT_TRUE(GetData(nullptr, format, 10000).empty());
}

TEST_F(ClipboardTest, IgnoresEmptyBytesAndDataOverTheLimit) {
    const uint32_t format = RegisterFormat("Velnora_Audio_ScrubTextValue");
    SetData(nullptr, format, {}, String("t"));
    EXPECT_FALSE(IsFormatAvailable(format));

    SetData(nullptr, format, Bytes({1, 2, 3, 4, 5}), String());
    EXPECT_TRUE(GetData(nullptr, format, 4).empty());  // larger data is not read at all
    EXPECT_THAT(GetData(nullptr, format, 5), ElementsAre(1, 2, 3, 4, 5));
    EXPECT_TRUE(GetText(nullptr, 1000).IsNull());
}

// Text put under the text format as raw bytes has no terminator of its own: its last byte is taken as one.
TEST_F(ClipboardTest, TextBlockEndsAtItsLastByte) {
    SetData(nullptr, kFormatText, Bytes({'a', 'b', 'c'}), String());
    EXPECT_EQ(GetText(nullptr, 1000).Utf8(), "ab");
    SetData(nullptr, kFormatText, Bytes({'a', 0, 'c', 0}), String());
    EXPECT_EQ(GetText(nullptr, 1000).Utf8(), "a");
}

TEST(ClipboardFormats, SameNameGivesTheSameId) {
    const uint32_t first = RegisterFormat("Velnora_Test_A");
    EXPECT_GE(first, kFirstRegisteredFormat);
    EXPECT_EQ(RegisterFormat("Velnora_Test_A"), first);
    EXPECT_NE(RegisterFormat("Velnora_Test_B"), first);
    EXPECT_EQ(RegisterFormat(""), 0u);
}

}  // namespace
}  // namespace Util::Clipboard
