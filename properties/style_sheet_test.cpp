/*
 * Runs JSON texts through a stylesheet and compares what it answers afterwards: values, type
 * names, variable names, error codes and the kept serializer pointer. The fixture pairs one sheet
 * with a serializer that knows the test types, and two helpers write documents with one property
 * and a chain of variables. A load adds to what the sheet holds, and a failed one keeps what it
 * had read, so the tables of documents use a new sheet for each row. The last test compares no
 * values: it feeds altered and random texts and needs only that each load returns.
 */
#include "properties/style_sheet.h"

#include <locale.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "properties/property_serializer.h"
#include "properties/property_test_support.h"

namespace {

using Util::StyleSheet;

class StyleSheetTest : public ::testing::Test {
protected:
    // The types must be registered before a value is asked for: a property whose type name the
    // serializer does not know gives no value, even though the load accepted it.
    StyleSheetTest() { Util::Testing::RegisterTestTypes(serializer); }

    // Reduces the result to success or failure; tests that need the error code call the sheet
    // directly.
    bool Load(const std::string& json) {
        return sheet.AddPropertiesFromJSONString(json, &serializer).has_value();
    }

    // The stored value of a "Number" property, or none.
    std::optional<int> NumberOf(const char* className, const char* propertyName) {
        const auto found = sheet.GetProperty(className, propertyName);
        if (!found) return std::nullopt;
        // This form of any_cast throws bad_any_cast when another type is held, so asking for a
        // "Word" property here ends the test with an exception instead of returning none.
        return std::any_cast<int>(found->value);
    }

    // Declared before the sheet and therefore destroyed after it, since the sheet keeps only a
    // pointer that it does not own.
    Util::PropertySerializer serializer;
    StyleSheet sheet;
};

// A class "c" holding one "Number" property "P" with the given value text.
std::string OneProperty(const std::string& variables, const std::string& value) {
    // Both arguments are pasted in unescaped: variables must already be JSON members such as "w":
    // "3" (or empty, for an empty object), and value must hold no quote or backslash.
    return R"({"Variables": {)" + variables + R"(}, "Classes": [{"ClassName": "c", "Properties": [)" +
           R"({"PropertyName": "P", "PropertyType": "Number", "Value": ")" + value + R"("}]}]})";
}

// Variables v1 ... vCount, each referring to the next; the last holds "7".
std::string Chain(int count) {
    std::string variables;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) variables += ", ";
        // Chain(2) gives "v1": "var(v2)", "v2": "7". A property value of "var(v1)" adds the first
        // reference itself, so Chain(n) then takes n references in a row to reach "7".
        const std::string value = i == count ? "7" : "var(v" + std::to_string(i + 1) + ")";
        variables += "\"v" + std::to_string(i) + "\": \"" + value + "\"";
    }
    return variables;
}

TEST_F(StyleSheetTest, LoadsClassesAndParsesThroughTheSerializer) {
    // "Q" has a type that nobody registered, yet the load succeeds; the unknown type shows only as
    // a missing value when the property is read.
    EXPECT_TRUE(Load(R"({"Classes": [
        {"ClassName": "a", "Properties": [{"PropertyName": "P", "PropertyType": "Number", "Value": "12"},
                                          {"PropertyName": "Q", "PropertyType": "Unknown", "Value": "1"}]},
        {"ClassName": "b", "Properties": [{"PropertyName": "P", "PropertyType": "Word", "Value": 5}]}]})"));
    EXPECT_EQ(NumberOf("a", "P"), 12);
    EXPECT_EQ(sheet.GetProperty("a", "Q"), std::nullopt);  // type the serializer does not know
    EXPECT_EQ(sheet.GetProperty("a", "R"), std::nullopt);
    // A number where a text is expected counts as its text.
    const auto typed = sheet.GetPropertyAndType("b", "P");
    // ASSERT leaves the test here if the optional is empty, so the lines below can dereference it.
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->second, "Word");
    EXPECT_EQ(std::any_cast<String>(typed->first.value), "5");
}

