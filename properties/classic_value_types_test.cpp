/*
 * Checks the text forms of the registered property types, mostly through the serializer, as a
 * layout would use them. One table of texts drives the main check: each row is read, written back
 * and read again, under a point separator, a comma separator and a C locale whose decimal point is
 * a comma. Separate tests look at the values behind the texts, the fallbacks of refused reads, and
 * what registration does with names and value types. The same table also supplies starting texts
 * for the randomised test at the end.
 */
#include "properties/classic_value_types.h"

#include <langinfo.h>
#include <locale.h>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "vnbase/util/user_decimal_separator.h"

namespace {

using Util::PropertySerializer;

// One row: text is read as type, and the value must be written back as exactly the expected text,
// or the read must be refused.
struct TextCase {
    const char* name;
    const char* type;
    const char* text;
    const char* written;     // the text written back from the value read; nullptr when the text is refused
    bool localised = false;  // written with the program's decimal separator
};

// Rows expect the canonical form, not the input, so " 1 ,2 " comes back as "1, 2". The randomised
// test picks rows from here too, so a new row widens both checks.
const TextCase kTextCases[] = {
    {"point", "Point", "1,2", "1, 2"},
    {"point with a blank", "Point", "1, 2", "1, 2"},
    {"point with blanks around", "Point", " 1 ,2 ", "1, 2"},
    {"point of three", "Point", "1, 2, 3", nullptr},
    {"point of one", "Point", "1", nullptr},
    {"point with a final comma", "Point", "1,2,", nullptr},
    {"point with an empty field", "Point", "1,", "1, 0"},
    {"size", "Size", "3,4", "3, 4"},
    {"size not a number", "Size", "x,1", nullptr},
    {"rect", "Rect", "10, 20, 30, 40", "10, 20, 30, 40"},
    {"empty rect", "Rect", "10, 20, 0, 0", "10, 20, 0, 0"},
    // Extents past the 32-bit corners wrap instead of overflowing (no undefined behaviour from a file).
    {"rect past the corners", "Rect", "2147483647, 0, 2147483647, 1", "2147483647, 0, 2147483647, 1"},
    {"rect of three", "Rect", "1, 2, 3", nullptr},
    {"int", "Int", " +7 ", "7"},
    {"int empty", "Int", "", "0"},
    {"int blanks", "Int", "   ", "0"},
    {"int hexadecimal", "Int", "0x10", nullptr},
    {"int too large", "Int", "2147483648", nullptr},
    {"int smallest", "Int", "-2147483648", "-2147483648"},
    {"int full-width", "Int", "\xef\xbc\x91\xef\xbc\x92", "12"},
    {"uint", "UInt", "4294967295", "4294967295"},
    {"uint empty", "UInt", "", nullptr},
    {"uint negative", "UInt", "-1", nullptr},
    {"uint too large", "UInt", "4294967296", nullptr},
    {"float", "Float", "0.5", "0.500000", true},
    {"float with blanks", "Float", " 0.5 ", "0.500000", true},
    {"float with a comma", "Float", "1,5", "1.500000", true},
    {"float trailing text", "Float", "0.5x", nullptr},
    {"float empty", "Float", "", nullptr},
    {"float blanks", "Float", "  ", "0.000000", true},
    {"float infinity", "Float", "inf", nullptr},
    {"float not a number", "Float", "nan", nullptr},
    {"float two numbers", "Float", "1 2", nullptr},
    {"bool upper case", "Bool", "TRUE", "true"},
    {"bool mixed case", "Bool", "False", "false"},
    {"bool with a blank", "Bool", " true", nullptr},
    {"bool digit", "Bool", "1", nullptr},
    // Written with "." under any separator, so that the two fields read back everywhere.
    {"float range reversed", "Float Range", "1, 0", "0.000000, 1.000000"},
    {"float range in order", "Float Range", "-2.5,3", "-2.500000, 3.000000"},
    {"float range of equal bounds keeps their order", "Float Range", "0, -0", "0.000000, -0.000000"},
    {"float range of equal bounds, negative zero first", "Float Range", "-0, 0", "-0.000000, 0.000000"},
    {"float range of three", "Float Range", "1,5, 2", nullptr},
    {"uint range reversed", "UInt Range", "5,3", "3, 5"},
    {"uint range equal", "UInt Range", "5,5", "5, 5"},
    {"uint range negative", "UInt Range", "-1, 3", nullptr},
    {"colour with hash", "Color", "#ff0000", "FF0000"},
    {"colour with blanks", "Color", " FF0000 ", "FF0000"},
    {"colour with alpha", "Color", "FF0000.80", "FF0000.80"},
    {"colour alpha separator not examined", "Color", "FF0000x80", "FF0000.80"},
    {"colour zero-filled", "Color", "00007f", "00007F"},
    {"colour short", "Color", "FFF", nullptr},
    {"colour of seven", "Color", "#FF00000", nullptr},
    {"colour two hashes", "Color", "##FF0000", nullptr},
    {"colour not hexadecimal", "Color", "GG0000", nullptr},
    // Two hexadecimal digits per channel and nothing else: these pairs once read as " F" and "+F".
    {"colour pair with a blank", "Color", "0 FF00", nullptr},
    {"colour pair with a sign", "Color", "+FFF00", nullptr},
    {"colour alpha pair with a sign", "Color", "FF0000.+8", nullptr},
    {"checked int invalid", "Checked Int", "invalid", "invalid"},
    {"checked int other case", "Checked Int", "Invalid", "invalid"},
    {"checked int not a number", "Checked Int", "abc", "invalid"},
    {"checked int", "Checked Int", "5", "5"},
    {"checked uint negative", "Checked UInt", "-1", "invalid"},
    {"checked point", "Checked Point", "1,2", "1, 2"},
    {"checked float", "Checked Float", "0.25", "0.250000", true},
    {"checked rect", "Checked Rect", "abc", "invalid"},
    {"checked colour", "Checked Color", "#00FF00", "00FF00"},
    {"checked colour invalid", "Checked Color", "invalid", "invalid"},
    {"string empty", "String", "", ""},
    {"key path", "KeyPath", "dsp.Tessaly.BYPASS", "dsp.Tessaly.BYPASS"},
    {"image", "Image", " UI/a.png ", " UI/a.png "},
    {"command", "CommandID", "Undo", "Undo"},
};

// Replaces every point in the text, so it suits rows whose points are all decimal points. A colour
// such as "FF0000.80" must not be marked localised, as its point is a fixed separator.
std::string Localised(const char* text, char separator) {
    std::string localised = text;
    for (char& byte : localised) {
        if (byte == '.') byte = separator;
    }
    return localised;
}

void CheckTextForms(char separator) {
    // The guard needs a name: an unnamed temporary would end with this statement, before any row
    // was read.
    const Util::ScopedDecimalSeparatorOverride decimal(separator);
    PropertySerializer serializer;
    UI::RegisterPropertyTypes(serializer);
    for (const auto& c : kTextCases) {
        // Adds the row's name to failure messages, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        const auto read = serializer.DeserializeValue(c.type, c.text);
        // A mismatch either way fails: a refused row that reads, or an accepted row that does not.
        // ASSERT leaves the function, so later rows are not checked after such a failure.
        ASSERT_EQ(read.has_value(), c.written != nullptr);
        if (!read) continue;
        // These types give their whole result in the value and leave no scratch behind.
        EXPECT_FALSE(read->scratch.has_value());
        const auto written = serializer.SerializeValue(c.type, read->value, read->scratch);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->ToStdString(), c.localised ? Localised(c.written, separator) : c.written);
        // An empty text must still be a real one; the empty String row depends on this.
        EXPECT_FALSE(written->IsNull());
        // Reading what was written gives the same text again.
        const auto again = serializer.DeserializeValue(c.type, *written);
        // The written form must be a fixed point: " 0.5 " becomes "0.500000", which must read and
        // be written as "0.500000" again. Comparing texts also catches a sign change between 0 and
        // -0, which comparing floats would miss.
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(serializer.SerializeValue(c.type, again->value, again->scratch), written);
    }
}

