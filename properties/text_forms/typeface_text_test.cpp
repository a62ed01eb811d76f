/*
 * Checks the font text in both directions. Tables of cases fix the exact output of the writer and
 * what the reader accepts or refuses, with a trace naming the row that fails. Further tests tie
 * the two together: written texts must read back to an equal value, a German locale must change
 * nothing, and mutated texts must give either a refusal or a value with at least one family.
 */
#include "properties/text_forms/typeface_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "properties/text_forms/text_forms_test_support.h"

namespace {

using Plexa::FontFamily;
using Plexa::FontName;
using Plexa::FontResource;
using Plexa::FontStyle;
using Plexa::FontType;
using Plexa::FontWeight;
using Plexa::Typeface;

struct WriteCase {
    const char* name;
    Typeface typeface;
    const char* text;
};

TEST(TypefaceToText, WritesStyleWeightSizeAndFamilies) {
    // The last two rows use numbers without an enumerator. Kind 7 shows up in the text, while
    // weight 2 and style -1 vanish, because the writer only compares with Bold and Italic.
    const WriteCase cases[] = {
        {"generic", Typeface(FontType::Serif, 12.0f), "12.0pt serif"},
        {"fractional size", Typeface(FontType::Monospace, 10.5f), "10.5pt monospace"},
        {"bold italic resource",
         Typeface(FontResource{"UI/Roboto-Regular.ttf"}, 12.0f, FontWeight::Bold, FontStyle::Italic),
         "italic bold 12.0pt \"UI/Roboto-Regular.ttf\""},
        {"bold only", Typeface(FontType::SansSerif, 9.0f, FontWeight::Bold), "bold 9.0pt sans-serif"},
        {"names quoted only when needed",
         Typeface(std::vector<FontFamily>{FontName{"Arial"}, FontName{"Times New Roman"}, FontType::Serif},
                  14.0f),
         "14.0pt Arial \"Times New Roman\" serif"},
        {"no families ends in a blank", Typeface(std::vector<FontFamily>{}, 12.0f), "12.0pt "},
        {"unknown kind", Typeface(static_cast<FontType>(7), 12.0f), "12.0pt [Unknown FontType: 7]"},
        {"other weight and style values write no word",
         Typeface(FontType::Serif, 8.0f, static_cast<FontWeight>(2), static_cast<FontStyle>(-1)),
         "8.0pt serif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plexa::TypefaceToText(c.typeface).Utf8(), c.text);
    }
}

// The test goes byte by byte: the accented letter is the two bytes C3 A9, both outside ASCII, so
// the whole name is quoted and its bytes pass through unchanged.
TEST(QuoteFontName, QuotesAnythingButAsciiLettersAndDigits) {
    EXPECT_EQ(Plexa::QuoteFontName("Arial2").Utf8(), "Arial2");
    EXPECT_EQ(Plexa::QuoteFontName("").Utf8(), "");
    EXPECT_EQ(Plexa::QuoteFontName("a-b").Utf8(), "\"a-b\"");
    EXPECT_EQ(Plexa::QuoteFontName("Zapf\xC3\xA9").Utf8(), "\"Zapf\xC3\xA9\"");  // UTF-8 is no letter here
}

// An empty typeface marks a text that must be refused.
struct ReadCase {
    const char* name;
    const char* text;
    std::optional<Typeface> typeface;
};

TEST(TypefaceFromText, ReadsTheFontGrammar) {
    // Several rows follow from the order in which families are tried. "Serif" misses the
    // case-sensitive generic word and falls through to a plain name, and "serifs" stops after the
    // generic prefix. The bracket of "[Unknown FontType: 7]" starts neither a word nor a quoted
    // text, so that output of the writer cannot be read. "1.25e1" is 12.5.
    const ReadCase cases[] = {
        {"generic", "12pt serif", Typeface(FontType::Serif, 12.0f)},
        {"bold italic", "bold italic 9pt Arial",
         Typeface(FontName{"Arial"}, 9.0f, FontWeight::Bold, FontStyle::Italic)},
        {"italic bold", "italic bold 9pt Arial",
         Typeface(FontName{"Arial"}, 9.0f, FontWeight::Bold, FontStyle::Italic)},
        {"white space anywhere between parts", "  italic   14pt   \"Times New Roman\" serif",
         Typeface(std::vector<FontFamily>{FontName{"Times New Roman"}, FontType::Serif}, 14.0f,
                  FontWeight::Normal, FontStyle::Italic)},
        {"unquoted words are families each", "14pt Times New Roman",
         Typeface(std::vector<FontFamily>{FontName{"Times"}, FontName{"New"}, FontName{"Roman"}}, 14.0f)},
        {"quoted resource", "12pt \"UI/Roboto-Regular.ttf\"",
         Typeface(FontResource{"UI/Roboto-Regular.ttf"}, 12.0f)},
        {"ttf not at the end is a name", "12pt \"a.ttf.bak\"", Typeface(FontName{"a.ttf.bak"}, 12.0f)},
        {"trailing blank", "12pt serif monospace ",
         Typeface(std::vector<FontFamily>{FontType::Serif, FontType::Monospace}, 12.0f)},
        {"text after the list ignored", "12pt serif, sans-serif", Typeface(FontType::Serif, 12.0f)},
        {"no word boundary after literals", "bolditalic12pt serif",
         Typeface(FontType::Serif, 12.0f, FontWeight::Bold, FontStyle::Italic)},
        {"generic prefix wins", "12pt serifs", Typeface(FontType::Serif, 12.0f)},
        {"sans-serif before serif", "12pt sans-serif", Typeface(FontType::SansSerif, 12.0f)},
        {"tabs and newlines are white space", "\t10pt\nmonospace\r\vserif",
         Typeface(std::vector<FontFamily>{FontType::Monospace, FontType::Serif}, 10.0f)},
        {"fraction and exponent", "1.25e1pt serif", Typeface(FontType::Serif, 12.5f)},
        {"blank before pt", "12 pt serif", std::nullopt},
        {"no family", "12pt", std::nullopt},
        {"no size", "pt serif", std::nullopt},
        {"empty quotes", "12pt \"\"", std::nullopt},
        {"unclosed quote", "12pt \"Arial", std::nullopt},
        {"weight twice", "bold bold 12pt serif", std::nullopt},
        {"literals are case-sensitive", "Bold 12pt serif", std::nullopt},
        {"capitals name no generic", "12pt Serif", Typeface(FontName{"Serif"}, 12.0f)},
        {"empty", "", std::nullopt},
        {"unknown kind text", "12.0pt [Unknown FontType: 7]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares two optionals: a refused row passes only if the reader gives no value, an
        // accepted one only if all four fields are equal.
        EXPECT_EQ(Plexa::TypefaceFromText(c.text), c.typeface);
    }
}

TEST(TypefaceFromText, ReadsBackWhatItWrites) {
    // The sizes are chosen for the number format. 0.1 and 1e-7 have no exact float, so their text
    // must lead back to the same nearest one. 16777217 is 2^24 + 1, which a float cannot hold; the
    // literal already rounds to 16777216 and that value makes the trip. The accented name has to
    // travel in quotes.
    const Typeface typefaces[] = {
        Typeface(FontType::Serif, 12.0f),
        Typeface(FontResource{"UI/Roboto-Regular.ttf"}, 12.0f, FontWeight::Bold, FontStyle::Italic),
        Typeface(std::vector<FontFamily>{FontName{"Noto Sans"}, FontName{"DejaVu"}, FontType::Monospace,
                                         FontType::SansSerif},
                 0.1f, FontWeight::Normal, FontStyle::Italic),
        Typeface(FontName{"x"}, 1e-7f, FontWeight::Bold),
        Typeface(FontName{"\xC3\xA9t\xC3\xA9"}, 16777217.0f),
    };
    for (const Typeface& typeface : typefaces) {
        const String text = Plexa::TypefaceToText(typeface);
        SCOPED_TRACE(text.Utf8());
        EXPECT_EQ(Plexa::TypefaceFromText(text), typeface);
        // And the text that comes back is the same text.
        EXPECT_EQ(Plexa::TypefaceToText(*Plexa::TypefaceFromText(text)), text);
    }
}

TEST(TypefaceText, IsUnchangedUnderAGermanNumericLocale) {
    // German number format has a decimal comma. Code that followed the C locale would write "10,5"
    // and stop reading "10.5" at the point. The object stays in scope for both checks.
    const TextFormsTesting::GermanNumericLocale german;
    EXPECT_EQ(Plexa::TypefaceToText(Typeface(FontType::Serif, 10.5f)).Utf8(), "10.5pt serif");
    EXPECT_EQ(Plexa::TypefaceFromText("10.5pt serif"), Typeface(FontType::Serif, 10.5f));
}

TEST(TypefaceFromText, SurvivesAnyText) {
    // The seeds cover a quoted resource, a trailing blank, an exponent, a one-letter name and a
    // "nan(1)" size, so that mutations start close to the branches of the reader.
    for (const std::string& text :
         TextFormsTesting::FuzzTexts({"italic bold 12.0pt \"UI/Roboto-Regular.ttf\"", "12pt serif monospace ",
                                      "bold 1e3pt \"a\" b", "nan(1)pt sans-serif"},
                                     5000)) {
        if (const std::optional<Typeface> typeface = Plexa::TypefaceFromText(text)) {
            // The reader gives a value only after it has stored a first family, so an empty list
            // here would mean that this rule broke. The text written afterwards is not compared;
            // the call only has to return.
            EXPECT_FALSE(typeface->families.empty()) << text;
            (void)Plexa::TypefaceToText(*typeface);
        }
    }
}

}  // namespace
