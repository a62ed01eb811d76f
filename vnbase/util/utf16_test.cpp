/*
 * Checks both transcoding directions against tables of literal input and expected output, then
 * against each other. The tables pin down how many U+FFFD a given ill-formed input yields, which a
 * round trip can't show. The last test feeds well-formed text through both functions and expects
 * it back unchanged.
 */
#include "vnbase/util/utf16.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    const char* name;
    // Built from a plain literal, so a row's text ends at its first zero byte; a row with an
    // embedded NUL needs an explicit length.
    std::string utf8;
    std::u16string utf16;
};

// Ill-formed rows follow the Unicode standard's practice of one U+FFFD per maximal ill-formed subpart.
const Utf8Case kUtf8Cases[] = {
    {"ASCII", "abc", u"abc"},
    {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
    {"C0/C1 leads are overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"F5 and above never lead", "\xF5\xFF", u"\uFFFD\uFFFD"},
    {"truncated at the end", "a\xE2\x82", u"a\uFFFD"},
    {"truncated sequence is one subpart", "\xF0\x9F\x98z", u"\uFFFDz"},
    // The example of the Unicode standard (section 3.9, U+FFFD substitution of maximal subparts).
    {"standard example",
     "a\xF1\x80\x80\xE1\x80\xC2"
     "b\x80"
     "c\x80\xBF"
     "d",
     u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
};

TEST(Utf16, DecodesUtf8WithReplacement) {
    for (const auto& c : kUtf8Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Util::Utf8ToUtf16(c.utf8), c.utf16);
    }
}

TEST(Utf16, EncodesUtf8WithReplacement) {
    struct Utf16Case {
        const char* name;
        std::u16string utf16;
        std::string utf8;
    };
    const Utf16Case cases[] = {
        {"well-formed", u"a\u00E9\u20AC\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"lone high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'},
         "a\xEF\xBF\xBD"
         "b"},
        {"lone low surrogate", std::u16string{char16_t(0xDC00)}, "\xEF\xBF\xBD"},
        {"high surrogate at the end", std::u16string{u'a', char16_t(0xDBFF)}, "a\xEF\xBF\xBD"},
        {"swapped pair", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Util::Utf16ToUtf8(c.utf16), c.utf8);
    }
}

TEST(Utf16, RoundTripsEveryScalarValue) {
    std::u16string all;
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        // A lone surrogate would come back as U+FFFD and break the equality below.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp < 0x10000) {
            all.push_back(static_cast<char16_t>(cp));
        } else {
            // For U+1F600 the offset is 0xF600: its top bits, 0x3D, give 0xD83D and its low ten,
            // 0x200, give 0xDE00.
            all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    EXPECT_EQ(Util::Utf8ToUtf16(Util::Utf16ToUtf8(all)), all);
}

}  // namespace
