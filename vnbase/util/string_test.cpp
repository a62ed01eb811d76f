/*
 * Pins down the text operations of String: building, joining, cutting, searching, comparing,
 * splitting and converting to UTF-16. The recurring theme is the difference between null and
 * empty, which == ignores, so the table tests go through ExpectText, where nullptr means null.
 * Operations that return a String share one table of deferred calls, with small helpers that turn
 * in-place edits into values. The other tests deal with ordering and hashing, moves, padding with
 * NUL bytes, and search positions.
 */
#include "vnbase/util/string.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <unordered_set>
#include <vector>

#include "vnbase/util/string_test_support.h"

namespace {

using namespace std::string_literals;

// kNull has never been given a text; kEmpty was given an empty one. Several rows use one where the
// other would change the expected flag, so the two are not interchangeable.
const String kNull;
const String kEmpty("");

// Every operation that yields a String, with the expected text: nullptr is (null), "" is (empty).
struct TextCase {
    const char* name;
    // Deferred so that the operation runs inside the test, under the trace with the row's name,
    // and not while the table is being built.
    std::function<String()> run;
    const char* expected;
};

// Remove edits in place; the wrapper copies the text, edits the copy and returns it, so a row can
// state the result as a value. Without a count everything from pos on goes: "abcdef" at 2 leaves
// "ab".
String Removed(const char* text, uint32_t pos, std::optional<uint32_t> count = {}) {
    String s(text);
    s.Remove(pos, count);
    return s;
}

// Takes a String and not C text so that a row can insert into kNull. Even an empty insert turns
// null into empty.
String Inserted(const String& text, uint32_t pos, const char* insert) {
    String s(text);
    s.Insert(pos, insert);
    return s;
}

// Truncate can shorten but does not pad; SetLength is the operation that can also grow a text.
String Truncated(const char* text, uint32_t count) {
    String s(text);
    s.Truncate(count);
    return s;
}

// The flag of an empty result depends on the operation. Adding two texts without content keeps the
// flag of the left one. Left and Right of null are empty, but Mid is null when it starts at the
// length, and empty when it starts inside with count 0. Replace that removes everything gives
// null. Replace scans left to right and continues after each match: in "aaa" the first "aa"
// becomes b and the remaining a stays, which gives "ba".
const TextCase kTextCases[] = {
    // construction
    {"C text from a null pointer", [] { return String(static_cast<const char*>(nullptr)); }, nullptr},
    {"C text, empty", [] { return String(""); }, ""},
    {"FromChars, null pointer", [] { return String::FromChars(nullptr, 5); }, nullptr},
    {"FromChars stops at the count", [] { return String::FromChars("abc", 2); }, "ab"},
    {"FromChars stops at a NUL", [] { return String::FromChars("a\0b", 3); }, "a"},
    {"FromChars, count 0", [] { return String::FromChars("abc", 0); }, ""},
    {"std::string", [] { return String(""s); }, ""},
    // concatenation
    {"null + empty", [] { return kNull + kEmpty; }, nullptr},
    {"empty + null", [] { return kEmpty + kNull; }, ""},
    {"null + a", [] { return kNull + "a"; }, "a"},
    {"null C text + a", [] { return static_cast<const char*>(nullptr) + String("a"); }, "a"},
    {"null C text + null", [] { return static_cast<const char*>(nullptr) + kNull; }, nullptr},
    {"null + byte", [] { return kNull + 'x'; }, "x"},
    {"a += b", [] { return String("a") += String("b"); }, "ab"},
    // substrings
    {"Left of null", [] { return kNull.Left(0); }, ""},
    {"Left beyond the end", [] { return String("abc").Left(9); }, "abc"},
    {"Right", [] { return String("abc").Right(2); }, "bc"},
    {"Right of null", [] { return kNull.Right(3); }, ""},
    {"Mid of empty", [] { return kEmpty.Mid(0); }, nullptr},
    {"Mid to the end", [] { return String("abc").Mid(2); }, "c"},
    {"Mid at the length", [] { return String("abc").Mid(3); }, nullptr},
    {"Mid with a count", [] { return String("abcd").Mid(1, 2); }, "bc"},
    {"Mid with a count past the end", [] { return String("abcd").Mid(1, 99); }, "bcd"},
    {"Mid with count 0", [] { return String("abcd").Mid(1, 0); }, ""},
    // editing in place
    {"Remove to the end", [] { return Removed("abcdef", 2); }, "ab"},
    {"Remove a count", [] { return Removed("abcdef", 1, 2); }, "adef"},
    {"Remove a count past the end", [] { return Removed("abcdef", 4, 100); }, "abcd"},
    {"Remove at the length", [] { return Removed("abc", 3, 1); }, "abc"},
    {"Remove count 0", [] { return Removed("abc", 1, 0); }, "abc"},
    {"Insert inside", [] { return Inserted("abc", 1, "X"); }, "aXbc"},
    {"Insert past the end appends", [] { return Inserted("abc", 10, "X"); }, "abcX"},
    {"Insert into null is never null", [] { return Inserted(kNull, 0, ""); }, ""},
    {"Truncate shorter", [] { return Truncated("abc", 1); }, "a"},
    {"Truncate longer changes nothing", [] { return Truncated("abc", 5); }, "abc"},
    // replacement
    {"Replace, all matches removed", [] { return String("aaa").Replace("a", kEmpty); }, nullptr},
    {"Replace, no overlap", [] { return String("aaaa").Replace("aa", "b"); }, "bb"},
    {"Replace, odd overlap", [] { return String("aaa").Replace("aa", "b"); }, "ba"},
    {"Replace, empty find", [] { return String("abc").Replace(kEmpty, "x"); }, "abc"},
    {"Replace in null", [] { return kNull.Replace("a", "b"); }, nullptr},
    {"Replace in empty", [] { return kEmpty.Replace("a", "b"); }, ""},
    // The replacement text contains the find text: it must not be searched again.
    {"Replace, replacement not searched", [] { return String("abab").Replace("ab", "abab"); }, "abababab"},
    {"Replace at the end", [] { return String("xab").Replace("ab", "c"); }, "xc"},
    {"ReplaceChar", [] { return String("a/b/c").ReplaceChar('/', '\\'); }, "a\\b\\c"},
    {"ReplaceChar of null", [] { return kNull.ReplaceChar('a', 'b'); }, ""},
    // case and white space
    {"ToLower of null", [] { return kNull.ToLower(); }, nullptr},
    {"ToLower, ASCII only", [] { return String("AbC\xC3\x89").ToLower(); }, "abc\xC3\x89"},
    {"ToUpper, ASCII only", [] { return String("aBc1\xC3\xA9").ToUpper(); }, "ABC1\xC3\xA9"},
    {"Trim two blanks", [] { return String("  ").Trim(); }, ""},
    {"Trim of null", [] { return kNull.Trim(); }, nullptr},
    {"Trim both ends", [] { return String("\t a b \r\n\v\f").Trim(); }, "a b"},
    {"Trim, nothing to trim", [] { return String("ab").Trim(); }, "ab"},
    // No byte of a multi-byte character is white space (U+0085 is C2 85, U+00A0 is C2 A0).
    {"Trim keeps non-ASCII bytes", [] { return String("\xC2\x85 a\xC2\xA0").Trim(); }, "\xC2\x85 a\xC2\xA0"},
    {"Simplify", [] { return String(" a \t\n b ").Simplify(); }, "a b"},
    {"Simplify of blanks", [] { return String("   ").Simplify(); }, ""},
    {"Simplify of null", [] { return kNull.Simplify(); }, nullptr},
    {"Simplify, single word", [] { return String("ab").Simplify(); }, "ab"},
    // joining
    {"Join empty parts with a comma",
     [] {
         // Two parts have one separator between them even if both are empty, so the result is a
         // single comma.
         return String::Join(",", {kEmpty, kEmpty});
     },
     ","},
    {"Join empty parts, empty separator",
     [] {
         // With an empty separator as well nothing is ever added, and the result stays null.
         return String::Join(kEmpty, {kEmpty, kEmpty});
     },
     nullptr},
    {"Join, no parts", [] { return String::Join(",", {}); }, nullptr},
    {"Join, empty part inside",
     [] {
         // An empty part is not skipped: its separators on both sides remain, so the number of
         // fields can be recovered.
         return String::Join(", ", {"a", kEmpty, "b"});
     },
     "a, , b"},
    // UTF-16
    {"FromWide of an empty text", [] { return String::FromWide(u""); }, ""},
    {"FromWide of a null pointer", [] { return String::FromWide(nullptr); }, nullptr},
    {"FromWide, surrogate pair", [] { return String::FromWide(u"a\u00E9\U0001F600"); },
     "a\xC3\xA9\xF0\x9F\x98\x80"},
    {"FromWide, ANSI code page", [] { return String::FromWide(u"\u20AC", 0); }, "\xE2\x82\xAC"},
};

TEST(String, OperationsGiveTheStatedTextAndFlag) {
    for (const auto& c : kTextCases) {
        SCOPED_TRACE(c.name);
        // Checks the flag together with the text; a row that turned from null to empty would pass
        // a plain comparison.
        ExpectText(c.run(), c.expected);
    }
}

TEST(String, NullAndEmptyCompareEqual) {
    // Shows first that the two really differ, otherwise the equality on the next line would prove
    // nothing. A null pointer as C text counts as equal to null as well.
    EXPECT_FALSE(kEmpty.IsNull());
    EXPECT_TRUE(kEmpty == kNull);
    EXPECT_TRUE(kNull == "");
    EXPECT_TRUE(kNull == static_cast<const char*>(nullptr));
    EXPECT_FALSE(String("a") == kNull);
    EXPECT_TRUE(String("a") != "b");
}

TEST(String, ComparesCFormsAsUnsignedBytes) {
    struct OrderCase {
        const char* left;
        const char* right;
        std::strong_ordering expected;
    };
    // The first byte of the fourth row is 0xC3 = 195, above 'z' = 122. Read as signed it would be
    // -61 and sort before z, and the order would depend on the platform's char.
    const OrderCase cases[] = {
        {"a", "b", std::strong_ordering::less},
        {"ab", "abc", std::strong_ordering::less},  // a prefix sorts first
        {"abc", "abc", std::strong_ordering::equal},
        {"\xC3\xA9", "z", std::strong_ordering::greater},  // bytes above 0x7F are not negative
        {"", "a", std::strong_ordering::less},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        EXPECT_EQ(String(c.left) <=> String(c.right), c.expected);
        // Comparing with C text is a separate call from comparing two Strings and must give the
        // same order.
        EXPECT_EQ(String(c.left) <=> c.right, c.expected);
        EXPECT_EQ(String(c.left) <= String(c.right), c.expected != std::strong_ordering::greater);
    }
}

TEST(String, EqualityAndHashSeeTheTextUpToItsFirstNul) {
    String padded("ab");
    // Grows the text to the bytes a, b, NUL, NUL. Length counts 4, while equality and hash stop at
    // the first NUL and see "ab". If the hash included the padding, equal keys could land in
    // different buckets.
    padded.SetLength(4);
    EXPECT_EQ(padded.Length(), 4u);
    EXPECT_TRUE(padded == String("ab"));
    EXPECT_EQ(std::hash<String>{}(padded), std::hash<String>{}(String("ab")));

    // Equal keys must meet in hashed and ordered containers alike.
    std::unordered_set<String> set{String("ab")};
    EXPECT_TRUE(set.contains(padded));
    std::map<String, int> map{{String("ab"), 1}};
    // The ordered map finds a key when neither side sorts before the other, so this also checks
    // that the ordering ignores the padding.
    EXPECT_TRUE(map.contains(padded));
}

TEST(String, MoveLeavesTheSourceEmpty) {
    // Long and short texts take different paths in a string with a small buffer: a long one hands
    // over its heap block, a short one has its bytes copied. The source must end up empty in both
    // cases, so both are tested.
    String source("a text long enough to live on the heap, not in the small buffer");
    String target(std::move(source));
    EXPECT_TRUE(source.IsEmpty());  // NOLINT: checking the moved-from state is the point
    EXPECT_EQ(target, "a text long enough to live on the heap, not in the small buffer");

    String small("ab");
    target = std::move(small);
    EXPECT_TRUE(small.IsEmpty());  // NOLINT
    EXPECT_EQ(target, "ab");

    String assigned;
    // assigned starts out null. Being given a text, even an empty one, must clear that flag.
    assigned = std::string();
    EXPECT_FALSE(assigned.IsNull());
}

TEST(String, CStrIsNeverNullAndIndexIsBounded) {
    // Lets a null String be passed to C functions that need a valid pointer.
    EXPECT_STREQ(kNull.CStr(), "");
    const String abc("abc");
    EXPECT_EQ(abc[0], 'a');
    // The position at the length and anything beyond it read as NUL, so a loop that looks one byte
    // ahead needs no bounds check of its own.
    EXPECT_EQ(abc[3], '\0');
    EXPECT_EQ(abc[1000], '\0');
}

TEST(String, SetLengthRepairsACutCharacter) {
    // The bytes are held in std::string because several expected texts contain NULs. The s suffix
    // on those literals keeps the bytes after the first NUL, which plain C text would drop.
    struct LengthCase {
        const char* name;
        std::string bytes;
        uint32_t length;
        std::string expected;
    };
    // Cutting "a\xC3\xA9" to 2 leaves the lead byte C3 without its continuation. That rest is
    // overwritten with NUL and not removed, so the length is still the requested 2. Likewise three
    // remaining bytes of a four-byte character become three NULs. Continuation bytes with no lead
    // byte before them are left as they are.
    const LengthCase cases[] = {
        {"two-byte character cut", "a\xC3\xA9", 2, "a\0"s},
        {"padding with NULs", "ab", 5, "ab\0\0\0"s},
        {"whole character kept", "a\xC3\xA9", 3, "a\xC3\xA9"},
        {"three-byte character cut after two", "a\xE2\x82\xAC", 3, "a\0\0"s},
        {"four-byte character cut after three", "a\xF0\x9F\x98\x80", 4, "a\0\0\0"s},
        {"continuation bytes without a lead", "\x80\x80", 1, "\x80"},
        {"cut to nothing", "abc", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        String s(c.bytes);
        s.SetLength(c.length);
        // Compares the raw bytes, since == on Strings stops at the first NUL and would not see the
        // padding.
        EXPECT_EQ(s.Utf8(), c.expected);
        EXPECT_EQ(s.Length(), c.length);
        EXPECT_FALSE(s.IsNull());
    }
    String padded("ab");
    padded.SetLength(5);
    // C functions see the text end at the first padding byte, although Length reports 5.
    EXPECT_STREQ(padded.CStr(), "ab");
}

TEST(String, FindsBytesAndTexts) {
    struct FindCase {
        const char* name;
        std::function<std::optional<uint32_t>()> run;
        std::optional<uint32_t> expected;
    };
    // Positions count from the start of the text, not from where the search began: in "abab" the
    // search from 1 returns 2. Starting at the length finds nothing and is allowed. An empty
    // needle is found at 0 in "abc", but an empty String has no match even for that. Ignoring case
    // works in both directions, whichever side has the capital letter.
    const FindCase cases[] = {
        {"FindChar, case-insensitive upper needle", [] { return String("abc").FindChar('B', 0, false); }, 1},
        {"FindChar, case-insensitive upper text", [] { return String("ABC").FindChar('c', 0, false); }, 2},
        {"FindChar, case-sensitive", [] { return String("abc").FindChar('B'); }, std::nullopt},
        {"FindChar from a position", [] { return String("abab").FindChar('a', 1); }, 2},
        {"FindChar from the length", [] { return String("abc").FindChar('c', 3); }, std::nullopt},
        {"Find, case-sensitive", [] { return String("abc").Find("BC"); }, std::nullopt},
        {"Find, not case-sensitive", [] { return String("abc").Find("BC", false); }, 1},
        {"Find an empty text", [] { return String("abc").Find(""); }, 0},
        {"Find in an empty String", [] { return kEmpty.Find(""); }, std::nullopt},
        {"Find in null", [] { return kNull.Find("a"); }, std::nullopt},
        {"Find, first of two", [] { return String("xabab").Find("ab"); }, 1},
        {"Find a String", [] { return String("xabab").Find(String("ba")); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The optional keeps a match at position 0 apart from no match.
        EXPECT_EQ(c.run(), c.expected);
    }
}

TEST(String, StartsAndEndsWith) {
    struct AffixCase {
        const char* text;
        const char* affix;
        bool caseSensitive;
        bool starts;
        bool ends;
    };
    // An affix longer than the text must simply fail. For "ab" and "abc" the start of the tail
    // would be 2 - 3, which wraps around in unsigned arithmetic unless the lengths are compared
    // first.
    const AffixCase cases[] = {
        {"abcab", "ab", true, true, true},  {"abcab", "AB", true, false, false},
        {"abcab", "AB", false, true, true}, {"abc", "", true, true, true},  // an empty affix always matches
        {"", "", true, true, true},         {"ab", "abc", true, false, false},  // longer than the text
        {"abc", "bc", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.affix);
        EXPECT_EQ(String(c.text).StartsWith(c.affix, c.caseSensitive), c.starts);
        EXPECT_EQ(String(c.text).EndsWith(c.affix, c.caseSensitive), c.ends);
    }
}

TEST(String, SplitsIntoFields) {
    // nullptr is a null field, "" an empty, non-null one.
    struct SplitCase {
        // split is what the Split method stores in its vector, splitList what the SplitList
        // function returns. They differ for a text without content: Split gives one field that
        // keeps the null or empty flag, SplitList gives no field.
        const char* name;
        String text;
        std::vector<const char*> split;
        std::vector<const char*> splitList;
    };
    // Every separator ends a field, so "a,,b," has four. What follows a separator at the end is
    // null, while a gap between two separators is empty; the flag tells the two cases apart.
    const SplitCase cases[] = {
        {"empty inner field, separator at the end",
         "a,,b,",
         {"a", "", "b", nullptr},
         {"a", "", "b", nullptr}},
        {"empty text", kEmpty, {""}, {}},
        {"null text", kNull, {nullptr}, {}},
        {"no separator", "abc", {"abc"}, {"abc"}},
        {"separator first", ",a", {"", "a"}, {"", "a"}},
        {"only the separator", ",", {"", nullptr}, {"", nullptr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with an old entry to show that Split replaces the vector's content and does not
        // append to it.
        std::vector<String> fields{String("left over")};
        c.text.Split(',', fields);
        // Must be fatal, because the loop below indexes both vectors with the same i.
        ASSERT_EQ(fields.size(), c.split.size());
        for (std::size_t i = 0; i < fields.size(); ++i)
            ExpectText(fields[i], c.split[i]);

        const std::vector<String> list = String::SplitList(',', c.text);
        ASSERT_EQ(list.size(), c.splitList.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            ExpectText(list[i], c.splitList[i]);
    }
}

TEST(String, ToWideEndsInTwoNulUnits) {
    // A null String still converts to a buffer that can be read, so callers need no null check
    // before using the result.
    const auto nullWide = kNull.ToWide();
    ASSERT_NE(nullWide, nullptr);
    EXPECT_EQ(nullWide[0], u'\0');
    EXPECT_EQ(nullWide[1], u'\0');

    const auto wide = String("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80").ToWide();
    // The last character lies beyond U+FFFF and takes two units: 0x1F600 - 0x10000 = 0xF600, whose
    // upper ten bits give D83D and whose lower ten give DE00. With three single units and two NULs
    // that makes seven.
    const std::u16string expected{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0, 0};
    // The explicit size reads the two closing NULs too; built from the pointer alone, the text
    // would stop before them.
    EXPECT_EQ(std::u16string(wide.get(), expected.size()), expected);
}

TEST(String, ToWideSeesTheCForm) {
    String padded("ab");
    padded.SetLength(4);
    const auto wide = padded.ToWide();
    EXPECT_EQ(std::u16string(wide.get()), u"ab");
}

TEST(String, FormatsWithFmtAndStreams) {
    // The width in the format specification applies to String as to other text: c is padded on the
    // left to three characters.
    EXPECT_EQ(fmt::format("[{}|{:>3}]", String("ab"), String("c")), "[ab|  c]");
    std::ostringstream out;
    // Streaming a null String writes nothing, not a marker such as (null).
    out << String("x") << kNull;
    EXPECT_EQ(out.str(), "x");
}

}  // namespace
