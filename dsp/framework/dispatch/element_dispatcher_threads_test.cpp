#include "dsp/framework/dispatch/element_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "dsp/framework/elements/element_host_test_support.h"

namespace {

// One float parameter that the audio side also moves by itself, as processing code may.
class Counting : public DSP::ElementDispatcher {
public:
    explicit Counting(DSP::ElementHost* host) : ElementDispatcher(host, "Counting", 48000.0f, 0) {
        RegisterFloatParam(0, "Value", {0.0f, 1.0e6f}, 0.0f, &value);
        FinishParamRegistration();
    }
    float value = 0.0f;
};

// The GUI thread sets and polls while the audio thread applies the commands: the audio variable, the last
// tag and the in-flight count are the values that cross, and the GUI ends on the audio side's value.
TEST(ElementDispatcherThreads, GuiSetsAndPollsWhileTheAudioSideApplies) {
    DSP::TestElementHost host;
    host.live = true;
    Counting element(&host);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> samples(32);
        float* buffers[] = {samples.data()};
        while (!stop.load(std::memory_order_acquire))
            element.Process(32, buffers);
    });
    for (int i = 1; i <= 20000; ++i) {
        element.SetFloatParamValue(DSP::kGuiSide, 0, static_cast<float>(i));
        element.DispatchParamChanges();
        if (i % 64 == 0) element.Idle();
    }
    while (element.HasCommandsInFlight(0))
        std::this_thread::yield();
    stop.store(true, std::memory_order_release);
    audio.join();
    element.Idle();
    element.DispatchParamChanges();
    EXPECT_EQ(element.value, 20000.0f);
    EXPECT_EQ(element.GetParamValueByName(DSP::kGuiSide, "Value"), DSP::ParamValue(20000.0f));
}

}  // namespace