TEST_F(StyleSheetTest, DocumentsThatStopTheLoad) {
    // One document with the state expected after its load. The stored flags are separate from the
    // result because a load can fail and still leave earlier entries, or succeed and store
    // nothing.
    struct LoadCase {
        const char* name;
        const char* json;
        bool result;
        bool classStored;     // class "a" with "P" = 1
        bool variableStored;  // variable "v"
    };
    // Rows use only class "a", property "P" and variable "v", so the same three questions fit each
    // of them. Where variables and a bad class meet, the variable is expected to stay, because
    // variables are read first.
    const LoadCase cases[] = {
        {"not JSON", R"({"Classes": [)", false, false, false},
        {"not an object", R"([1, 2])", false, false, false},
        {"no Classes loads nothing, not even variables", R"({"Variables": {"v": "1"}})", false, false, false},
        {"Classes a number: variables only", R"({"Variables": {"v": "1"}, "Classes": 5})", true, false, true},
        {"Classes an object: its member values",
         R"({"Classes": {"k": {"ClassName": "a", "Properties":
            [{"PropertyName": "P", "PropertyType": "Number", "Value": "1"}]}}})",
         true, true, false},
        {"empty class name stops, earlier kept",
         R"({"Variables": {"v": "1"}, "Classes": [
            {"ClassName": "a", "Properties": [{"PropertyName": "P", "PropertyType": "Number", "Value": "1"}]},
            {"ClassName": "", "Properties": []}]})",
         false, true, true},
        {"missing Properties stops", R"({"Classes": [{"ClassName": "a"}]})", false, false, false},
        {"Properties a number: no properties", R"({"Classes": [{"ClassName": "a", "Properties": 3}]})", true,
         false, false},
        {"empty value stops",
         R"({"Classes": [{"ClassName": "a", "Properties": [
            {"PropertyName": "P", "PropertyType": "Number", "Value": "1"},
            {"PropertyName": "Q", "PropertyType": "Number", "Value": ""}]}]})",
         false, true, false},
        // JsonCpp's asString throws for these; they must end the load, not the program.
        {"class name an array", R"({"Classes": [{"ClassName": ["a"], "Properties": []}]})", false, false,
         false},
        {"value an object",
         R"({"Classes": [{"ClassName": "a", "Properties": [
            {"PropertyName": "P", "PropertyType": "Number", "Value": {"x": 1}}]}]})",
         false, false, false},
        {"class not an object", R"({"Classes": [7]})", false, false, false},
        {"property not an object", R"({"Classes": [{"ClassName": "a", "Properties": ["P"]}]})", false, false,
         false},
        {"variable an array", R"({"Variables": {"v": [1]}, "Classes": []})", false, false, false},
        {"comments are allowed", "{\"Classes\": [] // none\n}", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A sheet shared between rows would still hold "P" or "v" from an earlier document and
        // hide a load that stored nothing.
        StyleSheet fresh;
        EXPECT_EQ(fresh.AddPropertiesFromJSONString(c.json, &serializer).has_value(), c.result);
        // Holds for the failing rows too: the serializer is set whether or not the document is
        // accepted.
        EXPECT_EQ(fresh.GetSerializer(), &serializer);
        EXPECT_EQ(fresh.GetProperty("a", "P").has_value(), c.classStored);
        EXPECT_EQ(fresh.GetVariableNames().size(), c.variableStored ? 1U : 0U);
    }
}

TEST_F(StyleSheetTest, AFailedLoadSaysWhichEntryStoppedIt) {
    struct Case {
        const char* name;
        const char* json;
        Util::StyleSheetError::Code code;
    } cases[] = {
        {"no document", "[1]", Util::StyleSheetError::kNotADocument},
        {"variable", R"({"Variables": {"v": [1]}, "Classes": []})", Util::StyleSheetError::kBadVariable},
        {"class", R"({"Classes": [7]})", Util::StyleSheetError::kBadClass},
        {"property", R"({"Classes": [{"ClassName": "a", "Properties": ["P"]}]})",
         Util::StyleSheetError::kBadProperty},
        {"unresolved",
         R"json({"Classes": [{"ClassName": "a", "Properties": [
            {"PropertyName": "P", "PropertyType": "Number", "Value": "var(none)"}]}]})json",
         Util::StyleSheetError::kUnresolved},
    };
    // Each document has a single defect, so the code can come from one cause only; the domain is
    // the same for all of them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StyleSheet fresh;
        const auto loaded = fresh.AddPropertiesFromJSONString(c.json, &serializer);
        // error() may be read only when there is no value, hence ASSERT and not EXPECT.
        ASSERT_FALSE(loaded.has_value());
        EXPECT_EQ(loaded.error().GetCode(), c.code);
        EXPECT_EQ(loaded.error().GetDomain(), "StyleSheet");
    }
}

