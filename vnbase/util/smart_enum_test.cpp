/*
 * Tests the enumerations that VN_SMART_ENUM declares, along with the free functions beneath them.
 * The first tests go through two declared enumerations, checking values, value-to-name lookup and
 * text-to-value lookup. The later ones call NameEquals, TrimNames and EnsureNames directly on
 * hand-written tables, which allows separators, short buffers and an unset flag that a declared
 * enumeration does not offer. In those tables the names are pointers into the character storage,
 * so the storage has to stay in place while the names are read.
 */
#include "vnbase/util/smart_enum.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Entries that repeat a value, number on from an initialiser, and start below zero.
VN_SMART_ENUM(Numbering, int16_t, Minus = -2, Next, First = 7, Alias = 7, Third);

// Values taken from another enumeration's constants, as a toolkit's settings take a layout engine's.
enum EngineDirection : int32_t { kEngineColumn, kEngineColumnReverse, kEngineRow, kEngineRowReverse };
VN_SMART_ENUM(Direction, int32_t, Column = kEngineColumn, ColumnReverse = kEngineColumnReverse,
              Row = kEngineRow, RowReverse = kEngineRowReverse);

using ::testing::ElementsAre;

// Next takes -2 + 1 = -1, and Third counts on from Alias, giving 7 + 1 = 8.
TEST(SmartEnumDeclaration, NumbersOnFromThePreviousEntry) {
    EXPECT_THAT(Numbering::Values(), ElementsAre(-2, -1, 7, 7, 8));
    EXPECT_EQ(Numbering::DefinitionText(), "Minus = -2,Next,First = 7,Alias = 7,Third,");
    // Holds because the value is the only non-static member; the tables are all static.
    EXPECT_EQ(sizeof(Numbering), sizeof(int16_t));
}

// First and Alias are both 7, so the value cannot tell them apart and the scan in declaration
// order stops at First. No entry is 0, which gives a null pointer rather than an empty text.
TEST(SmartEnumNameOf, GivesTheFirstEnumeratorWithTheValue) {
    EXPECT_STREQ(Numbering::NameOf(7), "First");
    EXPECT_STREQ(Numbering::NameOf(Numbering::Alias), "First");
    EXPECT_STREQ(Numbering::NameOf(Numbering::Minus), "Minus");
    EXPECT_EQ(Numbering::NameOf(0), nullptr);
    EXPECT_STREQ(Direction::NameOf(Direction::Row), "Row");  // not the engine's name
}

struct FromNameCase {
    const char* name;
    const char* text;
    std::optional<Direction::Value> expected;
};

