/*
 * Pins the JSON form of typed values from both sides: the exact text written for a state, and the
 * rule that a text reads as a whole state or as nothing. Fixed tables go through FromJsonText and
 * ToJsonText one case at a time, each with a state that has the single member "k". RichState
 * supplies one large state, which serves the round trip and is also the seed text for the random
 * edits. Read and One are small adapters that the tests share, and PrintTo makes a failed
 * comparison readable.
 */
#include "controller/typed_value_json.h"

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

namespace Util {
// Failure messages show values in their JSON form.
void PrintTo(const TypedValue& value, std::ostream* out) {
    *out << Json::FastWriter().write(TypedValueJson::Encode(value));
}
}  // namespace Util

namespace {

using Util::TypedValue;
using Util::TypedValueArray;
using Util::TypedValueDictionary;
using namespace Util::TypedValueJson;

std::optional<TypedValueDictionary> Read(const std::string& text) {
    // The size leaves out the string's closing NUL, so the byte FromJsonText examines as the last
    // one is the last character of the text itself.
    return FromJsonText(text.data(), text.size());
}

TEST(TypedValueJson, WritesTheStyledLayout) {
    TypedValueDictionary state;
    // The suffix chooses the kind: 1u lands in the unsigned alternative and is written as "UInt",
    // while a plain 1 would be stored as "Int".
    state[String("Major Version")] = 1u;
    EXPECT_EQ(ToJsonText(state),
              "{\n"
              "   \"Major Version\" : {\n"
              "      \"Type\" : \"UInt\",\n"
              "      \"Value\" : 1\n"
              "   }\n"
              "}\n");

    // Keys inserted B, A come out A first; empty containers stay on their line.
    TypedValueDictionary nested;
    nested[String("B")] = TypedValue(TypedValueArray{});
    nested[String("A")] = TypedValue(TypedValueArray{TypedValue(TypedValueDictionary{})});
    EXPECT_EQ(ToJsonText(nested),
              "{\n"
              "   \"A\" : {\n"
              "      \"Type\" : \"Array\",\n"
              "      \"Value\" : [\n"
              "         {\n"
              "            \"Type\" : \"Dictionary\",\n"
              "            \"Value\" : {}\n"
              "         }\n"
              "      ]\n"
              "   },\n"
              "   \"B\" : {\n"
              "      \"Type\" : \"Array\",\n"
              "      \"Value\" : []\n"
              "   }\n"
              "}\n");
}

TEST(TypedValueJson, WritesEachKindExactly) {
    // `written` is the literal text expected after "Value" : in the output, so a case fixes number
    // formatting and escaping as well as the kind name in `type`.
    struct Case {
        const char* name;
        TypedValue value;
        const char* type;
        const char* written;
    };
    // The largest unsigned value would show up as -1 if it passed through a signed conversion.
    // 0.1f is widened to double before it is written, hence the digits after 0.1000000. The bytes
    // FF 00 41 42 fill one group of three, "/wBB", and leave one byte over, which gives "Qg=="
    // with two padding signs.
    const Case cases[] = {
        {"unsigned", TypedValue(4294967295u), "UInt", "4294967295"},
        {"negative int", TypedValue(int32_t{-5}), "Int", "-5"},
        {"whole float without a decimal point", TypedValue(1.0f), "Float", "1"},  // JsonCpp alone writes 1.0
        {"negative whole float", TypedValue(-3.0f), "Float", "-3"},
        {"float widened with 17 digits", TypedValue(0.1f), "Float", "0.10000000149011612"},
        {"half", TypedValue(0.5f), "Float", "0.5"},
        {"large float in exponent form", TypedValue(1e20f), "Float", "1.0000000200408773e+20"},
        {"negative zero keeps its sign", TypedValue(-0.0f), "Float", "-0.0"},
        {"infinity", TypedValue(std::numeric_limits<float>::infinity()), "Float", "null"},
        {"bool", TypedValue(true), "Bool", "true"},
        {"text with escapes", TypedValue(String("a\"b\\c\n")), "String", "\"a\\\"b\\\\c\\n\""},
        {"text ends at NUL", TypedValue(String(std::string("ab\0cd", 5))), "String", "\"ab\""},
        {"empty bytes", TypedValue(std::vector<uint8_t>{}), "Base64", "\"\""},
        {"bytes", TypedValue(std::vector<uint8_t>{0xFF, 0x00, 0x41, 0x42}), "Base64", "\"/wBBQg==\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case keeps the expected text down to the one member "k".
        TypedValueDictionary state;
        state[String("k")] = c.value;
        EXPECT_EQ(ToJsonText(state), std::string("{\n   \"k\" : {\n      \"Type\" : \"") + c.type +
                                         "\",\n      \"Value\" : " + c.written + "\n   }\n}\n");
    }
}

// Every alternative, the limits of each number kind and nesting of arrays in dictionaries in arrays.
TypedValueDictionary RichState() {
    TypedValueDictionary inner;
    inner[String("Gain")] = -0.25f;
    inner[String("Names")] =
        TypedValue(TypedValueArray{TypedValue(String("Überblick")), TypedValue(String(""))});
    // The items differ in shape on purpose: a filled dictionary, an empty array and an empty
    // dictionary, so that empty containers are also read back from inside an array.
    TypedValueArray elements{TypedValue(inner), TypedValue(TypedValueArray{}),
                             TypedValue(TypedValueDictionary{})};

    TypedValueDictionary state;
    state[String("DSP State")] = TypedValue(TypedValueArray{TypedValue(elements), TypedValue(inner)});
    state[String("UInt max")] = std::numeric_limits<uint32_t>::max();
    state[String("Int min")] = std::numeric_limits<int32_t>::min();
    state[String("Int max")] = std::numeric_limits<int32_t>::max();
    // Above 1e17 a whole float is written as a real with an exponent. On reading, Decode compares
    // the widened number with the float maximum, and this value must still pass because the limit
    // itself is allowed.
    state[String("Float max")] = std::numeric_limits<float>::max();
    state[String("Float lowest")] = std::numeric_limits<float>::lowest();
    state[String("Float denormal")] = std::numeric_limits<float>::denorm_min();
    state[String("Float tenth")] = 0.1f;
    // 16777216 is 2 to the power of 24 and takes the integer path of the writer, so the reader
    // meets an integer under "Float" and has to convert it back.
    state[String("Float whole")] = 16777216.0f;
    state[String("Float negative zero")] = -0.0f;
    state[String("Bool")] = false;
    state[String("Text")] = String("tab\tquote\"\xE2\x88\x92");
    // Seven bytes are two groups of three and one byte over, so the padded end of the base64 text
    // takes part in the round trip.
    state[String("Bytes")] = std::vector<uint8_t>{0, 1, 2, 253, 254, 255, 7};
    state[String("Context State")] = TypedValueDictionary{};
    return state;
}

TEST(TypedValueJson, EveryAlternativeRoundTrips) {
    const TypedValueDictionary state = RichState();
    const std::optional<TypedValueDictionary> read = Read(ToJsonText(state));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, state);
    // The comparison above cannot see a lost sign, because -0.0f == 0.0f is true; the sign bit has
    // to be asked for separately.
    const float negativeZero = *read->at(String("Float negative zero")).Get<float>();
    EXPECT_TRUE(std::signbit(negativeZero));
}

// The text of a state with one member "k" of the given kind and JSON value.
std::string One(const char* type, const char* value) {
    // One("UInt", "7") gives {"k": {"Type": "UInt", "Value": 7}} and a line break. `value` is
    // inserted as raw JSON, so a text value must bring its own quotes.
    return std::string("{\"k\": {\"Type\": \"") + type + "\", \"Value\": " + value + "}}\n";
}

TEST(TypedValueJson, ReadsWhatJsonCppConvertsAndNothingElse) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<TypedValue> expected;  // the value under "k", or none when the whole state fails
    };
    // The limits sit one step outside: 4294967296 is 2 to the power of 32 and 2147483648 is 2 to
    // the power of 31. A missing "Value" is treated differently by container: DecodeArray reads it
    // as null, which is 0 for "Int" but no array for "Array", while DecodeDictionary demands the
    // member and fails.
    const Case cases[] = {
        {"unsigned", One("UInt", "7"), TypedValue(7u)},
        {"integer under Float", One("Float", "2"), TypedValue(2.0f)},
        {"true under Float", One("Float", "true"), TypedValue(1.0f)},
        {"number under String", One("String", "12"), TypedValue(String("12"))},
        {"number under Bool", One("Bool", "1"), TypedValue(true)},
        {"fraction under Int is cut", One("Int", "1.5"), TypedValue(int32_t{1})},
        {"array item without a value reads as zero",
         "{\"k\": {\"Type\": \"Array\", \"Value\": [{\"Type\": \"Int\"}]}}",
         TypedValue(TypedValueArray{TypedValue(int32_t{0})})},
        {"comment", "// saved\n{\"k\": {\"Type\": \"UInt\", \"Value\": 3}}", TypedValue(3u)},
        // Values JsonCpp refuses to convert (it throws): the state reads as nothing.
        {"negative under UInt", One("UInt", "-5"), std::nullopt},
        {"UInt out of range", One("UInt", "4294967296"), std::nullopt},
        {"Int out of range", One("Int", "2147483648"), std::nullopt},
        {"text under Float", One("Float", "\"text\""), std::nullopt},
        {"text under Bool", One("Bool", "\"yes\""), std::nullopt},
        {"object under String", One("String", "{}"), std::nullopt},
        {"array under Base64", One("Base64", "[]"), std::nullopt},
        {"float beyond the float range", One("Float", "1e39"), std::nullopt},  // would be infinity
        // Shape errors.
        {"unknown kind", One("Double", "1"), std::nullopt},
        {"kind in the wrong case", One("uint", "1"), std::nullopt},
        {"member without a type", "{\"k\": {\"Value\": 1}}", std::nullopt},
        {"member without a value", "{\"k\": {\"Type\": \"UInt\"}}", std::nullopt},
        {"member that is no object", "{\"k\": 5}", std::nullopt},
        {"type that is no text", "{\"k\": {\"Type\": {}, \"Value\": 1}}", std::nullopt},
        {"array item that is no object", "{\"k\": {\"Type\": \"Array\", \"Value\": [5]}}", std::nullopt},
        {"array item of kind Array without a value",
         "{\"k\": {\"Type\": \"Array\", \"Value\": [{\"Type\": \"Array\"}]}}", std::nullopt},
        {"dictionary that is an array", "{\"k\": {\"Type\": \"Dictionary\", \"Value\": []}}", std::nullopt},
        {"root that is no object", "[{\"Type\": \"UInt\", \"Value\": 1}]", std::nullopt},
        {"truncated", "{\"k\": {\"Type\": \"UInt\", \"Value\": 1}", std::nullopt},
        {"no JSON", "not json", std::nullopt},
        {"nesting deeper than the reader allows", std::string(100000, '['), std::nullopt},  // JsonCpp throws
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TypedValueDictionary> read;
        // The assignment stands inside the macro so that an exception from the reader fails the
        // test with the case's name instead of ending it without one.
        ASSERT_NO_THROW(read = Read(c.text));
        if (!c.expected) {
            EXPECT_FALSE(read);
            continue;
        }
        ASSERT_TRUE(read);
        // The outer parentheses are needed: the preprocessor would otherwise split the macro's
        // arguments at the comma between the braces.
        EXPECT_EQ(*read, (TypedValueDictionary{{String("k"), *c.expected}}));
    }
}