TEST_F(StyleSheetTest, ResolvesChainsOfAtMostEightReferences) {
    // The property's own "var(v1)" counts as the first reference and "var(v8)", held by v7, as the
    // eighth, which is exactly kMaxVariableDepth.
    EXPECT_TRUE(Load(OneProperty(Chain(8), "var(v1)")));
    EXPECT_EQ(NumberOf("c", "P"), 7);

    // Needs its own sheet: the first one already answers 7 for this class and property, and a
    // failed load would leave that in place.
    StyleSheet nine;
    EXPECT_FALSE(nine.AddPropertiesFromJSONString(OneProperty(Chain(9), "var(v1)"), &serializer));
    EXPECT_EQ(nine.GetProperty("c", "P"), std::nullopt);
    EXPECT_EQ(nine.GetVariableNames().size(), 9U);  // variables come before classes and stay
}

TEST_F(StyleSheetTest, CyclesAndMissingVariablesAreInvalid) {
    struct ResolveCase {
        const char* name;
        const char* text;
        std::optional<const char*> expected;
    };
    // The raw string needs the json delimiter because the text contains a parenthesis followed by
    // a quote, as in "var(b)", which would end a plain R"( string. The variable with the empty
    // name is there for "var()".
    EXPECT_TRUE(Load(R"json({"Variables": {"a": "var(b)", "b": "var(a)", "self": "var(self)", "": "empty",
                                     "plain": "x var(a)"}, "Classes": []})json"));
    // A row without an expected text must resolve to invalid. "var(plain)" ends at "x var(a)"
    // although a is part of a cycle: that text does not begin with "var(", so the chain stops
    // there.
    const ResolveCase cases[] = {
        {"cycle of two", "var(a)", std::nullopt},
        {"cycle of one", "var(self)", std::nullopt},
        {"missing", "var(nothing)", std::nullopt},
        {"empty name", "var()", "empty"},
        {"no closing parenthesis is plain", "var(a", "var(a"},
        {"embedded reference is plain", "x var(a)", "x var(a)"},
        {"value with an embedded reference", "var(plain)", "x var(a)"},
        {"case counts", "VAR(a)", "VAR(a)"},
        {"plain", "12", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const checked_value<String> resolved = sheet.ResolveVariables(c.text);
        // Compared before Value() is called, so a row that is wrongly invalid stops the test
        // instead of reading a value that is not there.
        ASSERT_EQ(resolved.IsValid(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(resolved.Value(), *c.expected);
        }
    }
}

TEST(StyleSheet, RecognisesVariableReferences) {
    struct ReferenceCase {
        const char* text;
        bool isReference;
        const char* name;
    };
    // "var(a)b)" shows that the name runs to the final parenthesis, not the first one. "var()" and
    // the plain texts both give an empty name, so only IsVariableReference tells them apart.
    constexpr ReferenceCase kCases[] = {
        {"var(x)", true, "x"},     {"var()", true, ""},    {"var(", false, ""}, {"var(x", false, ""},
        {"var(a)b)", true, "a)b"}, {" var(x)", false, ""}, {"", false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StyleSheet::IsVariableReference(c.text), c.isReference);
        EXPECT_EQ(StyleSheet::GetVariableName(c.text), c.name);
    }
}

TEST_F(StyleSheetTest, LaterPairsWinAndVariablesSortByBytes) {
    EXPECT_TRUE(Load(R"({"Variables": {"b": "1", "B": "2", "\u00e9": "3", "a": "4"}, "Classes": [
        {"ClassName": "c", "Properties": [{"PropertyName": "P", "PropertyType": "Word", "Value": "one"}]},
        {"ClassName": "c", "Properties": [{"PropertyName": "P", "PropertyType": "Number", "Value": "2"}]}]})"));
    const auto typed = sheet.GetPropertyAndType("c", "P");
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->second, "Number");
    EXPECT_EQ(NumberOf("c", "P"), 2);
    // The order is 0x42, 0x61, 0x62, 0xC3: upper case comes before lower case, and the last name
    // sorts at the end only if bytes compare as unsigned.
    EXPECT_EQ(sheet.GetVariableNames(), (std::vector<String>{"B", "a", "b", "\xc3\xa9"}));
}

TEST_F(StyleSheetTest, LaterLoadsSeeEarlierVariables) {
    EXPECT_TRUE(Load(R"({"Variables": {"w": "3"}, "Classes": []})"));
    // The second document has an empty "Variables" object, so "var(w)" can resolve only through
    // the variable kept from the first load.
    EXPECT_TRUE(Load(OneProperty("", "var(w)")));
    EXPECT_EQ(NumberOf("c", "P"), 3);
    // Clear takes the property and the variable away together, but the serializer pointer must
    // survive it for a reload.
    sheet.Clear();
    EXPECT_EQ(sheet.GetProperty("c", "P"), std::nullopt);
    EXPECT_TRUE(sheet.GetVariableNames().empty());
    EXPECT_EQ(sheet.GetSerializer(), &serializer);
}

