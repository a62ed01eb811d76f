/*
 * Checks that a binding copies a reporter's value into a property at once and on later changes,
 * and that source and binding may end in either order. A value travels from TestReporter::Set
 * through the source's signal to PropertyWriter, which calls SetProperty on the holder. Most tests
 * build the binding directly through the fixture, for int sources; the last one goes through the
 * functions of a serializer's type record and a style sheet.
 */
#include "properties/value_reporter_binding.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <vector>

#include "controller/memory_params.h"
#include "controller/param_test_support.h"
#include "properties/property_serializer.h"
#include "properties/property_test_support.h"
#include "properties/style_sheet.h"

namespace {

using Controller::FindValueReporter;
using Controller::KVCObject;
using Controller::ValueReporter;
using Util::PropertyHolder;
using Util::Testing::EmitCounter;
using Util::Testing::TestReporter;

// The holder belongs to the fixture and the bindings are locals of the test bodies, so each
// binding is gone before the holder it points to.
class Binding : public ::testing::Test {
protected:
    Binding() { width = holder.AddProperty<int>("Width", "Number", 1).entry; }

    // The source must report int whatever the type of the named property; otherwise the result is
    // null. The property name is not checked here, so a wrong one still yields a binding.
    std::unique_ptr<Object> Bind(const std::any& source, const char* propertyName = "Width") {
        return Util::MakeValueReporterBinding<int>(source, holder, propertyName);
    }

