/*
 * Checks how value types get their names, which builder the static registry keeps and how a
 * serializer merges the registered types. Registry and build counter live as long as the process,
 * so the tests compare sizes and counts with values taken just before rather than with fixed
 * totals. BuildWidget stands for a working registration and BuildOtherWidget for a late rival
 * under the same name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "properties/property_serializer.h"
#include "properties/property_test_support.h"
#include "views/button_enums.h"
#include "views/flex_enums.h"

namespace {

using Util::PropertySerializer;

struct Widget {
    int size = 0;
};

// Goes up on every BuildWidget call, whether made by a merge or directly by a test, so only
// differences between two readings mean anything.
int widgetBuilds = 0;

PropertySerializer::AdvancedTypeRegistrationInfo BuildWidget() {
    ++widgetBuilds;
    PropertySerializer::AdvancedTypeRegistrationInfo info;
    info.SetSerializer([](const std::any& value, const std::any&) -> std::optional<std::string> {
        // The pointer form of any_cast gives null for another held type instead of throwing, which
        // leads to the nullopt below.
        if (const auto* widget = std::any_cast<Widget>(&value)) return std::to_string(widget->size);
        return std::nullopt;
    });
    return info;
}

// Leaves the serializer unset, so a kept record can be told apart from the one BuildWidget makes.
PropertySerializer::AdvancedTypeRegistrationInfo BuildOtherWidget() {
    return {};
}

}  // namespace

// Has to stand before the registration below, which needs the name, and outside the unnamed
// namespace, as a specialization must be declared in a namespace enclosing its template.
template <>
struct Util::PropertyTypeName<Widget> {
    static constexpr const char* kName = "Test: Widget";
};

namespace {

// Registered while the test program loads, as the value types of the view toolkit are.
const PropertySerializer::TypeBuilder* const kWidgetRegistration =
    PropertySerializer::RegisterStaticType<Widget>(&BuildWidget);

TEST(TypeName, FollowsTheNamingRules) {
    EXPECT_EQ(PropertySerializer::TypeName<Widget>(), "Test: Widget");
    EXPECT_EQ(PropertySerializer::TypeName<std::optional<Widget>>(), "Optional: Test: Widget");
    EXPECT_EQ(PropertySerializer::TypeName<Plexa::JustifyContent>(), "Enum: JustifyContent");
    EXPECT_EQ(PropertySerializer::TypeName<std::optional<Plexa::Primitive::ButtonTextPosition>>(),
              "Optional: Enum: ButtonTextPosition");
}

TEST(TypeRegistry, KeepsTheFirstBuilderOfAName) {
    ASSERT_NE(kWidgetRegistration, nullptr);
    const auto& registry = PropertySerializer::GetTypeRegistry();
    EXPECT_EQ(&registry.at("Test: Widget"), kWidgetRegistration);
    const std::size_t size = registry.size();
    EXPECT_EQ(PropertySerializer::RegisterStaticType<Widget>(&BuildOtherWidget), nullptr);
    EXPECT_EQ(registry.size(), size);
    // A serializer is present only if the first builder was kept; BuildOtherWidget's record has
    // none.
    EXPECT_TRUE((*kWidgetRegistration)().serializer);
}

TEST(TypeRegistry, MergesOncePerSerializerAndKeepsPresentNames) {
    PropertySerializer serializer;
    Util::Testing::RegisterTestTypes(serializer);
    // Taken before the merge, so the comparison afterwards shows that the record was neither
    // replaced nor moved.
    const auto* classRecord = serializer.FindType("Class");
    const std::size_t before = serializer.GetTypeCount();
    const int buildsBefore = widgetBuilds;

    serializer.AddRegisteredTypes();
    EXPECT_EQ(widgetBuilds, buildsBefore + 1);
    EXPECT_EQ(serializer.FindType("Class"), classRecord);
    EXPECT_EQ(serializer.SerializeValue("Test: Widget", std::any(Widget{3}), std::any()), String("3"));
    const std::size_t after = serializer.GetTypeCount();
    EXPECT_GT(after, before);

    serializer.AddRegisteredTypes();  // a second merge calls no builder
    EXPECT_EQ(widgetBuilds, buildsBefore + 1);
    EXPECT_EQ(serializer.GetTypeCount(), after);

    PropertySerializer second;  // every serializer merges for itself
    second.AddRegisteredTypes();
    // One build for each of the two serializers; the repeated merge in between added none.
    EXPECT_EQ(widgetBuilds, buildsBefore + 2);
}

TEST(AdvancedTypeRegistrationInfo, StartsEmptyAndChains) {
    PropertySerializer::AdvancedTypeRegistrationInfo info;
    EXPECT_FALSE(info.contextType.has_value());
    EXPECT_FALSE(info.serializer || info.deserializer || info.bindingFactory || info.bindingTest);
    EXPECT_TRUE(std::holds_alternative<PropertySerializer::NoDesignAidInfo>(info.designAidInfo));
    info.SetDesignAidEnumInfo(Plexa::JustifyContent::Names()).SetValueReporterBinding<int>();
    const auto* names = std::get_if<PropertySerializer::DesignAidEnumInfo>(&info.designAidInfo);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->names.size(), 6U);
    EXPECT_TRUE(info.bindingFactory && info.bindingTest);
}

}  // namespace
