// One instance driven from two wrapper threads through the entry point: the processing side processes,
// deactivates and flips Bypass (whose latency change is told to the UI side inside a UI code scope while
// processing is idle); the UI side rebuilds for another rate, activates, updates the latency and sets
// parameters while the instance timer ticks on the thread that made the instance. Every path takes the processing section before the UI
// section; run under ThreadSanitizer, an inversion shows as a lock-order report, a missing section as a
// data race.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/registry/scratch_hives.h"
#include "plugin/host/entry_point.h"
#include "plugin/host/host_harness_test_support.h"
#include "platform/windowing/run_loop.h"
#include "plugin/instance/plugin.h"
#include "plugin/instance/plugin_test_support.h"

namespace {

TEST(PluginThreads, TakesTheSectionsInOneOrderFromBothSides) {
    Platform::Registry::ScratchHives hives;
    HostTest::Harness harness{&Host::PluginCoreCallback};
    const auto created = harness.Create(44100.0f, 1);
    ASSERT_EQ(created.status, 0);
    void* core = created.core;
    ASSERT_EQ(harness.Call(5, 1, core, nullptr), 0);  // started: the instance timer works from now on
    std::atomic<bool> uiDone{false};

    std::thread processing([&] {
        std::vector<std::vector<float>> audio(2, InstanceTest::MakeVoice(44100.0f, 512));
        std::array<int32_t, 2> inactive{0, 0};
        for (int round = 0; !uiDone || round < 50; ++round) {
            EXPECT_EQ(harness.Process(core, audio, 0, 512), 0);
            EXPECT_EQ(harness.Call(21, 0, core, inactive.data()), 0);  // processing idle at once
            EXPECT_EQ(harness.SetValue(core, true, 0, 3, static_cast<float>(round % 2)), 0);
        }
    });
    std::thread ui([&] {
        std::array<int32_t, 2> active{1, 0};
        uint32_t latency = 0;
        for (int round = 0; round < 12; ++round) {
            EXPECT_EQ(harness.SetFormat(core, round % 2 == 0 ? 48000.0f : 44100.0f, 1), 0);
            EXPECT_EQ(harness.Call(21, 1, core, active.data()), 0);
            EXPECT_EQ(harness.Call(20, 1, core, &latency), 0);
            EXPECT_EQ(harness.SetValue(core, true, 1, 0, static_cast<float>(round * 5)), 0);
        }
        uiDone = true;
    });
    // The instance timer ticks on the run loop of the thread that made the instance: this one pumps it
    // while the other two run.
    Windowing::RunLoop& loop = Instance::ThreadRunLoop();
    while (!uiDone) (void)loop.DispatchOnce(5);
    ui.join();
    processing.join();
    EXPECT_EQ(harness.Delete(core), 0);
}

}  // namespace
