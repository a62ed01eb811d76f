/*
 * Pins down how String fills numbered placeholders, prints integers and doubles, reads numbers and
 * booleans back, and formats brace fields. Most tests loop over a table and push the row's name or
 * input as a trace, so a failure tells which row broke. The decimal separator is state outside the
 * String objects: the StringNumber fixture sets it to "." before a test body runs, and tests that
 * need another one nest a second override inside. The last group puts a German numeric locale on
 * the thread and expects the same texts, which requires de_DE.UTF-8 on the machine.
 */
#include <langinfo.h>
#include <locale.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vnbase/util/string.h"
#include "vnbase/util/string_test_support.h"
#include "vnbase/util/user_decimal_separator.h"

namespace {

// A default-constructed String is null, while one built from "" is empty but not null. Both hold
// no text, yet the rows below can expect different results from them: NormalizeNumberText keeps
// null as null and "" as "".
const String kNullText;
const String kEmptyText("");

// ---- numbered arguments -----------------------------------------------------------------------------------

TEST(StringArg, FillsTheLowestPlaceholder) {
    // The pattern is a String rather than C text so that a row can start from a null or an empty
    // template. An expected nullptr stands for a null result, "" for an empty one that is not
    // null.
    struct ArgCase {
        const char* name;
        String pattern;
        std::vector<String> arguments;  // applied in order
        const char* expected;
    };
    // One call fills one placeholder: the lowest digit wins, then the leftmost of equal digits, so
    // "%1 %1" with x gives "x %1". A placeholder is a percent sign and a single digit, hence "%10"
    // becomes "x0". Without a placeholder the argument is appended, and appending an empty
    // argument to a null template leaves it null.
    const ArgCase cases[] = {
        {"lowest digit first", "%2 %1", {"x"}, "%2 x"},
        {"leftmost of equal digits", "%1 %1", {"x"}, "x %1"},
        {"one digit only", "%10", {"x"}, "x0"},
        {"second percent is the placeholder", "%%1", {"x"}, "%x"},
        {"no placeholder appends", "Value", {"x"}, "Valuex"},
        {"empty template", kEmptyText, {"x"}, "x"},
        {"null template, empty argument", kNullText, {kEmptyText}, nullptr},
        {"chained", "%1 and %2", {"x", "y"}, "x and y"},
        // An inserted placeholder is part of the next call's template.
        {"chained, argument holds a placeholder", "%1 and %2", {"%1", "y"}, "y and %2"},
        {"%0 comes before %1", "%1%0", {"a"}, "%1a"},
        {"placeholder at the end", "ab%3", {"x"}, "abx"},
        {"lone percent", "%", {"x"}, "%x"},
        {"percent at the end", "a%", {"x"}, "a%x"},
        {"null argument fills the placeholder", "a%1b", {kNullText}, "ab"},
        {"empty argument into a placeholder-only template", "%1", {kEmptyText}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Work on a copy, because the table is const and each call's result becomes the next
        // call's template. For "%1 and %2" the steps are "x and %2", then "x and y".
        String result = c.pattern;
        for (const auto& argument : c.arguments)
            result = result.Arg(argument);
        // Comparing with == would not do here, since null and empty Strings compare equal.
        ExpectText(result, c.expected);
    }
}

// Arg returns a new String. A caller may keep one template and fill it repeatedly, which would
// break if the first call edited the pattern in place.
TEST(StringArg, LeavesTheTemplateUnchanged) {
    const String pattern("%1!");
    EXPECT_EQ(pattern.Arg("x"), "x!");
    EXPECT_EQ(pattern, "%1!");
}

// ---- number formatting ------------------------------------------------------------------------------------

// The expected texts are written with "." as the user's decimal separator, whatever the machine's locale.
class StringNumber : public ::testing::Test {
    // The override is a member, so it is in force before the test body starts and ends after the
    // body's locals are gone. An override declared inside a test therefore nests within this one.
    Util::ScopedDecimalSeparatorOverride separator{'.'};
};

// The call is stored instead of its result because the table is built during static
// initialization, before any fixture exists. Formatting there would use whatever separator the
// machine has. The expected pointer is not owned, so its text must live as long as the table.
struct FormatCase {
    const char* name;
    std::function<String()> run;
    const char* expected;
};

// The 5 is the first decimal and 98 zeros follow, which makes 99 decimals, the cap on precision.
// These three strings must stay above kFormatCases: that table takes their c_str() while it is
// initialized, and objects in one file are initialized in the order they are defined.
const std::string k99Decimals = "1.5" + std::string(98, '0');
const std::string k99Zeros = "0." + std::string(99, '0');
const std::string k99DecimalsExponent = k99Decimals + "e+00";

// Radix 1 and 37 fall back to 10 in FromUInt, so 35 prints as Z in radix 36 and as 35 in radix 37.
// The 64-bit forms print radix 2 as decimal. Width pads the digits and does not count the sign: -5
// at width 3 is -005. With f and a precision p, a negative value closer to zero than 0.5 x 10^-p
// loses its minus sign: for p = 2 the bound is 0.005, so -0.004 gives 0.00 and -0.006 gives -0.01.
// Without a precision, negative zero keeps its sign.
const FormatCase kFormatCases[] = {
    {"FromUInt hexadecimal", [] { return String::FromUInt(255, 16); }, "FF"},
    {"FromUInt radix 1 is 10", [] { return String::FromUInt(5, 1); }, "5"},
    {"FromUInt radix 37 is 10", [] { return String::FromUInt(35, 37); }, "35"},
    {"FromUInt radix 36", [] { return String::FromUInt(35, 36); }, "Z"},
    {"FromUInt zero", [] { return String::FromUInt(0); }, "0"},
    {"FromUInt binary maximum", [] { return String::FromUInt(0xFFFFFFFFu, 2); },
     "11111111111111111111111111111111"},
    {"FromUInt width", [] { return String::FromUInt(7, 10, 3); }, "007"},
    {"FromUInt width shorter than the digits", [] { return String::FromUInt(1234, 10, 2); }, "1234"},
    {"FromInt width counts digits only", [] { return String::FromInt(-5, 10, 3); }, "-005"},
    {"FromInt minimum", [] { return String::FromInt(std::numeric_limits<int32_t>::min()); }, "-2147483648"},
    {"FromInt minimum hexadecimal", [] { return String::FromInt(std::numeric_limits<int32_t>::min(), 16); },
     "-80000000"},
    {"FromInt minimum with width",
     [] { return String::FromInt(std::numeric_limits<int32_t>::min(), 10, 12); }, "-002147483648"},
    {"FromUInt64 radix 2 is decimal", [] { return String::FromUInt64(8, 2); }, "8"},
    {"FromUInt64 hexadecimal maximum",
     [] { return String::FromUInt64(std::numeric_limits<uint64_t>::max(), 16); }, "FFFFFFFFFFFFFFFF"},
    {"FromUInt64 width", [] { return String::FromUInt64(10, 16, 4); }, "000A"},
    {"FromInt64 hexadecimal of -1", [] { return String::FromInt64(-1, 16); }, "FFFFFFFFFFFFFFFF"},
    {"FromInt64 minimum", [] { return String::FromInt64(std::numeric_limits<int64_t>::min()); },
     "-9223372036854775808"},
    {"FromInt64 width", [] { return String::FromInt64(-5, 10, 3); }, "-005"},
    // typed arguments
    {"ArgInt hexadecimal is the unsigned 32 bits", [] { return String("%1").ArgInt(-1, 16); }, "FFFFFFFF"},
    {"ArgInt decimal", [] { return String("%1").ArgInt(-1); }, "-1"},
    {"ArgUInt width", [] { return String("%1").ArgUInt(42, 10, 4); }, "0042"},
    {"Arg int", [] { return String("%1").Arg(-7); }, "-7"},
    {"Arg unsigned", [] { return String("%1").Arg(7u, 2); }, "111"},
    {"Arg short", [] { return String("%1").Arg(short{-5}, 3); }, "-005"},
    {"Arg unsigned short", [] { return String("%1").Arg(static_cast<unsigned short>(255), 16); }, "FF"},
    {"Arg long hexadecimal of -1", [] { return String("%1").Arg(-1L, 16); }, "FFFFFFFF"},
    // 64-bit long on Linux: a value beyond 32 bits is printed whole, not cut.
    {"Arg long beyond 32 bits", [] { return String("%1").Arg(0x100000000L, 16); }, "100000000"},
    {"Arg long decimal", [] { return String("%1").Arg(-5L, 10, 2); }, "-05"},
    {"Arg unsigned long", [] { return String("%1").Arg(255UL, 16); }, "FF"},
    {"Arg long long", [] { return String("%1").Arg(-5LL, 3); }, "-005"},
    {"Arg unsigned long long radix 2 is decimal", [] { return String("%1").Arg(255ULL, 2); }, "255"},
    {"Arg char", [] { return String("<%1>").Arg('c'); }, "<c>"},
    {"ArgFloat, no precision", [] { return String("%1").ArgFloat(1.5f); }, "1.500000"},
    {"ArgFloat widens the float", [] { return String("%1").ArgFloat(0.1f, 9); }, "0.100000001"},
    {"ArgFloat, letter", [] { return String("%1").ArgFloat(2.5f, 1, 'e'); }, "2.5e+00"},
    {"Arg double, -1 is no precision", [] { return String("%1").Arg(1.5, -1); }, "1.500000"},
    {"Arg double, other negative precision is 99", [] { return String("%1").Arg(1.5, -2, 'e'); },
     k99DecimalsExponent.c_str()},
    // The zero bound comes from the unclamped precision: 0.5 x 10^2 here.
    {"FromDouble, negative precision with f", [] { return String::FromDouble(1.5, -2, 'f'); },
     k99Zeros.c_str()},
    // FromDouble
    {"FromDouble, negative that prints as zero", [] { return String::FromDouble(-0.0001, 2, 'f'); }, "0.00"},
    {"FromDouble, just below the bound", [] { return String::FromDouble(-0.004, 2, 'f'); }, "0.00"},
    {"FromDouble, above the bound", [] { return String::FromDouble(-0.006, 2, 'f'); }, "-0.01"},
    {"FromDouble, precision 0", [] { return String::FromDouble(-0.4, 0, 'f'); }, "0"},
    {"FromDouble, negative zero without precision", [] { return String::FromDouble(-0.0); }, "-0.000000"},
    {"FromDouble, unknown letter is f", [] { return String::FromDouble(1.5, {}, 'q'); }, "1.500000"},
    {"FromDouble, precision capped at 99", [] { return String::FromDouble(1.5, 150, 'f'); },
     k99Decimals.c_str()},
    {"FromDouble, e", [] { return String::FromDouble(1234.5, {}, 'e'); }, "1.234500e+03"},
    {"FromDouble, E", [] { return String::FromDouble(1234.5, 2, 'E'); }, "1.23E+03"},
    {"FromDouble, g", [] { return String::FromDouble(0.0001, {}, 'g'); }, "0.0001"},
    {"FromDouble, G small", [] { return String::FromDouble(0.00001, {}, 'G'); }, "1E-05"},
    {"FromDouble, g precision", [] { return String::FromDouble(1234.5, 3, 'g'); }, "1.23e+03"},
    {"FromDouble, g drops zeros", [] { return String::FromDouble(100.0, {}, 'g'); }, "100"},
    {"FromDouble, ties to even", [] { return String::FromDouble(2.5, 0, 'f'); }, "2"},
    {"FromDouble, F infinity", [] { return String::FromDouble(HUGE_VAL, 2, 'F'); }, "INF"},
    {"FromDouble, f negative infinity", [] { return String::FromDouble(-HUGE_VAL); }, "-inf"},
};

// Negative numbers in hexadecimal depend on the function: FromInt prints a sign and the magnitude,
// as in -80000000, while ArgInt and FromInt64 print the two's complement bits, so -1 becomes eight
// or sixteen F. Moving a row from one function to another can therefore change its expected text.
TEST_F(StringNumber, FormatsTheStatedText) {
    for (const auto& c : kFormatCases) {
        SCOPED_TRACE(c.name);
        ExpectText(c.run(), c.expected);
    }
}

// The printf text of the C locale is the reference for every letter and precision.
TEST_F(StringNumber, FromDoubleMatchesCLocalePrintf) {
    // The fixed seed makes a failure repeatable: with the same standard library, every run tests
    // the same values.
    std::mt19937 random(20261215);
    // Together with the exponent this gives magnitudes below 10 x 10^30 = 1e31 of either sign, so
    // f has to print long integer parts as well as values far below its last decimal.
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    const char letters[] = {'e', 'f', 'g', 'E', 'F', 'G'};
    // nullopt leaves the precision out, which printf takes as 6. 99 is the largest precision that
    // FromDouble uses uncapped; a larger one would no longer match printf.
    const std::optional<int> precisions[] = {std::nullopt, 0, 1, 3, 6, 10, 17, 40, 99};
    for (int i = 0; i < 400; ++i) {
        const double value = mantissa(random) * std::pow(10.0, exponent(random));
        for (const char letter : letters) {
            for (const auto precision : precisions) {
                // Below the zero bound, f loses its minus sign on purpose (tested above).
                if ((letter == 'f' || letter == 'F') && precision && std::fabs(value) < 1.0) continue;
                // Precision 3 with letter e builds "%.3e"; no precision builds "%e".
                const std::string format =
                    std::string("%") + (precision ? "." + std::to_string(*precision) : "") + letter;
                // The longest text is f with precision 99 near 1e31: a sign, 31 digits, the point
                // and 99 decimals, 132 characters in all, so nothing is cut.
                char expected[1024];
                // The comparison holds as long as the thread's numeric locale prints ".", which is
                // also what the fixture sets for FromDouble.
                std::snprintf(expected, sizeof expected, format.c_str(), value);
                // A fatal assertion ends the test at the first mismatch; one formatting error
                // could otherwise report thousands of combinations.
                ASSERT_EQ(String::FromDouble(value, precision, letter), expected)
                    << format << " of " << value;
            }
        }
    }
}

// ---- the user's decimal separator -------------------------------------------------------------------------

TEST_F(StringNumber, FormatsWithTheUserDecimalSeparator) {
    struct SeparatorCase {
        char separator;
        const char* expected;
    };
    // The semicolon shows that the separator is an arbitrary character and not a choice between
    // point and comma.
    const SeparatorCase cases[] = {{',', "1,50"}, {'.', "1.50"}, {';', "1;50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.separator);
        // Hides the fixture's member of the same name and lasts for one iteration, so no row sees
        // the separator of the row before.
        const Util::ScopedDecimalSeparatorOverride separator(c.separator);
        EXPECT_EQ(String::FromDouble(1.5, 2, 'f'), c.expected);
        // Arg with a double and no letter uses f, so both calls must give the same text.
        EXPECT_EQ(String("%1").Arg(1.5, 2), c.expected);
    }
}

TEST_F(StringNumber, ParsesWithTheUserDecimalSeparator) {
    struct SeparatorCase {
        char separator;
        const char* text;
        std::optional<float> expected;
    };
    // A comma is read as a decimal separator even when the user's is ".". There is no grouping of
    // thousands: "1.000,5" has two separators and gives no value instead of 1000.5.
    const SeparatorCase cases[] = {
        {'.', "1,5", 1.5f},
        {',', "1,5", 1.5f},
        {',', "1.5", 1.5f},  // "." is always accepted
        {',', "1.000,5", std::nullopt},
        {';', "1;5", 1.5f},
        {';', " 1;5 ", 1.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.separator) + " " + c.text);
        const Util::ScopedDecimalSeparatorOverride separator(c.separator);
        // 1.5 is exact in binary, so comparing for equality needs no tolerance.
        EXPECT_EQ(String(c.text).ToFloat(), c.expected);
    }
}

// ---- parsing ----------------------------------------------------------------------------------------------

TEST_F(StringNumber, NormalizesNumberText) {
    struct NormalizeCase {
        const char* name;
        String text;
        const char* expected;
    };
    // Some literals are split in two because a hexadecimal escape takes in every hexadecimal digit
    // that follows it: "\x82" directly followed by 5 would be read as one escape. Joining the
    // pieces breaks the text. Blanks alone become empty, not null.
    const NormalizeCase cases[] = {
        {"null stays null", kNullText, nullptr},
        {"empty stays empty", kEmptyText, ""},
        {"comma and trimming", " 1,5 ", "1.5"},
        {"blanks only", "   ", ""},
        {"minus sign, full-width digits and stop", "\xE2\x88\x92\xEF\xBC\x91\xEF\xBC\x8E\xEF\xBC\x95",
         "-1.5"},
        {"ideographic full stop",
         "1\xE3\x80\x82"
         "5",
         "1.5"},
        {"full-width hyphen-minus",
         "\xEF\xBC\x8D"
         "3",
         "-3"},
        {"other characters stay", "\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectText(c.text.NormalizeNumberText(), c.expected);
    }
}

TEST_F(StringNumber, ToFloat) {
    struct FloatCase {
        const char* name;
        String text;
        std::optional<float> expected;
    };
    // An empty or null text has no value, but blanks alone are zero. The limits follow from
    // rounding to float: 3.4028235e38 lies nearest to FLT_MAX, while 3.4028236e38 is past the
    // midpoint to the next step and would become infinity, so it is refused. 1e39 fits a double
    // and still fails. Too small is not an error: 1e-50 gives 0. The hexadecimal form 0x1p3 is 1 x
    // 2^3 = 8.
    const FloatCase cases[] = {
        {"comma", "1,5", 1.5f},
        {"surrounding blanks", " 1.5 ", 1.5f},
        {"blanks only are zero", "   ", 0.0f},
        {"empty", kEmptyText, std::nullopt},
        {"null", kNullText, std::nullopt},
        {"two separators", "1.000,5", std::nullopt},
        {"minus sign U+2212",
         "\xE2\x88\x92"
         "2",
         -2.0f},
        {"full-width digits", "\xEF\xBC\x91\xEF\xBC\x92", 12.0f},
        {"exponent", "1e3", 1000.0f},
        {"plus and no leading digit", "+.5", 0.5f},
        {"hexadecimal form", "0x1p3", 8.0f},
        {"trailing text", "1.5x", std::nullopt},
        {"inner blank", "1 5", std::nullopt},
        {"word", "abc", std::nullopt},
        {"largest float", "3.4028235e38", FLT_MAX},
        {"underflow is finite", "1e-50", 0.0f},
        // Non-finite results would reach parameters and audio; none of them is a valid number.
        {"nan", "nan", std::nullopt},
        {"NaN with payload", "-nan(123)", std::nullopt},
        {"inf", "inf", std::nullopt},
        {"infinity", "-Infinity", std::nullopt},
        {"overflows double", "1e400", std::nullopt},
        {"overflows float", "1e39", std::nullopt},
        {"rounds to float infinity", "3.4028236e38", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is between optionals, so a parsed 0 and a missing value are told apart.
        EXPECT_EQ(c.text.ToFloat(), c.expected);
    }
}

TEST_F(StringNumber, ToInt) {
    struct IntCase {
        const char* name;
        String text;
        std::optional<int32_t> expected;
    };
    // Unlike ToFloat and ToUInt, an empty or null text is 0 here, so a caller cannot tell missing
    // text from "0". Text that is present must be a whole decimal number in range. 4294967296 is
    // 2^32 and would turn into 0 if the value were cut to 32 bits before the range check.
    const IntCase cases[] = {
        {"empty is zero", kEmptyText, 0},
        {"null is zero", kNullText, 0},
        {"blanks are zero", "   ", 0},
        {"full-width digits", "\xEF\xBC\x91\xEF\xBC\x92", 12},
        {"minimum", "-2147483648", std::numeric_limits<int32_t>::min()},
        {"maximum", "+2147483647", std::numeric_limits<int32_t>::max()},
        {"above the maximum", "2147483648", std::nullopt},
        {"below the minimum", "-2147483649", std::nullopt},
        {"beyond 32 bits", "4294967296", std::nullopt},
        {"far beyond 32 bits", "99999999999999", std::nullopt},
        {"trailing letters", "12abc", std::nullopt},
        {"sign only", "+", std::nullopt},
        {"two signs", "--1", std::nullopt},
        {"surrounding white space", "\t42 \n", 42},
        {"minus sign U+2212",
         "\xE2\x88\x92"
         "5",
         -5},
        {"decimal point", "1.5", std::nullopt},
        {"hexadecimal", "0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text.ToInt(), c.expected);
    }
}

TEST_F(StringNumber, ToUInt) {
    struct UIntCase {
        const char* name;
        String text;
        int radix;
        std::optional<uint32_t> expected;
    };
    // A digit must be smaller than the radix: z is 35 and passes in radix 36, 2 fails in radix 2,
    // and radix 1 leaves only 0. An unusable radix does not fall back to 10 as in FromUInt, it
    // accepts nothing. A hexadecimal prefix is refused even in radix 16. "100000000" in radix 16
    // is 2^32, one above the maximum.
    const UIntCase cases[] = {
        {"empty", kEmptyText, 10, std::nullopt},
        {"blanks", "   ", 10, std::nullopt},
        {"minus", "-1", 10, std::nullopt},
        {"maximum", "4294967295", 10, 4294967295u},
        {"beyond 32 bits", "4294967296", 10, std::nullopt},
        {"lower-case hexadecimal", "ff", 16, 255u},
        {"upper-case hexadecimal", " FF ", 16, 255u},
        {"0x prefix", "0x1F", 16, std::nullopt},
        {"plus", "+7", 10, 7u},
        {"letter beyond the radix", "g", 16, std::nullopt},
        {"radix 36", "z", 36, 35u},
        {"binary", "10", 2, 2u},
        {"digit beyond binary", "2", 2, std::nullopt},
        {"radix 1 knows only 0", "0", 1, 0u},
        {"radix 0 accepts nothing", "0", 0, std::nullopt},
        {"negative radix accepts nothing", "1", -5, std::nullopt},
        {"full-width digits", "\xEF\xBC\x91\xEF\xBC\x92", 10, 12u},
        {"hexadecimal maximum", "FFFFFFFF", 16, 0xFFFFFFFFu},
        {"hexadecimal beyond 32 bits", "100000000", 16, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text.ToUInt(c.radix), c.expected);
    }
}

TEST_F(StringNumber, ToBool) {
    struct BoolCase {
        String text;
        std::optional<bool> expected;
    };
    // The whole text must match: letter case is ignored, but nothing is trimmed, and "01" is not
    // taken as the number 1. This is stricter than the numeric parsers, which accept surrounding
    // blanks.
    const BoolCase cases[] = {
        {"TRUE", true},
        {"true", true},
        {"1", true},
        {"False", false},
        {"0", false},
        {" 1", std::nullopt},
        {"true ", std::nullopt},
        {"yes", std::nullopt},
        {kEmptyText, std::nullopt},
        {kNullText, std::nullopt},
        {"01", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.Utf8());
        EXPECT_EQ(c.text.ToBool(), c.expected);
    }
}

// ---- brace formatting -------------------------------------------------------------------------------------

TEST(StringFormat, FormatsFieldsInOrder) {
    // The fields mix String, std::string, C text and numbers, because each argument type needs its
    // own formatting support.
    EXPECT_EQ(String::Format("dsp.{}.{}", String("Tessaly"), 3), "dsp.Tessaly.3");
    const String element("Harmonizer");
    const std::string param("Gain");
    EXPECT_EQ(String::Format("{}/{}/{}", element, param, "dB"), "Harmonizer/Gain/dB");
    // A float prints as the shortest text that reads back to the same value, so 12.0f has no
    // decimals and 0.1f does not show its binary error.
    EXPECT_EQ(String::Format("{}", 12.0f), "12");
    EXPECT_EQ(String::Format("{}", 0.1f), "0.1");
    // An empty result of Format is not null, unlike a Join that produces no text.
    const String empty = String::Format("");
    EXPECT_FALSE(empty.IsNull());
    // Past the 500 bytes held in place.
    const std::string longText(2000, 'x');
    // 2000 bytes and one more character make 2001; the last field is written after the buffer has
    // already grown.
    EXPECT_EQ(String::Format("{}{}", longText, 'y').Length(), 2001u);
}

// ---- a host that set a German numeric locale changes nothing ----------------------------------------------

class GermanLocale : public ::testing::Test {
protected:
    // The order matters: create the locale, check it, then install it. A fatal failure here makes
    // GoogleTest skip the test body but still call TearDown.
    void SetUp() override {
        // The mask limits the change to number formatting. With no base locale given, the other
        // categories come from the C locale.
        german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t{});
        ASSERT_NE(german, locale_t{}) << "de_DE.UTF-8 is missing: run scripts/install-deps.sh";
        // uselocale changes the calling thread alone and returns the locale that was in force,
        // which TearDown needs to undo the switch.
        previous = uselocale(german);
        // The locale is really in force for the C library on this thread.
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.1f", 1.5);
        ASSERT_STREQ(printed, "1,5");
    }
    void TearDown() override {
        // Without the locale SetUp stopped before uselocale, so previous holds nothing that could
        // be restored.
        if (german == locale_t{}) return;
        // Switch back before freeing: a locale that is still in use by a thread must not be freed.
        uselocale(previous);
        freelocale(german);
    }

    // A null handle means that the locale could not be created; previous has a meaning only after
    // uselocale has run in SetUp.
    locale_t german{};
    locale_t previous{};
};

// This fixture does not derive from StringNumber, so the test sets the separator itself. Under
// this locale strtod would stop at the point and read "1.5" as 1, so the first line fails if
// parsing starts to follow the C locale.
TEST_F(GermanLocale, NumberTextIsUnchanged) {
    const Util::ScopedDecimalSeparatorOverride separator('.');
    EXPECT_EQ(String("1.5").ToFloat(), 1.5f);
    EXPECT_EQ(String("1,5").ToFloat(), 1.5f);
    EXPECT_EQ(String("-2.25e1").ToFloat(), -22.5f);
    EXPECT_EQ(String::FromDouble(1.5, 2, 'f'), "1.50");
    EXPECT_EQ(String::FromDouble(1234.5, {}, 'e'), "1.234500e+03");
    EXPECT_EQ(String("%1").Arg(0.25), "0.250000");
    EXPECT_EQ(String(" 12 ").ToInt(), 12);
    EXPECT_EQ(String("TRUE").ToBool(), true);
}

TEST_F(GermanLocale, BraceFormattingIgnoresLocaleAndSeparator) {
    // Locale and user separator both ask for a comma here, so a point in the results shows that
    // Format follows neither.
    const Util::ScopedDecimalSeparatorOverride separator(',');
    EXPECT_EQ(String::Format("{}", 1.5), "1.5");
    EXPECT_EQ(String::Format("{}", 12.0f), "12");
    EXPECT_EQ(String::Format("{:.2f}", 0.5), "0.50");
    // The user's separator still applies to the numbered-argument text.
    EXPECT_EQ(String::FromDouble(1.5, 2, 'f'), "1,50");
}

}  // namespace
