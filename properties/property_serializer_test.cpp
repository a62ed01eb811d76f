/*
 * Exercises the conversion between text and typed property values, first on a bare
 * PropertySerializer and then on properties kept in a PropertyHolder. Reading a property stores
 * the parsed value at once and returns a notice; the changed signal goes out when that notice
 * dies, so many checks hang on where a scope closes. Text of the form "$react(path)" instead looks
 * up a reporter in the key-value root given as context and connects the property to it. Writing
 * goes the other way and yields the react text, a variable reference or the style value. The
 * fixture shares one serializer, root and holder among the property tests.
 */
#include "properties/property_serializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "controller/key_value_coding.h"
#include "properties/property_test_support.h"

namespace {

using Util::PropertyHolder;
using Util::PropertySerializer;
using Util::Testing::EmitCounter;
using Util::Testing::TestReporter;

TEST(PropertySerializer, StartsWithTheClassTypeOnly) {
    PropertySerializer serializer;
    EXPECT_EQ(serializer.GetTypeCount(), 1U);
    ASSERT_NE(serializer.FindType("Class"), nullptr);
    // A name that is already taken is refused with false. The writer offered here would give "x",
    // so the "a b" expected below proves that the first record still does the work.
    EXPECT_FALSE(serializer.RegisterType<int>(
        "Class", [](const int&) { return String("x"); },
        [](const String&) { return checked_value<int>(1); }));
    // The built-in record stays.
    const auto text = serializer.SerializeValue(
        "Class", std::any(PropertyHolder::ClassList(std::vector<String>{"a", "b"})), std::any());
    EXPECT_EQ(text, String("a b"));
}

TEST(PropertySerializer, ClassTextForms) {
    PropertySerializer serializer;
    // Reading trims the ends and folds each run of blanks and tabs into one blank, yet keeps a
    // single String; ClassNames does the splitting into "a" and "b".
    const auto parsed = serializer.DeserializeValue("Class", "  a \t  b ");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_FALSE(parsed->scratch.has_value());
    const auto& list = std::any_cast<const PropertyHolder::ClassList&>(parsed->value);
    ASSERT_TRUE(std::holds_alternative<String>(list));
    EXPECT_EQ(std::get<String>(list), "a b");
    EXPECT_EQ(PropertyHolder::ClassNames(list), (std::vector<String>{"a", "b"}));

    // Empty text is a successful reading: it gives a String that is empty but not null, which
    // differs from a failed reading.
    const auto empty = serializer.DeserializeValue("Class", "");
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(std::get<String>(std::any_cast<const PropertyHolder::ClassList&>(empty->value)).IsNull());

    struct WriteCase {
        const char* name;
        PropertyHolder::ClassList list;
        const char* expected;
    };
    // Writing does not tidy as reading does: a list held as one text keeps its blanks, so " x  y "
    // comes back byte for byte. A vector of names is joined, and an empty vector gives an empty
    // text rather than no text.
    const WriteCase cases[] = {
        {"one text as it is", String(" x  y "), " x  y "},
        {"names joined by one blank", std::vector<String>{"a", "b"}, "a b"},
        {"no names", std::vector<String>{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serializer.SerializeValue("Class", std::any(c.list), std::any()), String(c.expected));
    }
}

TEST(PropertySerializer, ParsesReactExpressions) {
    struct ReactCase {
        const char* text;
        std::optional<std::string> keyPath;
    };
    // The match is exact and case-sensitive, from the first byte to the last, so a blank on either
    // side defeats it. The path ends at the final parenthesis, hence "$react(a))" gives "a)".
    // "$react()" is still an expression, with an empty path, and must be told apart from nullopt.
    const ReactCase cases[] = {
        {"$react(a.b)", "a.b"},       {"$react()", ""},
        {"$react(a", std::nullopt},   {"$React(a)", std::nullopt},
        {" $react(a)", std::nullopt}, {"$react(a) ", std::nullopt},
        {"$react(a))", "a)"},         {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PropertySerializer::ParseReactExpression(c.text), c.keyPath);
    }
}

TEST(PropertySerializer, UnknownTypesAndForeignValuesGiveNothing) {
    PropertySerializer serializer;
    Util::Testing::RegisterTestTypes(serializer);
    EXPECT_EQ(serializer.DeserializeValue("Nope", "1"), std::nullopt);
    EXPECT_EQ(serializer.SerializeValue("Nope", std::any(1), std::any()), std::nullopt);
    // The value's type must be exactly the registered one: a float is not converted for the int
    // type, so there is no text.
    EXPECT_EQ(serializer.SerializeValue("Number", std::any(1.0F), std::any()), std::nullopt);
    EXPECT_EQ(serializer.SerializeValue("Number", std::any(-3), std::any()), String("-3"));
    EXPECT_EQ(serializer.DeserializeValue("Number", "x"), std::nullopt);
    EXPECT_FALSE(serializer.CanBind("Nope", std::any()));
    EXPECT_TRUE(
        std::holds_alternative<PropertySerializer::NoDesignAidInfo>(serializer.GetDesignAidInfo("Nope")));
}

TEST(PropertySerializer, DeserializersReceiveTheirContext) {
    struct Context {
        int tag;
    };
    PropertySerializer serializer;
    std::vector<bool> seen;
    PropertySerializer::AdvancedTypeRegistrationInfo info;
    // The context type named here decides which stored context the deserializer is handed. The
    // lambda refers to a local vector, so that vector has to outlive the reads below.
    info.SetContextType<Context>().SetDeserializer(
        [&seen](const std::string&,
                const std::any& context) -> std::optional<Util::PropertyDeserializationResult> {
            seen.push_back(context.has_value());
            // The pointer form of any_cast gives null for an empty any instead of throwing, so the
            // first read, made before any SetContext, falls through to nullopt.
            if (const auto* held = std::any_cast<Context>(&context))
                return {{std::any(), std::any(held->tag)}};
            return std::nullopt;
        });
    EXPECT_TRUE(serializer.InsertType("Contextual", info));
    // The refused second insert leaves the first record in place, since the reads below still
    // reach its lambda.
    EXPECT_FALSE(serializer.InsertType("Contextual", PropertySerializer::AdvancedTypeRegistrationInfo()));

    EXPECT_EQ(serializer.DeserializeValue("Contextual", "x"), std::nullopt);  // never set: an empty context
    serializer.SetContext(Context{4});
    serializer.SetContext(Context{5});  // a new value replaces the old one
    const auto parsed = serializer.DeserializeValue("Contextual", "x");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(std::any_cast<int>(parsed->value), 5);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// ---- properties -------------------------------------------------------------------------------------------

class SerializedHolder : public ::testing::Test {
protected:
    SerializedHolder() {
        Util::Testing::RegisterTestTypes(serializer);
        // std::any matches exact types, so the cast to the base pointer settles which type a
        // lookup has to ask for. The map stores plain pointers and does not own the reporters.
        root["number"] = std::any(static_cast<Controller::KVCObject*>(&reporter));
        root["other"] = std::any(static_cast<Controller::KVCObject*>(&floatReporter));
        // The template argument is spelled out because &root alone would be deduced as a pointer
        // to KeyValueCodingMap, another context type.
        serializer.SetContext<Controller::KeyValueCoding*>(&root);
        width = holder.AddProperty<int>("Width", "Number", 1).entry;
        title = holder.AddProperty<String>("Title", "Word", String("t")).entry;
    }

    // Members die in reverse order, so the holder goes before the root and the reporters its
    // properties may be connected to.
    PropertySerializer serializer;
    TestReporter<int> reporter{33};
    TestReporter<float> floatReporter{1.5F};
    Controller::KeyValueCodingMap root;
    PropertyHolder holder;
    PropertyHolder::PropertyEntry* width = nullptr;
    PropertyHolder::PropertyEntry* title = nullptr;
};

TEST_F(SerializedHolder, PlainTextIsAssignedAndAnnouncedByTheNotice) {
    EmitCounter changes(width->changedSignal);
    {
        Util::PropertyChangeNotice notice = serializer.DeserializeProperty(holder, "Width", "Number", "12");
        EXPECT_EQ(notice.GetOrder(), 2);
        EXPECT_TRUE(width->overridden);
        EXPECT_EQ(holder.GetProperty<int>("Width"), 12);
        EXPECT_EQ(changes.count, 0);
        // Moving a notice hands over its duty to announce. Two notice objects die at the end of
        // this scope, yet the count afterwards is 1.
        Util::PropertyChangeNotice moved = std::move(notice);
        EXPECT_EQ(changes.count, 0);
    }
    EXPECT_EQ(changes.count, 1);
}

TEST_F(SerializedHolder, FailuresLeaveThePropertyUntouched) {
    struct FailureCase {
        const char* name;
        const char* property;
        const char* type;
        const char* text;
    };
    // Each case fails at a different step. "1" would be a valid Word, so the second case fails on
    // the type name alone; "other" does exist in the root, but it reports float while Width holds
    // int.
    const FailureCase cases[] = {
        {"no such property", "Height", "Number", "1"},
        {"type name differs", "Width", "Word", "1"},
        {"text does not parse", "Width", "Number", "x"},
        {"empty key path resolves to nothing", "Width", "Number", "$react()"},
        {"key path names nothing", "Width", "Number", "$react(missing)"},
        {"controller of another type", "Width", "Number", "$react(other)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmitCounter changes(width->changedSignal);
        {
            const auto notice = serializer.DeserializeProperty(holder, c.property, c.type, c.text);
            // Order -1 marks a notice without a property. It dies before the count is checked,
            // which shows that a failed notice emits nothing.
            EXPECT_EQ(notice.GetOrder(), -1);
            EXPECT_FALSE(notice.Succeeded());
        }
        EXPECT_EQ(changes.count, 0);
        EXPECT_EQ(holder.GetProperty<int>("Width"), 1);
        EXPECT_FALSE(width->overridden);
        EXPECT_FALSE(width->scratch.has_value());
    }
}

TEST_F(SerializedHolder, UnclosedReactTextGoesToTheDeserializer) {
    // Without the closing parenthesis this is plain text, and Word accepts it because it contains
    // no blank.
    const auto notice = serializer.DeserializeProperty(holder, "Title", "Word", "$react(number");
    EXPECT_EQ(notice.GetOrder(), 3);
    EXPECT_EQ(holder.GetProperty<String>("Title"), String("$react(number"));
}

TEST_F(SerializedHolder, ReactTextConnectsAndIsWrittenBack) {
    EmitCounter changes(width->changedSignal);
    {
        const auto notice = serializer.DeserializeProperty(holder, "Width", "Number", "$react(number)");
        EXPECT_EQ(notice.GetOrder(), 2);
        EXPECT_EQ(changes.count, 1);  // the binding's first write
        EXPECT_EQ(holder.GetProperty<int>("Width"), 33);
    }
    // The second emission comes from the notice as it dies, in addition to the one made by the
    // binding.
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(std::any_cast<int>(width->styleValue), 33);
    const auto* scratch = std::any_cast<Util::ScratchSpaceForConnectedValueReporter>(&width->scratch);
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(scratch->keyPath, "number");

    reporter.Set(40);
    EXPECT_EQ(holder.GetProperty<int>("Width"), 40);
    // The text is rebuilt from the key path in the scratch, so the current value 40 does not
    // appear in it.
    const auto written = serializer.SerializeProperty("Width", *width);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->property.valueText, "$react(number)");
    EXPECT_TRUE(written->overridden);

    // A plain text replaces the scratch and so ends the connection. The binding wrote as code does, so the
    // property no longer follows its style value: the value stays what the controller last gave.
    { (void)serializer.DeserializeProperty(holder, "Width", "Number", "5"); }
    // With the connection still alive, this would make the property 41.
    reporter.Set(41);
    EXPECT_EQ(std::any_cast<int>(width->styleValue), 5);
    EXPECT_EQ(holder.GetProperty<int>("Width"), 40);
}

TEST_F(SerializedHolder, WritesTheStyleValueOrTheVariableReference) {
    EXPECT_TRUE(holder.SetProperty<int>("Width", 99));  // code values are not saved
    auto written = serializer.SerializeProperty("Width", *width);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->property, (PropertySerializer::SerializedProperty{"Width", "Number", "1"}));
    EXPECT_FALSE(written->overridden);

    // The reference takes precedence over the style value, which would have been written as "1".
    EXPECT_TRUE(holder.SetPropertyStyleSheetVariable("Width", "var(NAME)"));
    written = serializer.SerializeProperty("Width", *width);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->property.valueText, "var(NAME)");

    // The reference has to be cleared before writing, as its text would otherwise hide the float
    // that the int writer refuses.
    width->styleValue = 1.0F;  // a value the registered writer cannot write
    EXPECT_TRUE(holder.ClearPropertyStyleSheetVariable("Width"));
    EXPECT_EQ(serializer.SerializeProperty("Width", *width), std::nullopt);
}

TEST_F(SerializedHolder, SavesOverriddenPropertiesSortedByName) {
    EXPECT_TRUE(serializer.SerializeProperties(holder).empty());
    for (const char* name : {"b", "B", "a", "\xc3\xa9", "c"})
        (void)holder.AddProperty<int>(name, "Number", 7);
    // Overriding in a different order from adding shows that the result follows neither. "c",
    // Width and Title stay out because they are not overridden.
    for (const char* name : {"b", "\xc3\xa9", "B", "a"})
        EXPECT_TRUE(holder.SetPropertyOverridden(name, true));
    const auto saved = serializer.SerializeProperties(holder);
    std::vector<String> names;
    for (const auto& property : saved)
        names.push_back(property.name);
    // Names are ordered by byte value, not alphabetically: "B" is 0x42, "a" 0x61, "b" 0x62, and
    // the accented letter starts with 0xC3.
    EXPECT_EQ(names, (std::vector<String>{"B", "a", "b", "\xc3\xa9"}));
    EXPECT_EQ(saved.front(), (PropertySerializer::SerializedProperty{"B", "Number", "7"}));
}

TEST_F(SerializedHolder, NoticesFireInCreationOrderWhenSorted) {
    std::vector<std::string> fired;
    // Declared ahead of the notices so that it is still connected when they fire.
    struct Receiver : Trackable {
    } receiver;
    width->changedSignal.Connect(receiver, [&fired] { fired.emplace_back("Width"); });
    title->changedSignal.Connect(receiver, [&fired] { fired.emplace_back("Title"); });
    {
        std::vector<Util::PropertyChangeNotice> notices;
        notices.push_back(serializer.DeserializeProperty(holder, "Title", "Word", "w"));
        notices.push_back(serializer.DeserializeProperty(holder, "Width", "Number", "2"));
        // Title was read first but has order 3 against Width's 2, so sorting swaps them. The moves
        // made by the sort must not announce anything.
        std::ranges::sort(notices, {}, &Util::PropertyChangeNotice::GetOrder);
        EXPECT_TRUE(fired.empty());
        // Erasing from the front fixes the firing order, which the vector's own destructor would
        // not promise. The first erase moves Title's notice onto Width's slot, so Width's
        // announcement has to go out in that step and not get lost.
        while (!notices.empty())
            notices.erase(notices.begin());
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"Width", "Title"}));
}

}  // namespace
