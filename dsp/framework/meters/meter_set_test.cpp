/*
 * Checks how a MeterSet publishes an element's meters under the element's name and reaches them by
 * dotted key path. Each test fills the object and value tables of an element named Tessaly, hands
 * it to AddElementMeters and reads back through ValueForKey, ObjectForKeyPath or ValueForKeyPath.
 * The tests also compare the address of the map held under that name, because it has to stay the
 * same while its content changes.
 */
#include "dsp/framework/meters/meter_set.h"

#include <gtest/gtest.h>

#include <any>
#include <map>
#include <set>
#include <typeinfo>
#include <utility>

#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/elements/element_test_support.h"
#include "dsp/framework/meters/meter_test_support.h"

namespace {

using DSP::Meter::TestMeter;

// An element whose two meter tables the test fills.
class MeteredElement : public DSP::TestElement {
public:
    MeteredElement(DSP::ElementHost* host, std::map<String, Controller::KVCObject*> objects,
                   std::map<String, std::any> values)
        : TestElement(host, "Tessaly") {
        // Both tables are inherited members, so they are filled in the body and not in the
        // initializer list.
        meterObjects = std::move(objects);
        meterValues = std::move(values);
    }
};

// Declaration order matters: both meters keep a reference to calls, so it comes before them, and
// the set comes last so that it is destroyed while the meters still exist.
struct MeterSetTest : ::testing::Test {
    DSP::TestElementHost host;
    TestMeter::Calls calls;
    TestMeter level{calls};
    TestMeter spectrum{calls};
    DSP::Meter::MeterSet meters;
};

TEST_F(MeterSetTest, PublishesObjectsElseValueCopies) {
    struct Case {
        const char* name;
        std::map<String, Controller::KVCObject*> objects;
        std::map<String, std::any> values;
        std::set<String> keys;
    };
    const Case cases[] = {
        {"objects", {{"Level", &level}, {"Spectrum", &spectrum}}, {}, {"Level", "Spectrum"}},
        // The values are ignored while there are objects.
        {"objects and values", {{"Level", &level}}, {{"Peak", 0.5f}}, {"Level"}},
        {"values only", {}, {{"Peak", 0.5f}, {"Hold", 2.0f}}, {"Hold", "Peak"}},
        {"neither", {}, {}, {}},
    };
    // All cases share one set, so each later case also replaces what the one before left:
    // "neither" must end with no keys although "values only" had just published Hold and Peak.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeteredElement element(&host, c.objects, c.values);
        meters.AddElementMeters(element);
        auto* map = Controller::HeldPointer<Controller::KeyValueCoding>(meters.ValueForKey("Tessaly"));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetKeyMap(), c.keys);
        for (const auto& [name, object] : c.objects)
            EXPECT_EQ(meters.ObjectForKeyPath("Tessaly." + name), object);
        // With objects present the values are not published, so looking for Peak in the second
        // case would fail.
        if (!c.objects.empty()) continue;
        for (const auto& [name, value] : c.values) {
            const std::any copy = meters.ValueForKeyPath("Tessaly." + name);
            // The type is asserted first because any_cast to float throws for any other type.
            ASSERT_EQ(copy.type(), typeid(float));
            EXPECT_EQ(std::any_cast<float>(copy), std::any_cast<float>(value));
        }
    }
}

TEST_F(MeterSetTest, NewElementOfTheNameReplacesItsMetersInTheSameMap) {
    MeteredElement first(&host, {{"Level", &level}}, {});
    meters.AddElementMeters(first);
    auto* map = Controller::HeldPointer<Controller::KeyValueCoding>(meters.ValueForKey("Tessaly"));

    // The first element is still alive here, so it is the equal name that causes the replacement,
    // not the end of the old element.
    MeteredElement second(&host, {{"Spectrum", &spectrum}}, {});
    meters.AddElementMeters(second);
    // A control that resolved the name before still reads the newest meters through its pointer.
    EXPECT_EQ(Controller::HeldPointer<Controller::KeyValueCoding>(meters.ValueForKey("Tessaly")), map);
    EXPECT_EQ(map->GetKeyMap(), std::set<String>{"Spectrum"});
    EXPECT_EQ(meters.ObjectForKeyPath("Tessaly.Level"), nullptr);
    EXPECT_EQ(meters.ObjectForKeyPath("Tessaly.Spectrum"), &spectrum);

    meters.ClearElementMeters("Tessaly");  // the element is about to go: nothing of it is handed out
    EXPECT_EQ(meters.ObjectForKeyPath("Tessaly.Spectrum"), nullptr);
    // Clearing empties the map but keeps it in place, so a pointer taken earlier stays usable.
    EXPECT_EQ(Controller::HeldPointer<Controller::KeyValueCoding>(meters.ValueForKey("Tessaly")), map);
    meters.ClearElementMeters("Other");  // an unknown name is not added
    EXPECT_EQ(meters.GetKeyMap(), std::set<String>{"Tessaly"});
}

TEST_F(MeterSetTest, UnknownNamesGiveNothing) {
    MeteredElement element(&host, {{"Level", &level}}, {});
    meters.AddElementMeters(element);
    EXPECT_FALSE(meters.ValueForKey("Other").has_value());
    EXPECT_EQ(meters.ObjectForKeyPath("Other.Level"), nullptr);
    EXPECT_EQ(meters.ObjectForKeyPath("tessaly.Level"), nullptr);  // names compare case-sensitively
    EXPECT_EQ(meters.GetKeyMap(), std::set<String>{"Tessaly"});
}

}  // namespace