    PropertyHolder holder;
    // Points at the entry for Width, so tests can watch its signal and flags without looking it up
    // again.
    PropertyHolder::PropertyEntry* width = nullptr;
};

TEST_F(Binding, FindsReportersHeldEitherWay) {
    TestReporter<int> reporter(5);
    TestReporter<float> floats(1.0F);
    Controller::FloatParamMemory param(0.5F, {0.0F, 1.0F}, "");
    struct FindCase {
        const char* name;
        std::any value;
        bool found;
    };
    // std::any matches only the exact stored type, hence the casts: a TestReporter<int>* is not
    // found although it converts to both accepted pointers. Behind a KVCObject* the dynamic cast
    // decides, so a float reporter is refused for int.
    const FindCase cases[] = {
        {"as a key-value object", std::any(static_cast<KVCObject*>(&reporter)), true},
        {"as the reporter itself", std::any(static_cast<ValueReporter<int>*>(&reporter)), true},
        {"as its concrete class", std::any(&reporter), false},  // only the exact pointer types count
        {"reporter of another type", std::any(static_cast<KVCObject*>(&floats)), false},
        {"float parameter for an int", std::any(static_cast<KVCObject*>(&param)), false},
        {"null object", std::any(static_cast<KVCObject*>(nullptr)), false},
        {"plain value", std::any(5), false},
        {"empty", std::any(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindValueReporter<int>(c.value) != nullptr, c.found);
        EXPECT_EQ(Util::CanBindValueReporter<int>(c.value), c.found);
        EXPECT_EQ(Bind(c.value) != nullptr, c.found);
    }
    // The parameter refused above as an int source is found when float is asked for.
    EXPECT_EQ(FindValueReporter<float>(std::any(static_cast<KVCObject*>(&param))), &param);
}

TEST_F(Binding, WritesAtOnceAndOnEveryChange) {
    TestReporter<int> reporter(5);
    // Connected before the binding exists, so the write made during construction is counted too.
    EmitCounter changes(width->changedSignal);
    const auto binding = Bind(std::any(static_cast<KVCObject*>(&reporter)));
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->GetName(), "ValueReporter");
    EXPECT_EQ(holder.GetProperty<int>("Width"), 5);
    EXPECT_EQ(changes.count, 1);
    EXPECT_FALSE(width->followsStyleSheet);

    reporter.Set(5);  // an equal value is written and announced as well
    reporter.Set(6);
    // One write from construction and one for each of the two Set calls.
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(holder.GetProperty<int>("Width"), 6);
}

TEST_F(Binding, ReportsFortyTwoAndNeverEmits) {
    TestReporter<int> reporter(5);
    auto binding = Bind(std::any(static_cast<KVCObject*>(&reporter)));
    auto* own = dynamic_cast<ValueReporter<int>*>(binding.get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetValue(), Util::PropertyWriter::kResult);
    // Begin has stored 42 by now. Each later write returns 42 again, and Report stops at the equal
    // value before emitting.
    Controller::Testing::SignalRecorder<int> emitted(own->GetChangedSignal());
    reporter.Set(7);
    reporter.Set(8);
    EXPECT_TRUE(emitted.values.empty());
}

TEST_F(Binding, QueuedDeliveriesWriteTheLatestValue) {
    TestReporter<int> reporter(1);
    struct Receiver : Trackable {
    } receiver;
    // A receiver ahead of the binding changes the source again while the first change is delivered: the
    // second delivery is queued, and both deliveries read what the source holds when they arrive.
    bool again = true;
    // Must connect before the binding to be called ahead of it. The exchange clears the flag at
    // the first call; without it every delivery would set the source again.
    reporter.GetChangedSignal().Connect(receiver, [&](const int&) {
        if (std::exchange(again, false)) reporter.Set(3);
    });
    const auto binding = Bind(std::any(static_cast<KVCObject*>(&reporter)));
    std::vector<int> written;
    // Connected after the binding, so the initial write of 1 is not recorded.
    width->changedSignal.Connect(receiver, [&] { written.push_back(*holder.GetProperty<int>("Width")); });
    reporter.Set(2);
    // Set(2) makes the receiver call Set(3), so the source already holds 3 when the binding gets
    // the first delivery. It writes 3 there and again for the queued one; the carried 2 never
    // reaches the property.
    EXPECT_EQ(written, (std::vector<int>{3, 3}));
}

TEST_F(Binding, OutlivesItsSourceWithoutTouchingIt) {
    auto reporter = std::make_unique<TestReporter<int>>(4);
    auto binding = Bind(std::any(static_cast<KVCObject*>(reporter.get())));
    // IsActive belongs to the reporter base and not to ValueReporter, so the cast names the
    // concrete type.
    auto* applied = dynamic_cast<Controller::ValueReporter_detail::AppliedFunctionValueReporter<
        Util::PropertyWriter, ValueReporter<int>>*>(binding.get());
    ASSERT_NE(applied, nullptr);
    EXPECT_TRUE(applied->IsActive());
    reporter.reset();
    // The source's destroyed signal has cleared the flag, while the property keeps the last value
    // written.
    EXPECT_FALSE(applied->IsActive());
    EXPECT_EQ(holder.GetProperty<int>("Width"), 4);
    binding.reset();  // under ASan: nothing of the source is read
}

TEST_F(Binding, EndsWithTheReporter) {
    TestReporter<int> reporter(4);
    auto binding = Bind(std::any(static_cast<KVCObject*>(&reporter)));
    // Destroying the binding ends its connection to the source, so the 9 set next does not arrive.
    binding.reset();
    reporter.Set(9);
    EXPECT_EQ(holder.GetProperty<int>("Width"), 4);
}

TEST_F(Binding, WritesToAMissingOrForeignPropertyDoNothing) {
    TestReporter<int> reporter(4);
    (void)holder.AddProperty<float>("Scale", "Float", 1.0F);
    const auto missing = Bind(std::any(static_cast<KVCObject*>(&reporter)), "Height");
    const auto foreign = Bind(std::any(static_cast<KVCObject*>(&reporter)), "Scale");
    // Only the source decides whether a binding is made, so both exist although neither can write:
    // one property is missing, the other holds a float. PropertyWriter ignores the failed writes.
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(foreign, nullptr);
    reporter.Set(5);
    EXPECT_EQ(holder.GetProperty<float>("Scale"), 1.0F);
    EXPECT_FALSE(holder.FindProperty("Scale")->second.followsStyleSheet);
}

TEST(ClassBinding, AppliesTheClassesOfEveryList) {
    Util::PropertySerializer serializer;
    Util::Testing::RegisterTestTypes(serializer);
    auto sheet = std::make_shared<Util::StyleSheet>();
    ASSERT_TRUE(sheet->AddPropertiesFromJSONString(R"({"Classes": [
        {"ClassName": "a", "Properties": [{"PropertyName": "W", "PropertyType": "Number", "Value": "1"}]},
        {"ClassName": "b", "Properties": [{"PropertyName": "W", "PropertyType": "Number", "Value": "2"}]}]})",
                                                   &serializer));
    PropertyHolder holder;
    holder.SetStyleSheet(sheet);
    (void)holder.AddProperty<int>("W", "Number", 0);
    // Declared after the holder and before the binding, so the binding is destroyed first of the
    // three.
    TestReporter<PropertyHolder::ClassList> classes(String("a"));
    const auto* record = serializer.FindType("Class");
    ASSERT_NE(record, nullptr);
    const std::any source(static_cast<KVCObject*>(&classes));
    EXPECT_TRUE(record->bindingTest(source));
    const auto binding = record->bindingFactory(source, holder, "Class");
    ASSERT_NE(binding, nullptr);
    // Creating the binding applies class a at once, taking the property from 0 to 1.
    EXPECT_EQ(holder.GetProperty<int>("W"), 1);
    // Replaces the single name with a vector, so both forms of a class list pass through the
    // binding; class b then gives 2.
    classes.Set(std::vector<String>{"b"});
    EXPECT_EQ(holder.GetProperty<int>("W"), 2);
    EXPECT_EQ(holder.GetClassList(), std::vector<String>{"b"});
}

}  // namespace
