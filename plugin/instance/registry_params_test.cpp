/*
 * Runs one parameter set after another against the same settings store and checks what passes
 * between them. The first set loads from the empty store, saves its changed values and is
 * destroyed; the second then loads them. A parameter that the store does not carry must keep its
 * own value in the second set.
 */
#include "plugin/instance/registry_params.h"

#include <gtest/gtest.h>

#include <memory>

#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/records/record_elements_test_support.h"
#include "platform/registry/scratch_hives.h"

namespace {

using DSP::Testing::RecordElement;

struct Instance_ {
    explicit Instance_(DSP::ElementHost* host) : mixer(std::make_shared<RecordElement>(host)) {
        set.elements.emplace("Mixer", mixer);
    }
    std::shared_ptr<RecordElement> mixer;
    DSP::Testing::MapSet set;
};

TEST(RegistryParams, CarryOverToTheNextInstanceAndOnlyThem) {
    // Declared first, so it is destroyed last, after the settings and the second set.
    Platform::Registry::ScratchHives hives;
    Util::ConfigFile settings{"SOFTWARE/Velnora/Tessaly"};
    DSP::TestElementHost host;
    {
        Instance_ first(&host);
        first.mixer->Set("Level", 0.75f);
        first.mixer->Set("Band/Low\\Cut", 40.0f);
        first.mixer->Set("Lock", false);
        first.mixer->Set("Theme", 3u);
        Instance::LoadRegistryParams(first.set, settings);  // nothing stored yet: back to the defaults
        EXPECT_EQ(std::get<float>(first.mixer->Value("Level")), 0.25f);
        first.mixer->Set("Level", 0.75f);
        first.mixer->Set("Band/Low\\Cut", 40.0f);
        first.mixer->Set("Lock", false);
        first.mixer->Set("Theme", 3u);
        first.mixer->Set("Gain", 9.0f);  // travels in the state chunk, not here
        Instance::SaveRegistryParams(first.set, settings);
    }
    // The slash and the backslash in the parameter name each become a dash in the settings key.
    EXPECT_EQ(settings.GetFloat("Params.Mixer.Float.Band-Low-Cut", 0.0f), 40.0f);
    // Only a missing entry gives back the fallback of -1, as a saved Gain would read 9.
    EXPECT_EQ(settings.GetFloat("Params.Mixer.Float.Gain", -1.0f), -1.0f);
    Instance_ next(&host);
    Instance::LoadRegistryParams(next.set, settings);
    EXPECT_EQ(std::get<float>(next.mixer->Value("Level")), 0.75f);
    EXPECT_EQ(std::get<float>(next.mixer->Value("Band/Low\\Cut")), 40.0f);
    EXPECT_EQ(std::get<bool>(next.mixer->Value("Lock")), false);
    EXPECT_EQ(std::get<unsigned>(next.mixer->Value("Theme")), 3u);
    EXPECT_EQ(std::get<float>(next.mixer->Value("Gain")), 5.0f);
}

}  // namespace