TEST(TypedValueJson, ParsesTheFinalByteUnlessItIsBlank) {
    TypedValueDictionary state;
    state[String("Minor Version")] = 2u;
    std::string text = ToJsonText(state);
    // The steps below depend on this: the first pop_back must remove a line break and not the
    // closing brace.
    ASSERT_EQ(text.back(), '\n');

    EXPECT_EQ(Read(text), state);
    text.pop_back();  // ends with its "}" now
    EXPECT_EQ(Read(text), state);
    // Without its last "}" the text ends in the line break before it. That blank is dropped, and
    // the object that remains is never closed, so nothing is read.
    EXPECT_FALSE(Read(text.substr(0, text.size() - 1)));

    EXPECT_EQ(FromJsonText(nullptr, 0), TypedValueDictionary());
    EXPECT_EQ(FromJsonText("", 0), TypedValueDictionary());
    // A null pointer is accepted only together with a count of 0; with 5 it must be refused before
    // the last byte is looked at.
    EXPECT_FALSE(FromJsonText(nullptr, 5));
    EXPECT_EQ(Read("{}"), TypedValueDictionary());
}

TEST(TypedValueJson, MutatedTextNeverReadsHalfway) {
    const std::string valid = ToJsonText(RichState());
    // The seed is fixed and the generator's sequence is laid down by the C++ standard, so a
    // failing round comes back on every run.
    std::mt19937 random(20261215);
    for (int round = 0; round < 3000; ++round) {
        std::string text = valid;
        const int edits = 1 + static_cast<int>(random() % 3);
        // An earlier edit may have cut the text to nothing; the test for empty keeps the remainder
        // below from dividing by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 4) {
                case 0:
                    text[at] = static_cast<char>(random());
                    break;
                case 1:
                    text.erase(at, 1);
                    break;
                case 2:
                    // The literal holds 16 characters that matter to a JSON parser, such as
                    // braces, quotes and the letters of "true" and "null", so an insertion often
                    // changes the structure and not just a name.
                    text.insert(at, 1, "{}[]\",:0-.e\\tfnu"[random() % 16]);
                    break;
                case 3:
                    text.resize(at);
                    break;
            }
        }
        const std::optional<TypedValueDictionary> read = Read(text);
        // Refusal is a correct answer for a damaged text. The checks below concern only those
        // edits that left something readable.
        if (!read) continue;
        // What comes back is a whole state: it holds a value for every member of the text, and it writes out
        // to a text that reads again. (Not necessarily to the same values: JsonCpp writes a broken UTF-8
        // sequence as U+FFFD.)
        Json::Value root;
        ASSERT_TRUE(Json::Reader().parse(text, root));
        EXPECT_EQ(read->size(), root.size()) << text;
        const std::optional<TypedValueDictionary> again = Read(ToJsonText(*read));
        ASSERT_TRUE(again) << text;
        EXPECT_EQ(again->size(), read->size()) << text;
    }
}

}  // namespace
