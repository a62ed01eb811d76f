/*
 * Registers float, bool and enum parameters on an element and checks which of them DescribeParams
 * lists, first with all values at their defaults and then after some are set on the GUI side. Each
 * description starts from empty maps, so it shows one state of the element and nothing from an
 * earlier call.
 */
#include <gtest/gtest.h>

#include <map>

#include "dsp/framework/dispatch/element_dispatcher.h"
#include "dsp/framework/elements/element_host_test_support.h"

namespace {

// One name for each value in Mode's range of 0 to 2, so value 2 reads "C"; a wider range needs
// more names.
constexpr const char* kModeNames[] = {"A", "B", "C"};

class DescribedElement : public DSP::ElementDispatcher {
public:
    explicit DescribedElement(DSP::ElementHost* host) : ElementDispatcher(host, "E", 48000.0f, 1) {
        RegisterFloatParam(0, "Gain", {0.0f, 10.0f}, 5.0f, &gain);
        RegisterBoolParam(1, "On", false, &on);
        RegisterEnumParam(2, "Mode", {0, 2}, 1, kModeNames, &mode);
        RegisterEnumParam(4, "Plain", {0, 2}, 0, nullptr, &plain);  // no value names
        RegisterFloatParam(3, "Derived", {0.0f, 1.0f}, 0.5f, &derived).Description().storage =
            DSP::ParamDescription::kStorageNowhere;
        FinishParamRegistration();
    }
    // These initialisers run before the constructor body, so they cannot overwrite what
    // registration stores through the fields' addresses.
    float gain = 0.0f, derived = 0.0f;
    bool on = false;
    unsigned mode = 0, plain = 0;
};

struct Described {
    std::map<String, float> floats;
    std::map<String, bool> bools;
    std::map<String, String> enums;
};

Described Describe(DescribedElement& element) {
    Described d;
    element.DescribeParams(d.floats, d.bools, d.enums);
    return d;
}

TEST(ElementDescribeParams, ListsOnlySavedValuesThatDifferFromTheirDefaults) {
    DSP::TestElementHost host;
    DescribedElement element(&host);
    Described fresh = Describe(element);
    EXPECT_TRUE(fresh.floats.empty() && fresh.bools.empty() && fresh.enums.empty());

    constexpr int kGui = 1;
    element.SetParamValueByName(kGui, "Gain", 7.0f);
    element.SetParamValueByName(kGui, "On", true);
    element.SetParamValueByName(kGui, "Mode", 2u);
    element.SetParamValueByName(kGui, "Derived", 0.9f);  // derived values are not saved: never listed
    const Described changed = Describe(element);
    EXPECT_EQ(changed.floats, (std::map<String, float>{{"Gain", 7.0f}}));
    EXPECT_EQ(changed.bools, (std::map<String, bool>{{"On", true}}));
    ASSERT_EQ(changed.enums.size(), 1u);
    EXPECT_EQ(changed.enums.at("Mode"), "C");

    element.SetParamValueByName(kGui, "Plain", 1u);
    // Value 1 differs from the default 0, so the parameter is listed, with a null text for want of
    // names. A missing entry would make at() throw and fail the test.
    EXPECT_TRUE(Describe(element).enums.at("Plain").IsNull());
}

}  // namespace
