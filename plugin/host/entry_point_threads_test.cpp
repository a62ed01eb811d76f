// Two wrapper threads per side against one instance: calls on one selector are serialised by that side's
// section, calls on the two selectors run side by side. Run under ThreadSanitizer: an unserialised pair of
// same-side calls shows as a data race in the test instance's per-side values.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "plugin/host/entry_point.h"
#include "plugin/host/host_harness_test_support.h"
#include "plugin/host/test_plugin_test_support.h"

namespace {

TEST(EntryPointThreads, EachSideIsSerialisedByItsSection) {
    HostTest::Harness harness{&Host::PluginCoreCallback};
    auto created = harness.Create(44100.0f, 1);
    ASSERT_EQ(created.status, 0);
    void* core = created.core;
    constexpr int kRounds = 400;

    auto uiWork = [&](float base) {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(harness.SetValue(core, true, 1, 0, base + static_cast<float>(i % 10)), 0);
            if (i % 20 == 0) {
                auto chunk = harness.WriteState(core);
                EXPECT_FALSE(harness.State(core, 3, &chunk).failed);
            }
        }
    };
    auto processingWork = [&](float base) {
        std::vector<std::vector<float>> audio(2, std::vector<float>(256, 0.25f));
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(harness.SetValue(core, true, 0, 1, base + static_cast<float>(i % 10)), 0);
            EXPECT_EQ(harness.Process(core, audio, 0, 256), 0);
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(uiWork, 1.0f);
    threads.emplace_back(uiWork, 50.0f);
    threads.emplace_back(processingWork, 1.0f);
    threads.emplace_back(processingWork, 50.0f);
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(harness.Delete(core), 0);
    EXPECT_EQ(HostTest::TestPlugin::liveCount, 0);
}

}  // namespace
