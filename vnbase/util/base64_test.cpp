/*
 * Checks the Base64 pair in three ways: fixed vectors in both directions, random bytes through a
 * round trip, and irregular texts through the decoder alone. The tables carry the cases, and a
 * trace names the one that failed.
 */
#include "vnbase/util/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The characters convert to uint8_t one by one, so "\xff" becomes 255 even where char is signed.
std::vector<uint8_t> BytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

struct EncodeCase {
    std::string bytes;
    const char* text;
};

// RFC 4648 section 10 test vectors: every group length and its padding.
const EncodeCase kEncodeCases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"\xff\xfe", "//4="},
};

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    for (const auto& c : kEncodeCases) {
        SCOPED_TRACE(c.text);
        const auto bytes = BytesOf(c.bytes);
        const String text = Util::Base64Encode(static_cast<uint32_t>(bytes.size()), bytes.data());
        EXPECT_FALSE(text.IsNull());
        EXPECT_EQ(text, c.text);
        // Starts with stale content, which the decoder has to replace rather than append to.
        std::vector<uint8_t> decoded{9, 9};
        Util::Base64Decode(String(c.text), decoded);
        EXPECT_EQ(decoded, bytes);
    }
}

TEST(Base64, RoundTripsRandomBytes) {
    std::mt19937 random(7);
    // Lengths 0 to 69 pass through each remainder modulo 3 many times; the fixed seed makes a
    // failure repeatable.
    for (uint32_t length = 0; length < 70; ++length) {
        std::vector<uint8_t> bytes(length);
        for (auto& b : bytes)
            b = static_cast<uint8_t>(random());
        std::vector<uint8_t> decoded;
        Util::Base64Decode(Util::Base64Encode(length, bytes.data()), decoded);
        EXPECT_EQ(decoded, bytes) << length;
    }
}

struct DecodeCase {
    const char* name;
    const char* text;
    std::string bytes;
};

// In the last case the "=" signs are passed over, so "ZgZm" forms one group, 0x660666, and the
// remaining "9v" is an incomplete group that is dropped.
const DecodeCase kDecodeCases[] = {
    {"two characters without padding give nothing", "Zg", ""},
    {"incomplete last group is dropped", "Zm9vZg", "foo"},
    {"line feed inside a group is skipped", "Zm\n9v", "foo"},
    {"foreign characters are skipped", "Z m*9v!", "foo"},
    {"padding in the middle does not end the text", "Zg==Zm9v",
     "f\x06"
     "f"},
};

TEST(Base64, DecodeGroups) {
    for (const auto& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> decoded;
        Util::Base64Decode(String(c.text), decoded);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), c.bytes);
    }
}

}  // namespace
