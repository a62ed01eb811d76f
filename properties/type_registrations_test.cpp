// The sixty registered value types of the view toolkit, as a canvas's serializer sees them after the merge.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "controller/key_value_coding.h"
#include "controller/memory_params.h"
#include "controller/persistent_params_holder.h"
#include "platform/png/png_codec.h"
#include "properties/classic_value_types.h"
#include "properties/controller_references.h"
#include "properties/property_test_support.h"
#include "properties/text_forms/button_interaction.h"
#include "properties/text_forms/image.h"
#include "properties/text_forms/text_forms_test_support.h"
#include "properties/view_type_names.h"
#include "views/button_enums.h"
#include "views/flex_enums.h"

namespace {

using Controller::KVCObject;
using Util::PropertySerializer;

// Keys of the type registry, 28 control types and 32 layout and basic ones. The registry test, the
// merge test and the random text test all walk this list, so a new name here is covered by them at
// once, but the count of 60 checked below has to change with it. "Int", "Float" and "Bool" also
// exist as classic types, which matters for the merge.
constexpr const char* kRegisteredNames[] = {
    // the control types
    "BoolController",
    "EnumController",
    "EnumOrFloatController",
    "FloatController",
    "Plexa::Font",
    "Plexa::Image",
    "FloatInterval",
    "DirectionalFloatInterval",
    "Plexa::SpriteSheet",
    "Plexa::ButtonInteraction",
    "Enum: ButtonTextPosition",
    "Enum: ButtonInteractionTime",
    "Enum: TextTruncationMode",
    "Optional: Enum: TextTruncationMode",
    "Enum: JustifyContent",
    "Optional: BoolController",
    "Optional: EnumController",
    "Optional: EnumOrFloatController",
    "Optional: FloatController",
    "Optional: Plexa::Font",
    "Optional: Plexa::Image",
    "Optional: FloatInterval",
    "Optional: DirectionalFloatInterval",
    "Optional: Plexa::SpriteSheet",
    "Optional: Plexa::ButtonInteraction",
    "Optional: Enum: ButtonTextPosition",
    "Optional: Enum: ButtonInteractionTime",
    "Optional: Enum: JustifyContent",
    // the layout and basic types
    "Int",
    "Float",
    "Float4Dim",
    "Bool",
    "std::string",
    "Plexa::Point",
    "Plexa::Size",
    "Plexa::Rect",
    "Flex Float",
    "Flex Edge Values",
    "Optional: Float",
    "Plexa::Color",
    "Enum: FlexDirection",
    "Optional: Enum: FlexDirection",
    "Enum: FlexWrap",
    "Optional: Enum: FlexWrap",
    "Enum: FlexAlignment",
    "Optional: Enum: FlexAlignment",
    "Enum: Overflow",
    "Optional: Enum: Overflow",
    "Enum: FlexPosition",
    "Optional: Enum: FlexPosition",
    "Optional: Bool",
    "Optional: Int",
    "Optional: Float4Dim",
    "Optional: std::string",
    "Optional: Plexa::Point",
    "Optional: Plexa::Size",
    "Optional: Plexa::Rect",
    "Optional: Plexa::Color",
    "Optional: Flex Float",
    "Optional: Flex Edge Values",
};

// Gives the PNG bytes of an image whose pixels all have the same value. The width is widened to
// size_t before the multiplication, so the pixel count is not computed in 32 bits. A failed
// encoding is recorded with EXPECT, since ASSERT needs a function returning void, and the caller
// gets empty bytes.
std::vector<unsigned char> EncodePng(uint32_t width, uint32_t height) {
    const auto encoded =
        Platform::Png::WriteArgb(std::vector<uint32_t>(std::size_t{width} * height, 0x7F7F7F7F), width, height, true);
    EXPECT_TRUE(encoded);
    return encoded.value_or(std::vector<unsigned char>{});
}

// A canvas's serializer as the product sets it up: "Class", the classic types, the two contexts, then the
// merge. The key-value root holds parameters of each kind and a few things that are none.
class Registered : public ::testing::Test {
protected:
    // The order matters: the classic types go in before AddRegisteredTypes, because the merge
    // keeps a name that is already taken. The root can be filled afterwards, as the serializer
    // only holds its address and looks entries up when a text is read.
    Registered() {
        UI::RegisterPropertyTypes(serializer);
        files["UI/png/a.png"] = EncodePng(4, 4);
        files["UI/png/knobs/dial[4,4,2].png"] = EncodePng(4, 8);
        serializer.SetContext<Controller::KeyValueCoding*>(&root);
        // A name without a file gives an empty span, and the image reader is expected to refuse
        // it, as the "UI/png/missing.png" row checks. The returned span points into the vectors of
        // the files map, which stays unchanged once the constructor has filled it.
        serializer.SetContext<Plexa::ResourceLoader>([this](std::string name) {
            const auto found = files.find(name);
            if (found == files.end()) return std::span<const unsigned char>();
            return std::span<const unsigned char>(found->second);
        });
        serializer.AddRegisteredTypes();
        // An std::any gives its content back only under the exact type it was stored with, hence
        // the casts to KVCObject*. "floatPointer" deliberately holds the same parameter under its
        // own pointer type, and "number" holds a plain int, which is no object at all.
        root["bool"] = std::any(static_cast<KVCObject*>(&boolParam));
        // Differs from "bool" only by the trailing blank and leads to another parameter, so a
        // reader that trimmed its key path would find the wrong object.
        root["bool "] = std::any(static_cast<KVCObject*>(&otherBool));
        root["enum"] = std::any(static_cast<KVCObject*>(&enumParam));
        root["float"] = std::any(static_cast<KVCObject*>(&floatParam));
        root["floatPointer"] = std::any(static_cast<Controller::FloatParam*>(&floatParam));
        root["reporter"] = std::any(static_cast<KVCObject*>(&reporter));
        root["number"] = std::any(3);
    }