// Numbers in the document become the same texts whatever C locale the host has set.
TEST_F(StyleSheetTest, NumberTextsIgnoreTheCLocale) {
    // A German locale writes a decimal comma, so a conversion that follows the C locale would
    // store "1,25" and "0,5". Both numbers are exact in binary, which keeps their texts short.
    const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t{});
    if (german == locale_t{})
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps.sh makes it)";
    // uselocale changes the calling thread only, and what it returns is needed to put the former
    // locale back.
    const locale_t previous = uselocale(german);
    const bool loaded =
        Load(R"json({"Variables": {"half": 0.5}, "Classes": [{"ClassName": "c", "Properties": [
        {"PropertyName": "P", "PropertyType": "Word", "Value": 1.25},
        {"PropertyName": "Q", "PropertyType": "Word", "Value": "var(half)"}]}]})json");
    // Restored before the locale is freed, since a locale in use must not be freed, and before the
    // ASSERT below, whose early return would leave the thread in German.
    uselocale(previous);
    freelocale(german);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(std::any_cast<String>(sheet.GetProperty("c", "P")->value), "1.25");
    EXPECT_EQ(std::any_cast<String>(sheet.GetProperty("c", "Q")->value), "0.5");
}

TEST(StyleSheet, AnswersNothingBeforeTheFirstLoad) {
    StyleSheet sheet;
    // The pair can be stored without a serializer, but its text cannot be parsed until a load has
    // supplied one, so both getters stay empty.
    sheet.SetProperty("c", "P", "Number", "1");
    EXPECT_EQ(sheet.GetProperty("c", "P"), std::nullopt);
    EXPECT_EQ(sheet.GetPropertyAndType("c", "P"), std::nullopt);
}

// ---- untrusted documents ----------------------------------------------------------------------------------

// Random and mutated documents: every load ends with a result, without a sanitizer report.
TEST_F(StyleSheetTest, SurvivesRandomAndMutatedDocuments) {
    // The seeds start the mutation near the interesting paths: a chain at the limit, a cycle,
    // nesting 3000 deep, and objects, numbers, a boolean and null where arrays and texts are
    // usual.
    const std::string seeds[] = {
        OneProperty(Chain(8), "var(v1)"),
        R"json({"Variables": {"a": "var(b)", "b": "var(a)"}, "Classes": [{"ClassName": "x", "Properties":
            [{"PropertyName": "P", "PropertyType": "Word", "Value": "$react(a.b)"}]}]})json",
        std::string(3000, '[') + std::string(3000, ']'),  // nesting beyond the reader's stack limit
        R"({"Classes": {"k": {"ClassName": 1.5, "Properties": {"p": {"PropertyName": true,
            "PropertyType": "Number", "Value": null}}}}})",
    };
    // JSON punctuation and the letters of keywords and references make edits likely to stay close
    // to valid input; the last three bytes add a control character and broken UTF-8.
    const std::string alphabet = "{}[]\",:\\/ var()$react0123456789.eE-+truefalsenull\x01\xff\xc3";
    // The fixed seed and the plain modulo give the same documents on each run and with each
    // standard library, so a failure can be repeated.
    std::mt19937 random(2187);
    for (const std::string& seed : seeds) {
        for (int round = 0; round < 400; ++round) {
            std::string text = seed;
            const int edits = 1 + static_cast<int>(random() % 8);
            // Between one and eight edits for each text; the check for an empty text keeps the
            // modulo below from dividing by zero.
            for (int e = 0; e < edits && !text.empty(); ++e) {
                const std::size_t at = random() % text.size();
                const char byte = alphabet[random() % alphabet.size()];
                switch (random() % 3) {
                    case 0:
                        text[at] = byte;
                        break;
                    case 1:
                        text.insert(at, 1, byte);
                        break;
                    default:
                        text.erase(at, 1);
                        break;
                }
            }
            // Results are dropped on purpose: a mutated document may load or fail, and both are
            // fine as long as the calls return.
            StyleSheet mutated;
            (void)mutated.AddPropertiesFromJSONString(text, &serializer);
            (void)mutated.GetProperty("c", "P");
        }
    }
    // Texts of 0 to 199 random bytes, with no valid document behind them, mostly exercise the
    // reader's early failures.
    for (int round = 0; round < 400; ++round) {
        std::string text(random() % 200, ' ');
        for (char& byte : text)
            byte = alphabet[random() % alphabet.size()];
        StyleSheet noise;
        (void)noise.AddPropertiesFromJSONString(text, &serializer);
    }
}

}  // namespace
