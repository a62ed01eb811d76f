/*
 * Checks the registry copy of parameters: the form of a value's key, a save and load from one
 * element to another, the fall back to defaults, and the clamping of stored enum values. The
 * fixture saves or loads an element's whole parameter map, so the library functions themselves
 * must pick out the storage 1 entries. Tests look at the store directly through `config` as well
 * as at the element, which shows that a value was really written or really ignored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "controller/config_file.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/records/element_param_records.h"
#include "dsp/framework/records/record_elements_test_support.h"
#include "platform/registry/scratch_hives.h"

namespace {

using DSP::ParamValue;
using DSP::Testing::RecordElement;

// Only the separators inside names become "-"; the dots between the four parts stay as they are.
TEST(MakeParamConfigKey, NamesOneValueOfTheStoresOwnKey) {
    struct Case {
        const char* element;
        const char* kind;
        const char* param;
        const char* expected;
    };
    constexpr Case kCases[] = {
        {"Tessaly", "Float", "AMOUNT", "Params.Tessaly.Float.AMOUNT"},
        {"Mixer", "Bool", "a/b\\c", "Params.Mixer.Bool.a-b-c"},  // "/" would name a sub-key
        {"Out/Put\\", "Enum", "X", "Params.Out-Put-.Enum.X"},
        {"E%3", "Float", "P%1", "Params.E%3.Float.P%1"},  // placeholders in names are only text
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(DSP::MakeParamConfigKey(c.element, c.kind, c.param), c.expected);
    }
}

class ParamConfigTest : public ::testing::Test {
protected:
    void SaveAll(const RecordElement& element) {
        // Passes parameters of all storages on purpose: the storage check belongs to
        // SaveParamToConfig, not to this loop.
        for (const auto& [name, param] : element.GetParamMap())
            DSP::SaveParamToConfig(element.GetName(), name, config, param);
    }
    void LoadAll(const RecordElement& element) {
        for (const auto& [name, param] : element.GetParamMap())
            DSP::LoadParamFromConfig(element.GetName(), name, config, param);
    }

    // Members are built in this order and destroyed in reverse, so the hives exist before `config`
    // and outlive it.
    Platform::Registry::ScratchHives hives;
    Util::ConfigFile config{"SOFTWARE/Velnora/Tessaly"};
    DSP::TestElementHost host;
    RecordElement mixer{&host};
};

TEST_F(ParamConfigTest, RegistryParametersCarryOverToTheNextInstance) {
    mixer.Set("Level", 0.75f);
    mixer.Set("Lock", false);
    mixer.Set("Theme", 3u);
    mixer.Set("Band/Low\\Cut", 40.0f);
    mixer.Set("Gain", 9.0f);     // saved in the records
    mixer.Set("Derived", 0.9f);  // saved nowhere
    SaveAll(mixer);

    std::vector<String> names;
    config.GetValueNames(names);
    // Sorted so that the expectation does not depend on the order in which the store lists its
    // names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<String>{"Params.Mixer.Bool.Lock", "Params.Mixer.Enum.Theme",
                                          "Params.Mixer.Float.Band-Low-Cut", "Params.Mixer.Float.Level"}));
    EXPECT_EQ(config.GetFloat("Params.Mixer.Float.Level", 0.0f), 0.75f);
    EXPECT_EQ(config.GetInt("Params.Mixer.Enum.Theme", 0), 3);

    // Starts from its defaults, so a changed value below can only come from the store. Gain stays
    // at 5 although `mixer` had 9.
    RecordElement next(&host);
    LoadAll(next);
    EXPECT_EQ(next.Value("Level"), ParamValue(0.75f));
    EXPECT_EQ(next.Value("Lock"), ParamValue(false));
    EXPECT_EQ(next.Value("Theme"), ParamValue(3u));
    EXPECT_EQ(next.Value("Band/Low\\Cut"), ParamValue(40.0f));
    EXPECT_EQ(next.Value("Gain"), ParamValue(5.0f));
    EXPECT_EQ(next.level, 0.75f);  // through the normal path to the audio side
}

TEST_F(ParamConfigTest, AMissingValueResetsToTheDefault) {
    mixer.Set("Level", 0.75f);
    mixer.Set("Lock", false);
    mixer.Set("Theme", 3u);
    // Nothing was saved before, so the load finds no values and has to overwrite the three
    // changes.
    LoadAll(mixer);
    EXPECT_EQ(mixer.Value("Level"), ParamValue(0.25f));
    EXPECT_EQ(mixer.Value("Lock"), ParamValue(true));
    EXPECT_EQ(mixer.Value("Theme"), ParamValue(2u));
}

TEST_F(ParamConfigTest, OnlyRegistryParametersAreLoaded) {
    // Planted by hand, since a save would not write these two.
    config.SetFloat("Params.Mixer.Float.Gain", 9.0f);
    config.SetFloat("Params.Mixer.Float.Derived", 0.9f);
    LoadAll(mixer);
    EXPECT_EQ(mixer.Value("Gain"), ParamValue(5.0f));
    EXPECT_EQ(mixer.Value("Derived"), ParamValue(0.5f));
}

TEST_F(ParamConfigTest, StoredEnumValuesAreKeptInRange) {
    struct Case {
        int32_t stored;
        unsigned expected;
    };
    // 2 is kept and 9 is lowered to 3; -4 first counts as 0 and is then raised to 1.
    constexpr Case kCases[] = {{2, 2}, {9, 3}, {-4, 1}};  // Theme ranges over 1..3
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(config.SetInt("Params.Mixer.Enum.Theme", c.stored));
        LoadAll(mixer);
        EXPECT_EQ(mixer.Value("Theme"), ParamValue(c.expected));
    }
}

}  // namespace