    // The text written back after reading `text`, or none when it does not read.
    std::optional<std::string> RoundTrip(const char* type, const std::string& text) {
        const auto read = serializer.DeserializeValue(type, text);
        if (!read) return std::nullopt;
        // The scratch from reading goes back in with the value, because some types write the text
        // kept there instead of deriving one from the value.
        const auto written = serializer.SerializeValue(type, read->value, read->scratch);
        // A value that was read but cannot be written is reported here; the empty result alone
        // would look to the caller like a refused text.
        EXPECT_TRUE(written.has_value()) << type << " '" << text << "'";
        return written ? std::optional<std::string>(written->ToStdString()) : std::nullopt;
    }

    // T must be exactly the type stored for the registered name, otherwise any_cast throws. A
    // refused text records a failure and gives T(), a null pointer for the controller types. Only
    // the value is returned and the scratch ends with the call, so a value that leans on its
    // scratch needs the whole result kept, as the range test does.
    template <class T>
    T Read(const char* type, const std::string& text) {
        const auto read = serializer.DeserializeValue(type, text);
        EXPECT_TRUE(read.has_value()) << type << " '" << text << "'";
        return read ? std::any_cast<T>(read->value) : T();
    }

    // Members are destroyed from the bottom up: the serializer goes first, then the root, then the
    // reporter and the parameters. What is pointed to therefore outlives what holds the pointers.
    // Keep the serializer last when adding members.
    std::map<std::string, std::vector<unsigned char>> files;
    Controller::BoolParamMemory boolParam{false};
    Controller::BoolParamMemory otherBool{true};
    Controller::EnumParamMemory enumParam{{"A", "B", "C"}};
    Controller::FloatParamMemory floatParam{0.5F, {0.0F, 1.0F}, ""};
    Util::Testing::TestReporter<Controller::FloatParam*> reporter{&floatParam};
    Controller::KeyValueCodingMap root;
    PropertySerializer serializer;
};

TEST(TypeRegistry, HoldsTheSixtyViewToolkitTypes) {
    const auto& registry = PropertySerializer::GetTypeRegistry();
    for (const char* name : kRegisteredNames) {
        SCOPED_TRACE(name);
        // An entry is not the record itself but a function that makes one, so it is called below.
        // The ASSERT comes first because an end iterator must not be dereferenced.
        const auto found = registry.find(name);
        ASSERT_NE(found, registry.end());
        const auto record = found->second();
        // A registration has four parts: writing, reading, the test whether a source can be bound,
        // and the making of the binding. One left out would only show when a layout first used it.
        EXPECT_TRUE(record.serializer && record.deserializer && record.bindingTest && record.bindingFactory);
    }
    EXPECT_EQ(std::size(kRegisteredNames), 60U);
}

TEST_F(Registered, MergeAddsTheOtherFiftySevenAndKeepsTheClassicOnes) {
    // "Class", the twenty classic types and "Font", and every registered name but the classic "Int",
    // "Float", "Bool".
    EXPECT_EQ(serializer.GetTypeCount(), 1U + 21U + PropertySerializer::GetTypeRegistry().size() - 3U);
    for (const char* name : kRegisteredNames)
        EXPECT_NE(serializer.FindType(name), nullptr) << name;
    EXPECT_EQ(RoundTrip("Float", "0.5"), "0.500000");  // the classic form, not the toolkit's "0.5"
    // The classic reader refuses hexadecimal, while the toolkit's reader behind "Optional: Int"
    // takes "0x10" as 16. The difference shows which of the two registrations a name ended up
    // with.
    EXPECT_EQ(RoundTrip("Int", "0x10"), std::nullopt);
    EXPECT_EQ(RoundTrip("Bool", "1"), std::nullopt);
    EXPECT_EQ(RoundTrip("Optional: Float", "0.5"), "0.5");
    EXPECT_EQ(RoundTrip("Optional: Int", "0x10"), "16");
}

TEST_F(Registered, TextsReadAndWriteBack) {
    // The expected text is optional so that an empty text, as in the "std::string" row, stays
    // distinct from a refusal.
    struct RoundTripCase {
        const char* type;
        const char* text;
        std::optional<const char*> written;  // none: refused
    };
    // Rules the rows pin down: enum names match in any case and are written in their canonical
    // spelling, but blanks around them are not trimmed. "nullopt" counts only in exactly this
    // spelling, so "NULLOPT" is refused by most optional types here, yet is ordinary content for
    // an optional string. Point writes short numbers, Rect six decimals. A controller name must
    // lead to a parameter of the right kind: "enum" suits EnumController and EnumOrFloatController
    // but not FloatController.
    const RoundTripCase cases[] = {
        {"Enum: JustifyContent", "flexend", "FlexEnd"},
        {"Enum: JustifyContent", "Center=1", std::nullopt},
        {"Enum: ButtonTextPosition", "Top ", std::nullopt},
        {"Enum: ButtonTextPosition", "", std::nullopt},
        {"Enum: ButtonInteractionTime", "mouseup", "MouseUp"},
        {"Enum: TextTruncationMode", "ELLIPSIZEEND", "EllipsizeEnd"},
        {"Optional: Enum: JustifyContent", "nullopt", "nullopt"},
        {"Optional: Enum: JustifyContent", "NULLOPT", std::nullopt},
        {"Optional: Enum: JustifyContent", " nullopt", std::nullopt},
        {"Optional: Enum: JustifyContent", "center", "Center"},
        {"Enum: FlexDirection", "ROW", "Row"},
        {"Enum: FlexDirection", "Row ", std::nullopt},
        {"Enum: FlexWrap", "NoWrap", "Nowrap"},
        {"Optional: Enum: FlexWrap", "nullopt ", std::nullopt},
        {"Optional: Enum: FlexWrap", "nullopt", "nullopt"},
        {"Enum: FlexDirection", "Column", "Column"},  // not the longer ColumnReverse
        {"Enum: FlexDirection", "columnreverse", "ColumnReverse"},
        {"Enum: FlexPosition", "absolute", "Absolute"},
        {"Optional: Int", "nullopt", "nullopt"},
        {"Optional: Int", "NULLOPT", std::nullopt},
        {"Optional: std::string", "nullopt", "nullopt"},
        {"Optional: std::string", "NULLOPT", "NULLOPT"},
        {"std::string", "", ""},
        {"Plexa::Font", "12pt serif", "12.0pt serif"},
        {"Optional: Plexa::Font", "12 pt serif", std::nullopt},
        {"FloatInterval", "0 1", "0 1"},
        {"FloatInterval", "1 0", std::nullopt},
        {"DirectionalFloatInterval", "5 1", "5 1"},
        {"Plexa::Point", "1.5, 2", "1.5 2"},
        {"Plexa::Rect", "1.5 2 10 20", "1.500000 2.000000 10.000000 20.000000"},
        {"Flex Float", "12px", "12px"},
        {"Flex Edge Values", "10px 20%", "10px 20%"},
        {"Plexa::Color", "ff0000", "ff0000"},
        {"Optional: Float4Dim", "1 2 3 4", "1 2 3 4"},
        {"Optional: Float4Dim", "nullopt", "nullopt"},
        {"FloatController", "range(0,100)xyz", "range(0,100)xyz"},
        {"FloatController", "range(0, 100)", std::nullopt},  // a key path then, naming nothing
        {"FloatController", "float", "float"},
        {"FloatController", "floatPointer", "floatPointer"},
        {"FloatController", "enum", std::nullopt},
        {"FloatController", "bool", std::nullopt},
        {"EnumController", "enum", "enum"},
        {"EnumController", "float", std::nullopt},
        {"BoolController", "bool", "bool"},
        {"BoolController", "number", std::nullopt},  // a value, not a parameter
        {"EnumOrFloatController", "enum", "enum"},
        {"EnumOrFloatController", "bool", std::nullopt},
        {"Optional: BoolController", "nullopt", "nullopt"},
        {"Optional: EnumOrFloatController", "range(0,1)", "range(0,1)"},
        {"Plexa::ButtonInteraction", "toggle: bool", "toggle: bool"},
        {"Plexa::ButtonInteraction", "radio: 2@enum", "radio: 2@enum"},
        {"Plexa::ButtonInteraction", "radio: 2@bool", std::nullopt},
        {"Optional: Plexa::ButtonInteraction", "momentary: bool", "momentary: bool"},
        {"Plexa::Image", "UI/png/a.png", "UI/png/a.png"},
        {"Plexa::Image", "UI/png/missing.png", std::nullopt},
        {"Optional: Plexa::Image", "nullopt", "nullopt"},
        {"Optional: Plexa::Image", "UI/png/a.png", "UI/png/a.png"},
        {"Optional: FloatController", "float", "float"},
        {"Optional: Plexa::SpriteSheet", "UI/png/knobs/dial[4,4,2].png", "UI/png/knobs/dial[4,4,2].png"},
        {"Optional: Enum: FlexAlignment", "spacearound", "SpaceAround"},
        {"Plexa::SpriteSheet", "UI/png/knobs/dial[4,4,2].png", "UI/png/knobs/dial[4,4,2].png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " '" + c.text + "'");
        // The expected pointer is turned into a string first, so contents are compared and not
        // addresses. A refused row passes only when the round trip gives nothing.
        EXPECT_EQ(RoundTrip(c.type, c.text),
                  c.written ? std::optional<std::string>(*c.written) : std::nullopt);
    }
}

// A decimal comma would do double harm here, since several of these texts also use the comma as a
// separator: "range(0.5,1.5)" could no longer be split into its two numbers.
TEST_F(Registered, TextsDoNotDependOnTheCLocale) {
    const TextFormsTesting::GermanNumericLocale german;
    EXPECT_EQ(RoundTrip("Plexa::Rect", "1.5 2 10 20"), "1.500000 2.000000 10.000000 20.000000");
    EXPECT_EQ(RoundTrip("Optional: Float", "2.5"), "2.5");
    EXPECT_EQ(RoundTrip("FloatController", "range(0.5,1.5)"), "range(0.5,1.5)");
    // A classic type that is not in the list above. It puts the two ends in ascending order, so
    // "1.5, 0" comes back with 0 first, whereas FloatInterval refuses "1 0".
    EXPECT_EQ(RoundTrip("Float Range", "1.5, 0"), "0.000000, 1.500000");
}

TEST_F(Registered, ValuesOfTheControllerTypes) {
    EXPECT_EQ(Read<Controller::BoolParam*>("BoolController", "bool "), &otherBool);  // blanks are kept
    const auto either = Read<Plexa::EnumOrFloatController>("EnumOrFloatController", "enum");
    // Alternative 0 is the float parameter and 1 the enum parameter. The ASSERT guards the next
    // line, where boost::get throws if the variant holds the other one.
    ASSERT_EQ(either.which(), 1);
    EXPECT_EQ(boost::get<Controller::EnumParam*>(either), &enumParam);
    EXPECT_EQ(Read<Plexa::EnumOrFloatController>("EnumOrFloatController", "float").which(), 0);
    EXPECT_EQ(Read<Plexa::JustifyContent>("Enum: JustifyContent", "Center"), Plexa::JustifyContent::Center);
    // Compared as numbers because the two enums are distinct types. The toolkit's value has to
    // agree with the constant of the Yoga layout library.
    EXPECT_EQ(static_cast<int32_t>(Read<Plexa::FlexPosition>("Enum: FlexPosition", "Absolute")),
              YGPositionTypeAbsolute);

    // Two layers of optional: the outer one says that the text was read, the inner one is the
    // value itself, an empty optional and not a null pointer. No scratch comes with it.
    const auto empty = serializer.DeserializeValue("Optional: FloatController", "nullopt");
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->scratch.has_value());
    EXPECT_EQ(std::any_cast<std::optional<Controller::FloatParam*>>(empty->value), std::nullopt);
}

TEST_F(Registered, RangeTextsMakeTheirOwnParameterWithoutARoot) {
    PropertySerializer bare;
    bare.AddRegisteredTypes();  // no key-value root, no loader
    // The result is held for the whole test, since it carries the scratch that the writer needs
    // below. The parameter is reached through a bare pointer that the test does not own and must
    // not delete.
    auto read = bare.DeserializeValue("EnumOrFloatController", "range(0,1)");
    ASSERT_TRUE(read.has_value());
    Controller::FloatParam* made =
        boost::get<Controller::FloatParam*>(std::any_cast<Plexa::EnumOrFloatController>(read->value));
    ASSERT_NE(made, nullptr);
    // A fresh parameter has 0 as value and as default, here also the lower end of its range.
    EXPECT_EQ(made->GetValue(), 0.0F);
    EXPECT_EQ(made->GetDefault(), 0.0F);
    EXPECT_EQ(made->GetRange().min, 0.0F);
    EXPECT_EQ(made->GetRange().max, 1.0F);
    // Moving the value to 0.75 must leave the written text alone: "range(0,1)" describes the
    // parameter, not its current position.
    made->SetValue(0.75F);
    EXPECT_EQ(bare.SerializeValue("EnumOrFloatController", read->value, read->scratch), String("range(0,1)"));
    // A key path needs the root and an image needs the loader. Without these contexts the readers
    // refuse the text instead of failing harder.
    EXPECT_EQ(bare.DeserializeValue("EnumOrFloatController", "float"), std::nullopt);
    EXPECT_EQ(bare.DeserializeValue("Plexa::Image", "UI/png/a.png"), std::nullopt);
}

TEST_F(Registered, KeptTextsAreWrittenNotTheValue) {
    Util::PropertyHolder holder;
    const auto image = holder.AddProperty<Plexa::Image>("Picture", "Plexa::Image", Plexa::Image());
    // No text has been read into the property yet, so there is nothing to write, even though it
    // holds a valid image object.
    EXPECT_EQ(serializer.SerializeProperty("Picture", *image.entry), std::nullopt);  // set by code only
    { (void)serializer.DeserializeProperty(holder, "Picture", "Plexa::Image", "UI/png/a.png"); }
    // Setting a value from code replaces the image but not the text kept from the layout. The
    // checks below expect that path to be written still.
    EXPECT_TRUE(holder.SetProperty<Plexa::Image>("Picture", Plexa::Image()));
    const auto written = serializer.SerializeProperty("Picture", *image.entry);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->property.valueText, "UI/png/a.png");
    // A value of another type than the registration's, or a scratch of another type, writes nothing.
    EXPECT_EQ(serializer.SerializeValue("Plexa::Image", std::any(1), std::any()), std::nullopt);
    EXPECT_EQ(serializer.SerializeValue("FloatController", std::any(&floatParam), std::any(std::string("x"))),
              std::nullopt);
}