TEST(ClassicValueTypes, TextFormsWithAPointSeparator) {
    CheckTextForms('.');
}
TEST(ClassicValueTypes, TextFormsWithACommaSeparator) {
    // Under a comma 0.5 is written "0,500000", while float ranges keep their points and so remain
    // two fields.
    CheckTextForms(',');
}

// The C library's locale belongs to the host; whatever it is, the texts stay the same.
TEST(ClassicValueTypes, TextFormsUnderAGermanCLocale) {
    const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t{});
    // A null locale means the system lacks it, which says nothing about the converters, so the
    // test is skipped instead of failed.
    if (german == locale_t{})
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps.sh makes it)";
    // uselocale switches the calling thread alone and returns the earlier locale, which is needed
    // to switch back.
    const locale_t previous = uselocale(german);
    // Confirms that the C library now uses a comma; without that the check below would prove
    // nothing.
    ASSERT_STREQ(nl_langinfo(RADIXCHAR), ",");
    // The program's separator is a point while the C library's is a comma, so a converter that
    // leaned on the C library would write "0,500000" and fail.
    CheckTextForms('.');
    // The thread must leave the locale before it is freed, because freeing one still in use is
    // undefined.
    uselocale(previous);
    freelocale(german);
}

TEST(ClassicValueTypes, ValuesRead) {
    PropertySerializer serializer;
    UI::RegisterPropertyTypes(serializer);
    const auto value = [&serializer](const char* type, const char* text) {
        // value() throws when the text is refused, and any_cast throws when the type differs, so
        // either ends the test as a failure.
        return serializer.DeserializeValue(type, text).value().value;
    };
    // The members run left, right, top, bottom with inclusive corners: 10 + 30 - 1 is 39 and 20 +
    // 40 - 1 is 59.
    EXPECT_EQ(std::any_cast<UI::Rect>(value("Rect", "10, 20, 30, 40")), (UI::Rect{10, 39, 20, 59}));
    // A width of 0 puts right one below left, here 9 against 10.
    EXPECT_EQ(std::any_cast<UI::Rect>(value("Rect", "10, 20, 0, 0")), (UI::Rect{10, 9, 20, 19}));
    // The read itself succeeds, and the refusal shows inside as an invalid value holding the empty
    // rectangle.
    EXPECT_EQ(std::any_cast<checked_value<UI::Rect>>(value("Checked Rect", "abc")),
              checked_value<UI::Rect>::Invalid(UI::Rect{0, -1, 0, -1}));
    EXPECT_EQ(std::any_cast<checked_value<int>>(value("Checked Int", "invalid")),
              checked_value<int>::Invalid(0));
    // The alpha written last lands in the top byte; a text without alpha gets 0xFF there, as the
    // next check shows.
    EXPECT_EQ(std::any_cast<unsigned>(value("Color", "FF0000.80")), 0x80FF0000U);
    EXPECT_EQ(std::any_cast<unsigned>(value("Color", "#ff0000")), 0xFFFF0000U);
    // Reversed bounds are put in order, so the text "5,3" gives 3 to 5.
    const auto range = std::any_cast<Controller::value_range<unsigned>>(value("UInt Range", "5,3"));
    EXPECT_EQ(range.min, 3U);
    EXPECT_EQ(range.max, 5U);
    EXPECT_FALSE(std::any_cast<String>(value("String", "")).IsNull());
    EXPECT_EQ(std::any_cast<float>(value("Float", "1,5")), 1.5F);
}