// Lengths must agree before any letter counts: "Ro" has 2 characters and "Row " has 4, so neither
// matches the 3 of "Row".
TEST(SmartEnumFromName, MatchesTheWholeNameIgnoringAsciiCase) {
    const FromNameCase cases[] = {
        {"as declared", "Row", Direction::Row},
        {"lower case", "row", Direction::Row},
        {"upper case", "ROW", Direction::Row},
        {"longer name sharing the start", "rowreverse", Direction::RowReverse},
        {"shorter name is not the longer one", "Column", Direction::Column},
        {"trailing blank", "Row ", std::nullopt},
        {"prefix of a name", "Ro", std::nullopt},
        {"name with its initialiser", "Row = kEngineRow", std::nullopt},
        {"the engine's constant", "kEngineRow", std::nullopt},
        {"empty", "", std::nullopt},
        {"null text", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is a const char* here, which selects the overload that accepts a null pointer.
        const auto found = Direction::FromName(c.text);
        const std::optional<Direction::Value> value =
            found ? std::optional<Direction::Value>(*found) : std::nullopt;
        EXPECT_EQ(value, c.expected);
        // The free function takes a string_view, which must not be built from a null pointer, so
        // the null case stops at the member overload.
        if (c.text != nullptr) {
            const auto parsed = SmartEnum::FromName<Direction>(c.text);
            const std::optional<Direction::Value> free =
                parsed ? std::optional<Direction::Value>(*parsed) : std::nullopt;
            EXPECT_EQ(free, c.expected);
        }
    }
}

TEST(SmartEnumFromName, AcceptsTextThatIsNotNulTerminated) {
    const std::string text = "columnReverse, and more";
    // The first 13 characters are exactly "columnReverse"; the view ends there with no NUL behind
    // it.
    EXPECT_EQ(Direction::FromName(std::string_view(text).substr(0, 13)), Direction::ColumnReverse);
    // The explicit length keeps the NUL as a fourth character, so the text is longer than "Row"
    // and does not match.
    EXPECT_EQ(Direction::FromName(std::string("Row\0", 4)), std::nullopt);
}

struct MatchCase {
    const char* name;
    const char* entry;
    const char* text;
    bool expected;
};

TEST(SmartEnumNameEquals, FoldsOnlyAsciiLetters) {
    const MatchCase cases[] = {
        {"letters fold", "MouseDown", "mOUSEdOWN", true},
        {"name ends at TAB", "Tabbed\tx", "tabbed", true},
        {"name ends at newline", "Lined\nx", "LINED", true},
        {"name ends at '='", "Eq=1", "eq", true},
        {"text stops inside the name", "ColumnReverse = 1", "Column", false},
        {"text runs past the name", "Column = 0", "ColumnReverse", false},
        {"'@' is not an upper-case '`'", "A@", "a`", false},  // folding by OR 0x20 would match these
        {"'[' is not an upper-case '{'", "[", "{", false},
        {"UTF-8 bytes compared exactly", "\xC3\x80", "\xC3\xA0", false},  // no locale folding of À and à
        {"same UTF-8 bytes", "\xC3\x80x", "\xC3\x80X", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SmartEnum::NameEquals(c.entry, c.text), c.expected);
    }
}

// Raw entries with the separators a declaration cannot produce (TAB, newline), cut in their own storage.
class TrimNamesTest : public ::testing::Test {
protected:
    static constexpr const char* kEntries[] = {"Plain", "Tabbed\tx", "Lined\ny", "Spaced = 3", "Eq=4"};
    // Must stay equal to the entries above joined in order, each with its comma, because TrimNames
    // computes offsets from the entry lengths and does not search the storage for commas.
    static constexpr char kDefinition[] = "Plain,Tabbed\tx,Lined\ny,Spaced = 3,Eq=4,";

    std::vector<char> storage{std::begin(kDefinition), std::end(kDefinition)};
    // Starts out null so that an entry TrimNames did not reach can be told from one it cut.
    std::vector<const char*> names = std::vector<const char*>(std::size(kEntries), nullptr);

    // Copies each name up to its NUL. Null pointers are replaced first, since a std::string must
    // not be built from one.
    std::vector<std::string> NameTexts() const {
        std::vector<std::string> texts;
        for (const char* name : names)
            texts.emplace_back(name != nullptr ? name : "(none)");
        return texts;
    }
};

TEST_F(TrimNamesTest, CutsEveryEntryAtItsFirstSeparator) {
    SmartEnum::TrimNames(kEntries, names, storage);
    EXPECT_THAT(NameTexts(), ElementsAre("Plain", "Tabbed", "Lined", "Spaced", "Eq"));
}

// The cut positions come from the raw entries, not from the storage, so the NULs written by the
// first run do not shift the second.
TEST_F(TrimNamesTest, RunningAgainChangesNothing) {
    SmartEnum::TrimNames(kEntries, names, storage);
    const std::vector<char> storageAfterFirst = storage;
    const std::vector<const char*> namesAfterFirst = names;
    SmartEnum::TrimNames(kEntries, names, storage);
    EXPECT_EQ(storage, storageAfterFirst);
    EXPECT_EQ(names, namesAfterFirst);
}

TEST_F(TrimNamesTest, NeverWritesPastTooShortStorage) {
    // That is 15 bytes. The second entry starts at 6 and its 8 characters end at 14, which fits;
    // the third would start at 15 and end at 22, so the loop returns and leaves the other names
    // null.
    storage.resize(std::strlen("Plain,Tabbed\tx,"));  // room for two entries only
    SmartEnum::TrimNames(kEntries, names, storage);
    EXPECT_THAT(NameTexts(), ElementsAre("Plain", "Tabbed", "(none)", "(none)", "(none)"));
}

TEST(SmartEnumEnsureNames, LeavesBuiltNamesUnchanged) {
    const std::vector<std::string> before = Direction::Names();
    const char* const rowName = Direction::NameOf(Direction::Row);
    Direction::EnsureNames();
    EXPECT_EQ(Direction::Names(), before);
    // Compares the pointers, not the characters: a name handed out earlier must keep its address.
    EXPECT_EQ(Direction::NameOf(Direction::Row), rowName);
}

// Many threads make the first build at once; under the thread sanitizer a missing lock or a flag published
// before the names shows up as a race, and without it as a torn name.
TEST(SmartEnumEnsureNames, ConcurrentFirstBuildsAgree) {
    static constexpr const char* kEntries[] = {"Alpha = 1", "Beta", "Gamma = 9"};
    // A flag allows just one build, so each round needs fresh storage, names and flag to race
    // again.
    for (int round = 0; round < 20; ++round) {
        char storage[] = "Alpha = 1,Beta,Gamma = 9,";
        const char* names[3] = {};
        std::atomic<bool> initialised{false};
        constexpr int kThreads = 8;
        std::barrier start(kThreads);
        std::vector<std::string> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index is captured by value because the loop changes t while the threads run.
            // Each thread writes only its own element of seen, which therefore needs no lock.
            threads.emplace_back([&, t] {
                // Holds the threads until all 8 have arrived, so that their first calls overlap.
                start.arrive_and_wait();
                SmartEnum::EnsureNames(initialised, kEntries, names, storage);
                // Reads the names in the same thread straight after the call, so a thread that
                // returned before the build was complete would record null or uncut names.
                seen[t] = std::string(names[0]) + "|" + names[1] + "|" + names[2];
            });
        }
        // Joining comes before seen is read and before the round's locals, which the threads use
        // by reference, are destroyed.
        for (auto& thread : threads)
            thread.join();
        for (const auto& text : seen)
            EXPECT_EQ(text, "Alpha|Beta|Gamma");
    }
}

}  // namespace
