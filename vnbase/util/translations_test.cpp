/*
 * Checks the code conversions and the lookup through tables of cases. The fixture fills one table
 * with entries of different lengths, and each row sets the language anew before translating, so
 * rows do not depend on each other.
 */
#include "vnbase/util/translations.h"

#include <gtest/gtest.h>

namespace {

using Util::Language;

TEST(LanguageFromCode, MatchesWholeCodesInAnyCase) {
    struct Case {
        const char* code;
        Language expected;
    };
    const Case cases[] = {
        {"en", Language::English},    {"JA", Language::Japanese},     {"de", Language::German},
        {"Fr", Language::French},     {"it", Language::Italian},      {"es", Language::Spanish},
        {"ko", Language::Korean},     {"pt", Language::Unrecognised}, {"en-US", Language::Unrecognised},
        {"", Language::Unrecognised},
    };
    for (const auto& c : cases) {
        // Names the failing row in the output, as the expectation itself is shared by all rows.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Util::LanguageFromCode(String(c.code)), c.expected);
    }
}

TEST(LanguageCode, FallsBackToEnglish) {
    EXPECT_EQ(Util::LanguageCode(Language::Korean), "ko");
    EXPECT_EQ(Util::LanguageCode(Language::Unrecognised), "en");
    // 42 lies outside the enumeration but fits its uint32_t base, so the cast is well defined.
    EXPECT_EQ(Util::LanguageCode(static_cast<Language>(42)), "en");
}

// GoogleTest builds a new fixture for each TEST_F, so language changes do not leak between tests.
class TranslationsTest : public ::testing::Test {
protected:
    TranslationsTest() {
        //                              en        ja        de            fr
        table.SetEntry(String("Band %1"), {String("Band %1"), String("バンド %1"), String("Band %1 (de)")});
        // "3 of 4" reaches this entry: the 3 is cut out and the 4 must stay in the key.
        table.SetEntry(String("%1 of 4"), {String("%1 of 4"), String(""), String("%1 von 4")});
        table.SetEntry(String("Open|Menu"), {String("Open"), String(""), String("Öffnen")});
        // Keys and texts hold a backslash and an n here, not a line break.
        table.SetEntry(String("Line one\\nLine two"),
                       {String(""), String(""), String("Zeile eins\\nZeile zwei"), String("Ligne")});
        // Four columns, indices 0 to 3: Italian (4) is the first index past the end, Korean (6)
        // lies further out.
        table.SetEntry(String("Ctrl"), {String("Ctrl"), String(""), String("Strg"), String("Ctrl (fr)")});
    }
    Util::Translations table;
};

TEST_F(TranslationsTest, TranslatesByLanguage) {
    struct Case {
        const char* name;
        Language language;
        const char* key;
        const char* context;
        const char* expected;
    };
    const Case cases[] = {
        {"plain key", Language::German, "Ctrl", "", "Strg"},
        {"number put back in place of %1", Language::German, "Band 12", "", "Band 12 (de)"},
        {"only the first number is cut out", Language::German, "3 of 4", "", "3 von 4"},
        {"context after |", Language::German, "Open", "Menu", "Öffnen"},
        {"same key without its context misses", Language::German, "Open", "", "Open"},
        {"line breaks travel as \\n both ways", Language::German, "Line one\nLine two", "",
         "Zeile eins\nZeile zwei"},
        {"unknown key", Language::German, "Cancel", "", "Cancel"},
        // Entries stop at French: the two columns past the end must not be read.
        {"entry shorter than the language", Language::Korean, "Ctrl", "", "Ctrl"},
        {"entry ending just before the language", Language::Italian, "Ctrl", "", "Ctrl"},
        {"unrecognised language", Language::Unrecognised, "Ctrl", "", "Ctrl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table.SetLanguage(c.language);
        EXPECT_EQ(table.Translate(String(c.key), String(c.context)), c.expected);
    }
}

TEST(Translations, EmptyTableReturnsTheKey) {
    Util::Translations table(Language::German);
    // A leaked lookup key would read "Band 12|Menu" instead.
    EXPECT_EQ(table.Translate(String("Band 12"), String("Menu")), "Band 12");
}

}  // namespace
