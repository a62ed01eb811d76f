/*
 * Registers stub meters with a test element and looks them up along both routes: by name and
 * result type through the element's meter values, and by key path through a meter set filled from
 * its meter objects. No results are delivered; the checks compare addresses, so they show which
 * meter a lookup reaches.
 */
#include "dsp/framework/meters/meter_result_provider.h"

#include <gtest/gtest.h>

#include <any>

#include "controller/key_value_coding.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/elements/element_test_support.h"
#include "dsp/framework/meters/meter_set.h"

namespace {

struct Level {
    float db = 0.0f;
};
struct Spectrum {
    float bins[4] = {};
};

// The least a concrete provider needs: fixed format values and subscriber calls that do nothing,
// since no test here subscribes.
template <class T>
class Provider final : public DSP::Meter::MeterResultProvider<T> {
public:
    explicit Provider(String name) : name(std::move(name)) {}
    ~Provider() override { this->Destroying.Emit(); }
    void AddSubscriber() override {}
    void RemoveSubscriber() override {}
    [[nodiscard]] String GetName() const override { return name; }
    [[nodiscard]] int GetChannelLayout() const override { return 1; }
    [[nodiscard]] float GetSampleRate() const override { return 48000.0f; }
    [[nodiscard]] uint32_t GetDecimation() const override { return 1; }

private:
    String name;
};

// The host is declared before the element that receives its address, so it is constructed first
// and destroyed last.
struct MeterResultProviderTest : ::testing::Test {
    DSP::TestElementHost host;
    DSP::TestElement element{&host, "Tessaly"};
};

TEST_F(MeterResultProviderTest, RegisteredMeterIsFoundByNameAndResultType) {
    Provider<Level> level("Level");
    Provider<Spectrum> spectrum("Spectrum");
    element.RegisterMeter(level);
    element.RegisterMeter(spectrum);
    EXPECT_EQ(DSP::Meter::FindMeterProvider<Level>(element, "Level"), &level);
    EXPECT_EQ(DSP::Meter::FindMeterProvider<Spectrum>(element, "Spectrum"), &spectrum);
    // The stored std::any holds a MeterResultProvider<Level>*, and a cast to another pointer type
    // yields null rather than a wrongly typed provider.
    EXPECT_EQ(DSP::Meter::FindMeterProvider<Spectrum>(element, "Level"), nullptr);  // other result type
    EXPECT_EQ(DSP::Meter::FindMeterProvider<Level>(element, "Missing"), nullptr);
    EXPECT_EQ(element.GetMeterObjects().at("Level"), &level);
}

TEST_F(MeterResultProviderTest, ANewMeterReplacesTheOneOfTheSameName) {
    Provider<Level> first("Level"), second("Level");
    element.RegisterMeter(first);
    element.RegisterMeter(second);
    EXPECT_EQ(DSP::Meter::FindMeterProvider<Level>(element, "Level"), &second);
    // Registration assigns under the name, so the second meter overwrites the entry instead of
    // adding one.
    EXPECT_EQ(element.GetMeterObjects().size(), 1u);
}

TEST_F(MeterResultProviderTest, TheMeterSetReachesTheMeterByKeyPath) {
    Provider<Level> level("Level");
    element.RegisterMeter(level);
    DSP::Meter::MeterSet meters;
    // The set copies the element's meter table at this call, so the meter has to be registered
    // beforehand.
    meters.AddElementMeters(element);
    // The set itself is asked, so the path starts at the element name: "Tessaly" yields its meter
    // map, and "Level" the object in it.
    const std::any found = meters.ValueForKeyPath("Tessaly.Level");
    EXPECT_EQ(Controller::HeldPointer<Controller::KVCObject>(found), &level);
}

}  // namespace
