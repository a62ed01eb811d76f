/*
 * Compares both functions with exact expected texts, including the null and empty cases. The
 * encoding rows cover the blank bytes, a control byte, punctuation and bytes from 0x80 up.
 */
#include "vnbase/util/text_codes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Util {
namespace {

TEST(GuidToString, WritesTheBytesInStoredOrder) {
    // All sixteen values differ, so any swapped pair of bytes would show in the text.
    const uint8_t bytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(GuidToString(bytes).Utf8(), "00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_TRUE(GuidToString(nullptr).IsNull());
}

struct UrlCase {
    const char* name;
    const char* text;
    const char* replacement;
    const char* expected;
};

TEST(UrlEncode, KeepsOnlyAsciiLettersAndDigits) {
    // UTF-8 characters are encoded byte by byte, so the two bytes C3 BC become "%C3%BC".
    const UrlCase cases[] = {
        {"blank, ampersand, UTF-8", "a b&\xC3\xBC", "+", "a+b%26%C3%BC"},
        {"control byte", "\x07", "+", "%07"},
        {"every blank byte", " \t\n\v\f\r", "%20", "%20%20%20%20%20%20"},
        {"punctuation is encoded", "-._~", "+", "%2D%2E%5F%7E"},
        {"byte 0xFF", "\xFF", "+", "%FF"},
        {"empty replacement drops blanks", "a b", "", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UrlEncode(String(c.text), String(c.replacement)).Utf8(), c.expected);
    }
}

TEST(UrlEncode, EmptyTextGivesANonNullEmptyResult) {
    // The input is a null String, yet the result must be empty and not null.
    const String encoded = UrlEncode(String(), String("+"));
    EXPECT_FALSE(encoded.IsNull());
    EXPECT_TRUE(encoded.IsEmpty());
}

}  // namespace
}  // namespace Util
