/*
 * Checks the controllers an element dispatcher hands out, using a small element with one float,
 * one bool and one enum parameter. Each test gets the set from the element, asks it for a
 * controller by name, and then compares what the controller answers with the element's own state.
 * The host is left in its default mode, where a GUI-side set is applied to the audio variable at
 * once.
 */
#include "dsp/framework/dispatch/element_dispatcher_controllers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "dsp/framework/dispatch/element_dispatcher.h"
#include "dsp/framework/elements/element_host_test_support.h"

namespace {

constexpr const char* kNames[] = {"A", "B", "C"};

class Element : public DSP::ElementDispatcher {
public:
    explicit Element(DSP::ElementHost* host) : ElementDispatcher(host, "E", 48000.0f, 1) {
        RegisterFloatParam(0, "Gain", {0.0f, 10.0f}, 5.0f, &gain).SetUnitText("dB");
        RegisterBoolParam(1, "On", false, &on);
        RegisterEnumParam(2, "Mode", {0, 2}, 1, kNames, &mode);
        FinishParamRegistration();
    }
    float gain = 0.0f;
    bool on = false;
    unsigned mode = 0;
};

struct Receiver : Trackable {};

TEST(ElementDispatcherControllers, OneControllerPerNameAndKind) {
    DSP::TestElementHost host;
    Element element(&host);
    Controller::ControllerSet* set = element.GetControllerSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(element.GetControllerSet(), set);
    Controller::FloatParam* gain = set->GetFloatController("Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(set->GetFloatController("Gain"), gain);
    EXPECT_EQ(set->GetBoolController("Gain"), nullptr);
    EXPECT_EQ(set->GetEnumController("Gain"), nullptr);
    // The two refused requests above must not have replaced or dropped the float controller.
    EXPECT_EQ(set->GetFloatController("Gain"), gain);
    EXPECT_EQ(set->GetFloatController("Missing"), nullptr);
    EXPECT_EQ(gain->GetUnitText(), "dB");
    EXPECT_EQ(set->GetEnumController("Mode")->GetValueName(2), "C");
    const auto descriptor = std::any_cast<std::pair<DSP::Element*, String>>(gain->GetDescriptor());
    EXPECT_EQ(descriptor.first, &element);
    EXPECT_EQ(descriptor.second, "Gain");
}

TEST(ElementDispatcherControllers, OwnRangeNarrowsAndDefaultStaysTheElements) {
    DSP::TestElementHost host;
    Element element(&host);
    Controller::FloatParam* gain = element.GetControllerSet()->GetFloatController("Gain");
    // The controller ignores SetDefault, so the registered 5 is still the answer.
    gain->SetDefault(1.0f);
    EXPECT_EQ(gain->GetDefault(), 5.0f);
    gain->SetRange({0.0f, 4.0f});
    EXPECT_EQ(gain->GetRange(), (DSP::value_range<float>{0.0f, 10.0f}));
    // 8 fits the element's range of 0 to 10 but exceeds the controller's own limit of 4, so the
    // filter stores 4.
    gain->SetValue(8.0f);
    EXPECT_EQ(gain->GetValue(), 4.0f);
    EXPECT_EQ(element.gain, 4.0f);  // not live: the command ran at once
}

TEST(ElementDispatcherControllers, AudioSideChangeReachesTheControllerAtThePoll) {
    DSP::TestElementHost host;
    Element element(&host);
    Controller::EnumParam* mode = element.GetControllerSet()->GetEnumController("Mode");
    Receiver receiver;
    std::vector<uint32_t> seen;
    mode->GetChangedSignal().Connect(receiver, [&](const uint32_t& value) { seen.push_back(value); });
    // An audio-side set leaves the controller silent; the GUI side takes the value over only when
    // DispatchParamChanges polls.
    element.SetEnumParamValue(DSP::kAudioSide, 2, 2);
    EXPECT_TRUE(seen.empty());
    element.DispatchParamChanges();
    EXPECT_EQ(seen, std::vector<uint32_t>{2});
    // The controller reads the GUI-side value, so this also shows that the poll updated it.
    EXPECT_EQ(mode->GetValue(), 2u);
}

class Recursive : public Element {
public:
    using Element::Element;
    // Runs while the outer GetControllerSet is still waiting for its set, so the inner call has
    // nothing to return and must throw.
    std::unique_ptr<Controller::ControllerSet> CreateControllerSet() override {
        (void)GetControllerSet();
        return Element::CreateControllerSet();
    }
};

TEST(ElementDispatcherControllers, RecursiveControllerSetIsALogicError) {
    DSP::TestElementHost host;
    Recursive element(&host);
    try {
        (void)element.GetControllerSet();
        // Without this, a call that returned normally would let the test pass.
        FAIL() << "no logic_error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(
            error.what(),
            "Calling ElementDispatcher::GetControllerSet() recursively. Make sure your custom controller "
            "set's constructor does not call through to GetControllerSet()!");
    }
}

}  // namespace