TEST_F(Registered, DesignAids) {
    // An enum type offers its names for selection. The comparison is exact, so the order of the
    // names is part of what is checked, not just the set.
    const auto enumNames = serializer.GetDesignAidInfo("Enum: JustifyContent");
    ASSERT_TRUE(std::holds_alternative<PropertySerializer::DesignAidEnumInfo>(enumNames));
    EXPECT_EQ(std::get<PropertySerializer::DesignAidEnumInfo>(enumNames).names,
              (std::vector<std::string>{"FlexStart", "Center", "FlexEnd", "SpaceBetween", "SpaceAround",
                                        "SpaceEvenly"}));
    // The optional form of an enum offers no names, unlike the optional controller types further
    // down, which give the same kind of aid as their plain forms.
    EXPECT_TRUE(std::holds_alternative<PropertySerializer::NoDesignAidInfo>(
        serializer.GetDesignAidInfo("Optional: Enum: JustifyContent")));
    EXPECT_EQ(
        std::get<PropertySerializer::DesignAidEnumInfo>(serializer.GetDesignAidInfo("Enum: FlexWrap")).names,
        (std::vector<std::string>{"Nowrap", "Wrap", "WrapReverse"}));
    EXPECT_TRUE(std::holds_alternative<PropertySerializer::NoDesignAidInfo>(
        serializer.GetDesignAidInfo("Plexa::Image")));

    struct AidCase {
        const char* type;
        std::any value;
        bool accepted;
    };
    // The predicate judges a single value found under the root. It takes a parameter through the
    // common base pointer as well as through its own pointer type, but refuses the wrong kind of
    // parameter, a null pointer of the right type and a value that is no object, such as the int
    // 3.
    const AidCase cases[] = {
        {"BoolController", std::any(static_cast<KVCObject*>(&boolParam)), true},
        {"Optional: BoolController", std::any(static_cast<KVCObject*>(&boolParam)), true},
        {"BoolController", std::any(static_cast<KVCObject*>(&enumParam)), false},
        {"FloatController", std::any(static_cast<Controller::FloatParam*>(&floatParam)), true},
        {"FloatController", std::any(static_cast<Controller::FloatParam*>(nullptr)), false},
        {"EnumOrFloatController", std::any(static_cast<KVCObject*>(&enumParam)), true},
        {"Optional: EnumOrFloatController", std::any(static_cast<KVCObject*>(&floatParam)), true},
        {"EnumController", std::any(3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto aid = serializer.GetDesignAidInfo(c.type);
        // Checked first because std::get on the next line throws when another alternative is held.
        ASSERT_TRUE(std::holds_alternative<PropertySerializer::DesignAidKVCPathInfo>(aid));
        EXPECT_EQ(std::get<PropertySerializer::DesignAidKVCPathInfo>(aid).accepts(c.value), c.accepted);
    }
}

TEST_F(Registered, ControllerTypesBindToReportersOfTheirValueType) {
    // A float parameter reports floats: it cannot drive a property holding a float parameter.
    EXPECT_FALSE(serializer.CanBind("FloatController", std::any(static_cast<KVCObject*>(&floatParam))));
    // This reporter's value type is the pointer to a float parameter, which is exactly what the
    // property stores.
    EXPECT_TRUE(serializer.CanBind("FloatController", std::any(static_cast<KVCObject*>(&reporter))));
    Util::PropertyHolder holder;
    (void)holder.AddProperty<Controller::FloatParam*>("Controller", "FloatController", nullptr);
    { (void)serializer.DeserializeProperty(holder, "Controller", "FloatController", "$react(reporter)"); }
    // Binding brings the reporter's current value over at once; no change has to be reported
    // first.
    EXPECT_EQ(holder.GetProperty<Controller::FloatParam*>("Controller"), &floatParam);
}

TEST_F(Registered, OnlyValueReportersOfTheExactTypeBind) {
    // The element parameters of a real controller tree come out as their own pointer types, not as
    // reporters, so a "$react(" naming one binds nothing and leaves the property alone.
    Controller::PersistentParamsHolder params;
    // Builds a path of three steps: the root leads to "dsp", that to "Tessaly", and the parameter
    // holder there answers for "AMOUNT". The inner nodes are stored as KeyValueCoding pointers so
    // that the lookup can continue through them.
    params.AddFloatParam("AMOUNT", &floatParam);
    Controller::KeyValueCodingMap dsp;
    dsp["Tessaly"] = std::any(static_cast<Controller::KeyValueCoding*>(&params));
    root["dsp"] = std::any(static_cast<Controller::KeyValueCoding*>(&dsp));
    // Proves first that the path does lead to a float parameter. Without this, the refused
    // bindings below could just as well come from a misspelt path.
    ASSERT_NE(Controller::HeldPointer<Controller::FloatParam>(root.ValueForKeyPath("dsp.Tessaly.AMOUNT")), nullptr);

    Util::PropertyHolder holder;
    (void)holder.AddProperty<Controller::FloatParam*>("Controller", "FloatController", nullptr);
    (void)holder.AddProperty<std::optional<float>>("Size", "Optional: Float", std::nullopt);
    EXPECT_FALSE(
        serializer.DeserializeProperty(holder, "Controller", "FloatController", "$react(dsp.Tessaly.AMOUNT)")
            .Succeeded());
    // GetProperty gives an optional, and an empty one does not equal nullptr. The check therefore
    // needs the property to exist with this type and still hold its initial null.
    EXPECT_EQ(holder.GetProperty<Controller::FloatParam*>("Controller"), nullptr);
    EXPECT_FALSE(
        serializer.DeserializeProperty(holder, "Size", "Optional: Float", "$react(dsp.Tessaly.AMOUNT)").Succeeded());
    // A float parameter reports plain floats, never optional ones.
    EXPECT_FALSE(serializer.CanBind("Optional: Float", std::any(static_cast<KVCObject*>(&floatParam))));
    EXPECT_FALSE(serializer.DeserializeProperty(holder, "Size", "Optional: Float", "$react(float)").Succeeded());
    // The outer optional says that the property exists with the asked type; the inner one is the
    // stored value, still empty after two refused bindings.
    const auto size = holder.GetProperty<std::optional<float>>("Size");
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, std::nullopt);
}

// When a bound property is bound to another source, the new value has to arrive before the old
// binding is destroyed. The test records both events in one list and checks their order.
TEST_F(Registered, BindingAgainWritesTheNewSourceThenDropsTheOld) {
    Controller::FloatParamMemory secondParam{0.25F, {0.0F, 1.0F}, ""};
    Controller::FloatParamMemory thirdParam{0.75F, {0.0F, 1.0F}, ""};
    Util::Testing::TestReporter<Controller::FloatParam*> second{&secondParam};
    root["second"] = std::any(static_cast<KVCObject*>(&second));
    Util::PropertyHolder holder;
    const auto handle = holder.AddProperty<Controller::FloatParam*>("Controller", "FloatController", nullptr);
    ASSERT_TRUE(serializer.DeserializeProperty(holder, "Controller", "FloatController", "$react(reporter)")
                    .Succeeded());
    // A bound property keeps its connection in the scratch of its entry. The pointer form of
    // any_cast gives null for another type instead of throwing, so the ASSERT can report it.
    const auto* scratch = std::any_cast<Util::ScratchSpaceForConnectedValueReporter>(&handle.entry->scratch);
    ASSERT_NE(scratch, nullptr);
    // Viewed through the base that signals its destruction. The pointer is good only until the
    // second binding below replaces this one.
    auto* oldBinding = dynamic_cast<DestructorObserver*>(scratch->binding.get());
    ASSERT_NE(oldBinding, nullptr);

    struct Receiver : Trackable {
    } receiver;
    std::vector<std::string> events;
    // Looks at the property while the change is being signalled, so the entry tells which
    // parameter was already visible at that moment.
    handle.entry->changedSignal.Connect(receiver, [&] {
        events.push_back(*holder.GetProperty<Controller::FloatParam*>("Controller") == &secondParam ? "second"
                                                                                                      : "other");
    });
    oldBinding->GetDestroyedSignal().Connect(receiver, [&] { events.push_back("old dropped"); });
    ASSERT_TRUE(
        serializer.DeserializeProperty(holder, "Controller", "FloatController", "$react(second)").Succeeded());
    // More events may follow; only the first two and their order matter. The ASSERT keeps the
    // indexing below within the list.
    ASSERT_GE(events.size(), 2U);
    EXPECT_EQ(events[0], "second");
    EXPECT_EQ(events[1], "old dropped");
    // Without the old connection, setting the first reporter to a third parameter must have no
    // effect, so the property stays at the second one.
    reporter.Set(&thirdParam);  // the old source no longer reaches the property
    EXPECT_EQ(holder.GetProperty<Controller::FloatParam*>("Controller"), &secondParam);
}

// Part of the button's typed setter family: the optional button interaction.
TEST_F(Registered, OptionalButtonInteractionSetter) {
    using Interaction = std::optional<Plexa::ButtonInteraction>;
    // The name is derived from the C++ type and then used to add the property, so it has to agree
    // with the registered name for layout texts to find the right reader.
    const std::string type = PropertySerializer::TypeName<Interaction>();
    EXPECT_EQ(type, "Optional: Plexa::ButtonInteraction");
    Util::PropertyHolder holder;
    const auto handle = holder.AddProperty<Interaction>("Interaction", type, std::nullopt);
    Util::Testing::EmitCounter changes(handle.entry->changedSignal);
    const Interaction toggle = Plexa::ButtonInteraction(Plexa::ButtonInteraction::Toggle{&boolParam});
    EXPECT_TRUE(holder.SetProperty<Interaction>("Interaction", toggle));
    EXPECT_TRUE(holder.SetProperty<Interaction>("Interaction", std::nullopt));
    // From empty to a toggle and back to empty are two real changes, each signalled once.
    EXPECT_EQ(changes.count, 2);
    // A value set by code takes the property out of the control of the stylesheet, which decides
    // where the text read below ends up.
    EXPECT_FALSE(handle.entry->followsStyleSheet);
    // The setter wants the exact type of the property. A plain interaction is not converted to the
    // optional one, and an unknown name is refused as well; neither creates or changes anything
    // that the later checks see.
    EXPECT_FALSE(holder.SetProperty<Plexa::ButtonInteraction>("Interaction", *toggle));
    EXPECT_FALSE(holder.SetProperty<Interaction>("Missing", toggle));
    // A layout text reads into it through the registered type (into the style value: code set the value).
    { (void)serializer.DeserializeProperty(holder, "Interaction", type, "momentary: bool"); }
    // The text lands in the style value. Index 1 is the momentary alternative, which shows that
    // the text was really parsed and not just stored.
    const auto* styled = std::any_cast<Interaction>(&handle.entry->styleValue);
    ASSERT_TRUE(styled != nullptr && styled->has_value());
    EXPECT_EQ((**styled).index(), 1U);
    // The visible value is still the empty one set by code: the outer optional is filled because
    // the property exists, the inner one is not.
    const auto value = holder.GetProperty<Interaction>("Interaction");
    ASSERT_TRUE(value.has_value());
    EXPECT_FALSE(value->has_value());
}

// Random and mutated texts through every registered reader: a value or a refusal, never a crash.
TEST_F(Registered, ReadersSurviveRandomTexts) {
    // The seeds mix the syntaxes of many types. "12pt bold serif" has the weight after the size,
    // where the font reader takes "bold" as a family name.
    const auto texts = TextFormsTesting::FuzzTexts(
        {"range(0,1)", "toggle: bool", "radio: 2@enum", "UI/png/knobs/dial[4,4,2].png", "12pt bold serif",
         "top(1px) 2px 3px", "ff0000 0.5", "1 2 3 4", "nullopt", "Center", "0x1A", "-0x10", "1.5 2"},
        1500);
    for (const std::string& text : texts) {
        // Each text goes to all sixty readers, not just the one it was written for, so a reader
        // also meets the syntax of the others. What is accepted is written back with its scratch;
        // the result is dropped, as only survival counts.
        for (const char* type : kRegisteredNames) {
            if (const auto read = serializer.DeserializeValue(type, text)) {
                (void)serializer.SerializeValue(type, read->value, read->scratch);
            }
        }
    }
}

}  // namespace