TEST(ClassicValueTypes, AFontIdReadsByNameOrNumberAndWritesWhatReadsBack) {
    PropertySerializer serializer;
    UI::RegisterPropertyTypes(serializer);
    struct Case {
        const char* text;
        // No id means the text must be refused; written is then not looked at.
        std::optional<unsigned> id;
        const char* written;
    };
    // Covers the first and last names, another letter case, a number that has a name and so is
    // written as that name, and the first number past the names.
    const Case cases[] = {
        {"DEFAULTFONT_NORMAL", 0U, "DEFAULTFONT_NORMAL"},
        {"defaultfont_small_bold", 3U, "DEFAULTFONT_SMALL_BOLD"},
        {"DEFAULTFONT_MONOSPACE", 16U, "DEFAULTFONT_MONOSPACE"},
        {"2", 2U, "DEFAULTFONT_SMALL"},
        {"17", 17U, "17"},  // past the names: a number, which reads back
        {"DEFAULTFONT_HUGE", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = serializer.DeserializeValue("Font", c.text);
        ASSERT_EQ(read.has_value(), c.id.has_value());
        if (!c.id) continue;
        EXPECT_EQ(std::any_cast<unsigned>(read->value), *c.id);
        // Compared as text because the written form may differ from the input: "2" comes back as
        // "DEFAULTFONT_SMALL".
        EXPECT_EQ(serializer.SerializeValue("Font", read->value, std::any()), String(c.written));
    }
}

TEST(ClassicValueTypes, AColourPairWithANulIsRefused) {
    // The explicit length keeps the NUL inside the text, where a plain C string would end after
    // the first F. At six bytes the text has the length of a colour, so the digit check has to
    // refuse it.
    EXPECT_FALSE(UI::ColorFromText(String(std::string("F\0FF00", 6))).IsValid());
    // Nine bytes again match a valid length, this time with the NUL as the second digit of alpha.
    EXPECT_FALSE(UI::ColorFromText(String(std::string("FF0000.8\0", 9))).IsValid());
}

TEST(ClassicValueTypes, FallbacksOfTheReaders) {
    // Comparing whole checked values covers both the flag and the fallback it carries.
    EXPECT_EQ(UI::SizeFromText("x"), checked_value<UI::Size>::Invalid(UI::Size{-1, -1}));
    EXPECT_EQ(UI::PointFromText("x"), checked_value<UI::Point>::Invalid(UI::Point{0, 0}));
    const auto range = UI::FloatRangeFromText("x").Value();
    // Minimum above maximum, which a successful read cannot give since it orders the bounds.
    EXPECT_EQ(range.min, 1.0F);
    EXPECT_EQ(range.max, 0.0F);
    EXPECT_EQ(UI::ColorToString(0x80FF0000U, true), "#FF0000.80");
    // Full alpha leaves no suffix, and the small channels keep their leading zeros.
    EXPECT_EQ(UI::ColorToString(0xFF00007FU, true), "#00007F");
}

TEST(ClassicValueTypes, RegistrationKeepsEarlierRecords) {
    PropertySerializer serializer;
    // Takes the name "Int" first, with a writer that could not be confused with the standard one.
    EXPECT_TRUE(serializer.RegisterType<int>(
        "Int", [](const int&) { return String("mine"); },
        [](const String&) { return checked_value<int>(1); }));
    UI::RegisterPropertyTypes(serializer);
    EXPECT_EQ(serializer.GetTypeCount(), 22U);  // "Class", the twenty and "Font"
    // The early writer still answers, so the later registration did not replace it.
    EXPECT_EQ(serializer.SerializeValue("Int", std::any(5), std::any()), String("mine"));
    EXPECT_EQ(serializer.SerializeValue("UInt", std::any(5U), std::any()), String("5"));
    // A value of another type than the registration's has no text.
    EXPECT_EQ(serializer.SerializeValue("UInt", std::any(5.0F), std::any()), std::nullopt);
    // The value's type must match exactly: an int is not converted for "Float", even though the
    // number would fit.
    EXPECT_EQ(serializer.SerializeValue("Float", std::any(1), std::any()), std::nullopt);
}

TEST(ClassicValueTypes, TypesSharingAValueShareTheirBinding) {
    PropertySerializer serializer;
    UI::RegisterPropertyTypes(serializer);
    const auto testOf = [&serializer](const char* type) {
        // target gives a pointer to the function stored in bindingTest, so comparing what it
        // points to shows whether two types use the same function.
        return *serializer.FindType(type)->bindingTest.target<bool (*)(const std::any&)>();
    };
    EXPECT_EQ(testOf("String"), testOf("KeyPath"));
    EXPECT_EQ(testOf("Image"), testOf("CommandID"));
    // Colour and unsigned are the same type, so "UInt" and "Color" share a test and differ in
    // their converters.
    EXPECT_EQ(testOf("UInt"), testOf("Color"));
    EXPECT_EQ(testOf("Checked UInt"), testOf("Checked Color"));
    EXPECT_NE(testOf("UInt"), testOf("Int"));
}

// Random and mutated texts through every reader: each gives a value or a refusal, nothing else.
TEST(ClassicValueTypes, ReadersSurviveRandomTexts) {
    PropertySerializer serializer;
    UI::RegisterPropertyTypes(serializer);
    // Each text goes to all of these whatever type its row was meant for, so 3000 rounds make
    // 45000 reads.
    const char* types[] = {"Int",          "UInt",  "Point",         "Size",          "Rect",
                           "Checked Rect", "Float", "Checked Float", "Bool",          "Float Range",
                           "UInt Range",   "Color", "Checked Color", "Checked Point", "String"};
    // Bytes are drawn one at a time, so the multi-byte characters in here are usually torn apart
    // and give malformed UTF-8.
    const std::string alphabet = "0123456789abcdefABCDEFx#.,+- \t\xef\xbc\x91\xe2\x88\x92invalid";
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(61);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Even rounds change one byte of a table text, which stays close to valid input; odd
        // rounds build a text of 0 to 23 random bytes.
        if (round % 2 == 0) {
            text = kTextCases[random() % std::size(kTextCases)].text;
            // An empty row is left alone, since taking a remainder by its size would divide by
            // zero.
            if (!text.empty()) text[random() % text.size()] = alphabet[random() % alphabet.size()];
        } else {
            text.resize(random() % 24);
            for (char& byte : text)
                byte = alphabet[random() % alphabet.size()];
        }
        for (const char* type : types) {
            if (const auto read = serializer.DeserializeValue(type, text)) {
                // A refusal is fine, but a value that was accepted must also have a text.
                EXPECT_TRUE(serializer.SerializeValue(type, read->value, read->scratch).has_value());
            }
        }
    }
}

}  // namespace
