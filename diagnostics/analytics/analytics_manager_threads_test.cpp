/*
 * Posts 300 events on one thread while a second thread keeps flushing the manager's queue, then
 * looks for lost, doubled or reordered events in the bodies the fake transport recorded. The steps
 * at the end depend on their order: the flag drops, the flushing thread is joined, one last flush
 * runs, and only then is the log read.
 */
#include "diagnostics/analytics/analytics_manager.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/analytics/analytics_test_support.h"

namespace Analytics {
namespace {

using Testing::EventFieldsOf;

TEST(AnalyticsManagerThreads, FlushFromTheHostThreadSendsEachQueuedEventOnceInOrder) {
    constexpr int kEvents = 300;
    Testing::MemoryConfigFile config;
    config.values["EnableAnalytics"] = 1;
    config.values[kEndpointSetting] = String("https://collect.example/collect");
    Testing::FakeTransport transport;
    const auto clock = std::make_shared<Testing::ManualCalendarClock>();
    const auto manager =
        CreateAnalyticsManager(String("TESSALY"), String("1.0.0.109"), String("UA-1"), config, true,
                               {clock, transport.Factory(), [] { return MachineValues{}; }});

    std::atomic<bool> posting{true};
    // The host's stop call, on a thread of its own, flushes while the UI thread posts.
    std::thread host([&] {
        while (posting.load())
            manager->FlushQueue();
    });
    for (int i = 0; i < kEvents; ++i) {
        // True for 0, 10, 20 and so on: 30 events start with "n", the other 270 with "q".
        const bool now = i % 10 == 0;
        const String action = String(now ? "n" : "q") + String::FromInt(i);
        manager->PostEvent(v1::Event(String("c"), action, 1, std::nullopt, *clock), now);
    }
    posting.store(false);
    host.join();
    // The host's last pass may have ended before the final events were queued; this flush picks up
    // what is left.
    manager->FlushQueue();

    ASSERT_TRUE(transport.Log().WaitForCount(kEvents));
    std::vector<int> queued;
    for (const std::string& body : transport.Log().Bodies()) {
        const std::string fields = EventFieldsOf(body);
        const auto at = fields.find("&ea=q");
        if (at == std::string::npos) continue;
        // "&ea=q" is five characters long, so "&ea=q11" yields 11; stoi stops at the next "&".
        queued.push_back(std::stoi(fields.substr(at + 5)));
    }
    std::vector<int> expected;
    for (int i = 0; i < kEvents; ++i)
        if (i % 10 != 0) expected.push_back(i);
    EXPECT_EQ(queued, expected);
    EXPECT_EQ(transport.Log().Posts().size(), static_cast<std::size_t>(kEvents));
}

}  // namespace
}  // namespace Analytics
