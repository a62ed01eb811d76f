/*
 * Runs the manager through CreateAnalyticsManager with an in-memory settings store, a clock set by
 * hand and a transport that logs requests, then compares the logged request bodies with exact
 * text. Store, clock and transport belong to the fixture, so several managers made in one test
 * behave like successive plug-in instances on one machine. Events sent at once are in the log when
 * the call returns; flushed ones come from the manager's own thread and have to be waited for. The
 * log grows through a whole test, which is why the table tests compare against a count taken
 * beforehand.
 */
#include "diagnostics/analytics/analytics_manager.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "diagnostics/analytics/analytics_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"
#include "vnbase/util/user_decimal_separator.h"

namespace Analytics {
namespace {

using ::testing::ElementsAre;
using Testing::EventFieldsOf;
using Testing::FakeTransport;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Testing::kMarch5th2020;
using Testing::kSecondsPerDay;
using Testing::ManualCalendarClock;
using Testing::MemoryConfigFile;

constexpr const char* kManagerEndpoint = "https://collect.example/collect";
// The day number the manager computes from the fixture's clock, as long as a test does not advance
// it.
constexpr int32_t kToday = static_cast<int32_t>(kMarch5th2020 / kSecondsPerDay);

// In order: system text, processor count, memory in MB, desktop width and height. It differs from
// a default MachineValues, so a manager created with an empty store has values to report.
const MachineValues kMachine{String("Linux6.1|64"), 8, 16384, 1920, 1080};

// Holds what outlives a single manager. A test prepares config and machine first and then calls
// Create, because creation is when the settings and machine values are read.
class ManagerTest : public ::testing::Test {
protected:
    // What a user who opted in and a configured product have stored.
    void OptIn() {
        // Both are needed: the switch alone has no place to send to, and the endpoint alone leaves
        // sending off.
        config.values["EnableAnalytics"] = 1;
        config.values[kEndpointSetting] = String(kManagerEndpoint);
    }

    std::shared_ptr<AnalyticsManager> Create(const char* trackingId = "UA-1", bool allowed = true) {
        // The machine values are read through this, so a test can change machine and the next
        // Create reports the new values.
        AnalyticsServices services{
            .clock = clock,
            .makeHttp = transport.Factory(),
            .readMachineValues = [this] { return machine; },
        };
        return CreateAnalyticsManager(String("TESSALY"), String("1.0.0.109"), String(trackingId), config,
                                      allowed, services);
    }

    // The event part of every logged request, oldest first and across all managers of the test.
    // EventFieldsOf leaves out the identity fields, which HitsCarryTheStoredClientId checks
    // instead.
    std::vector<std::string> SentFields() const {
        std::vector<std::string> fields;
        for (const std::string& body : transport.Log().Bodies())
            fields.push_back(EventFieldsOf(body));
        return fields;
    }

    // Names of the machine values written, in writing order. Other writes, such as the client
    // identifier and the day, are filtered out by the prefix.
    std::vector<std::string> UsageWrites() const {
        std::vector<std::string> usage;
        for (const std::string& name : config.writes)
            if (name.starts_with("Usage/")) usage.push_back(name);
        return usage;
    }

    // Plays the product's registry key: what one manager stores, the next one finds.
    MemoryConfigFile config;
    FakeTransport transport;
    // Shared with the managers, so advancing it also moves the time of those that already exist.
    std::shared_ptr<ManualCalendarClock> clock = std::make_shared<ManualCalendarClock>();
    MachineValues machine = kMachine;
};

// ---- privacy: the switch, the endpoint and the tracking id ----------------------------------------------

struct PrivacyCase {
    const char* name;
    bool switchOn;
    const char* endpoint;  // nullptr: not set
    const char* trackingId;
    bool allowed;
    // Whether sending is on right after creation. Enabling by command later is worked out
    // separately in the test, as "switch missing" sends nothing at first but can still be switched
    // on.
    bool sends;
};

// Each row after the first spoils exactly one condition, so a failure points at the condition that
// was ignored.
TEST_F(ManagerTest, SendsOnlyWhenSwitchedOnAndConfigured) {
    const PrivacyCase cases[] = {
        {"opted in", true, kManagerEndpoint, "UA-1", true, true},
        {"switch missing", false, kManagerEndpoint, "UA-1", true, false},
        {"no endpoint", true, nullptr, "UA-1", true, false},
        {"plain http endpoint", true, "http://collect.example/collect", "UA-1", true, false},
        {"no tracking id", true, kManagerEndpoint, "", true, false},
        {"product forbids", true, kManagerEndpoint, "UA-1", false, false},
    };
    for (const PrivacyCase& c : cases) {
        SCOPED_TRACE(c.name);
        config.Clear();
        // The store is cleared for each row but the transport's log is not, so requests are
        // counted from here.
        const std::size_t before = transport.Log().Posts().size();
        if (c.switchOn) config.values["EnableAnalytics"] = 1;
        if (c.endpoint) config.values[kEndpointSetting] = String(c.endpoint);

        const auto manager = Create(c.trackingId, c.allowed);
        manager->PostEvent(v1::Event(String("c"), String("now"), 1, std::nullopt, *clock), true);
        // Queued, then flushed below, so that both paths are tried in every row. With sending off
        // the event is dropped at once and the flush has nothing to do.
        manager->PostEvent(v1::Event(String("c"), String("later"), 1, std::nullopt, *clock), false);
        manager->FlushQueue();
        const bool counted = manager->PostUseFrequency(config, String("TESSALY (Days)"));

        EXPECT_EQ(manager->IsEnabled(), c.sends);
        EXPECT_TRUE(counted);  // the day counts whether or not anything is sent
        EXPECT_EQ(config.GetInt(String("AnalyticsDayLastOpened"), 0), kToday);
        EXPECT_FALSE(config.GetString(String("GenteratedRandomID"), String("")).IsEmpty());
        // Four, one, one and one make the seven awaited. The queued event comes from the flush
        // thread, hence the wait.
        if (c.sends) {
            // Four machine values, the event sent at once, "Use Frequency", then the queued one.
            ASSERT_TRUE(transport.Log().WaitForCount(before + 7));
            // Five values are written for four events, because width and height share the
            // "ScreenResolution" event.
            EXPECT_THAT(UsageWrites(),
                        ElementsAre("Usage/OS", "Usage/NumCpuCores", "Usage/TotalPhysicalMemoryMB",
                                    "Usage/ScreenWidth", "Usage/ScreenHeight"));
        } else {
            EXPECT_EQ(transport.Log().Posts().size(), before);
            EXPECT_THAT(UsageWrites(), IsEmpty());
        }
        // "Enable Analytics" cannot get round a missing setting or the product's refusal.
        const bool configured = c.endpoint != nullptr && std::string_view(c.endpoint) == kManagerEndpoint &&
                                *c.trackingId != '\0' && c.allowed;
        // Goes through the interface that the editor's command uses. Only "opted in" and "switch
        // missing" can end up enabled.
        static_cast<AnalyticsCommandTarget&>(*manager).SetEnabled(true);
        EXPECT_EQ(manager->IsEnabled(), configured);
    }
}

TEST_F(ManagerTest, HitsCarryTheStoredClientId) {
    OptIn();
    // Stored beforehand, so that the identifier in the request is known. It must appear three
    // times: as cid, as uid and as cd1.
    config.values["GenteratedRandomID"] = String("4711");
    const auto manager = Create();
    const auto bodies = transport.Log().Bodies();
    // The manager posts nothing here by itself: the bodies are the machine values reported at
    // creation. The check guards the access to bodies[0].
    ASSERT_FALSE(bodies.empty());
    EXPECT_THAT(bodies[0],
                HasSubstr("&tid=UA%2D1&cid=4711&uid=4711&an=TESSALY&av=1%2E0%2E0%2E109&aip=1&cd1=4711"));
    EXPECT_EQ(transport.Log().Posts()[0].url, kManagerEndpoint);
}

TEST_F(ManagerTest, ClientIdIsMadeOnceAndKept) {
    const String made = GetClientId(config, *clock);
    const auto number = made.ToInt();
    ASSERT_TRUE(number.has_value());
    EXPECT_GE(*number, 1);
    EXPECT_EQ(config.GetString(String("GenteratedRandomID"), String("")), made);
    // A new draw would now use another seed, so an unchanged result shows that the stored
    // identifier was read back.
    clock->seconds += 1000;
    EXPECT_EQ(GetClientId(config, *clock), made);

    // A store that keeps nothing gets a new identifier at each call, and nothing is stored.
    MemoryConfigFile refusing;
    // Makes the store drop the written text. The caller must still receive a usable number, even
    // though it cannot be kept.
    refusing.refuseStrings = true;
    EXPECT_TRUE(GetClientId(refusing, *clock).ToInt().has_value());
    EXPECT_FALSE(refusing.Has("GenteratedRandomID"));
}

// ---- machine values -----------------------------------------------------------------------------------

TEST_F(ManagerTest, ReportsEachMachineValueThatChanged) {
    OptIn();
    (void)Create();
    // No wait is needed: the values are sent at once during Create, and the log keeps them after
    // the manager, held by nobody, is gone.
    EXPECT_THAT(
        SentFields(),
        ElementsAre("&t=event&ec=OS&ea=Linux6%2E1%7C64&el=Linux6%2E1%7C64",
                    "&t=event&ec=LogicalCores&ea=8&el=8", "&t=event&ec=PhysicalMemoryMB&ea=16384&el=16384",
                    "&t=event&ec=ScreenResolution&ea=1920%20x%201080&el=1920%20x%201080"));
    EXPECT_THAT(transport.Log().Bodies()[0], HasSubstr("&cd3=Linux6%2E1%7C64&cd10="));

    // A second instance finds them stored.
    (void)Create();
    // Still the four from the first instance, so equal values cause no request.
    EXPECT_EQ(transport.Log().Posts().size(), 4u);

    // Only the processor count changes, from 8 to 12, so exactly one event may follow and the
    // other values must stay silent.
    machine.processorCount = 12;
    (void)Create();
    ASSERT_EQ(transport.Log().Posts().size(), 5u);
    EXPECT_EQ(SentFields().back(), "&t=event&ec=LogicalCores&ea=12&el=12");
}

struct DesktopCase {
    const char* name;
    int32_t width, height;
    // The resolution as it appears encoded in the request, used for both the action and the label;
    // empty when no event may be sent.
    std::optional<std::string> reported;
    // What the store must hold afterwards. For a side read as 0 this remains the value of the
    // earlier instance.
    int32_t storedWidth, storedHeight;
};

// A side of 0 never counts as a change and never replaces the stored value. It can still appear in
// the text when the other side changed: 2560 and 0 against a stored 1920 and 1080 reports "2560 x
// 0", stores the width 2560 and leaves the height at 1080.
TEST_F(ManagerTest, DesktopSideOfZeroIsNeitherStoredNorReported) {
    const DesktopCase cases[] = {
        {"unchanged", 1920, 1080, std::nullopt, 1920, 1080},
        {"unknown", 0, 0, std::nullopt, 1920, 1080},
        {"wider", 2560, 1080, "2560%20x%201080", 2560, 1080},
        {"wider, height unknown", 2560, 0, "2560%20x%200", 2560, 1080},
    };
    for (const DesktopCase& c : cases) {
        SCOPED_TRACE(c.name);
        config.Clear();
        OptIn();
        (void)Create();  // stores kMachine
        // Taken after the first Create, whose four events must not be counted as results of the
        // row.
        const std::size_t before = transport.Log().Posts().size();
        machine.desktopWidth = c.width;
        machine.desktopHeight = c.height;
        (void)Create();
        const auto fields = SentFields();
        if (c.reported) {
            ASSERT_EQ(fields.size(), before + 1);
            EXPECT_EQ(fields.back(), "&t=event&ec=ScreenResolution&ea=" + *c.reported + "&el=" + *c.reported);
        } else {
            EXPECT_EQ(fields.size(), before);
        }
        EXPECT_EQ(config.GetInt(String("Usage/ScreenWidth"), -1), c.storedWidth);
        EXPECT_EQ(config.GetInt(String("Usage/ScreenHeight"), -1), c.storedHeight);
        // Restored because the next row's first Create has to store kMachine again.
        machine = kMachine;
    }
}

// ---- the day of an editor opening -----------------------------------------------------------------------

struct DayCase {
    const char* name;
    // Empty means that no day is stored, as on a first opening.
    std::optional<int32_t> recordedDay;
    bool switchOn;
    // The returned value, which is independent of sending: the "disabled" row counts a day and
    // still sends nothing.
    bool counted;
    std::optional<std::string> useFrequency;  // the fields of the event sent
};

// The event's value is the number of days since the recorded one. A missing day counts as 1 and a
// day three back as 3, while today gives 0 and a day two ahead gives -2, neither of which is
// counted.
TEST_F(ManagerTest, CountsTheDaysSinceTheLastOpening) {
    const DayCase cases[] = {
        {"first opening", std::nullopt, true, true,
         "&t=event&ec=Use%20Frequency&ea=TESSALY%20%28Days%29&ev=1"},
        {"same day", kToday, true, false, std::nullopt},
        {"three days on", kToday - 3, true, true, "&t=event&ec=Use%20Frequency&ea=TESSALY%20%28Days%29&ev=3"},
        {"clock gone back", kToday + 2, true, false, std::nullopt},
        {"disabled", kToday - 1, false, true, std::nullopt},
    };
    for (const DayCase& c : cases) {
        SCOPED_TRACE(c.name);
        config.Clear();
        config.values[kEndpointSetting] = String(kManagerEndpoint);
        if (c.switchOn) config.values["EnableAnalytics"] = 1;
        machine = MachineValues{};  // nothing to report: only the day's event is sent
        const auto manager = Create();
        const std::size_t before = transport.Log().Posts().size();
        // Set after Create, so it is the call below that reads this day.
        if (c.recordedDay) config.values["AnalyticsDayLastOpened"] = *c.recordedDay;

        EXPECT_EQ(manager->PostUseFrequency(config, String("TESSALY (Days)")), c.counted);
        // Written in every case, so a clock that went back starts counting from today.
        EXPECT_EQ(config.GetInt(String("AnalyticsDayLastOpened"), 0), kToday);
        const auto fields = SentFields();
        if (c.useFrequency) {
            ASSERT_EQ(fields.size(), before + 1);
            EXPECT_EQ(fields.back(), *c.useFrequency);
        } else {
            EXPECT_EQ(fields.size(), before);
        }
    }
}

// Three openings with three managers on one store. The first counts the day and sends all three
// events, the second finds the day recorded and sends only the channels, and the third comes a day
// later without a host name.
TEST_F(ManagerTest, FirstOpeningPostsHostOnANewDayAndChannelsAlways) {
    OptIn();
    machine = MachineValues{};
    const EditorOpening opening{String("TESSALY"), String("Bitwig Studio"), String("5.1"), String("Stereo"),
                                2};
    const auto first = Create();
    EXPECT_TRUE(first->PostEditorOpening(config, opening));
    EXPECT_THAT(SentFields(), ElementsAre("&t=event&ec=Use%20Frequency&ea=TESSALY%20%28Days%29&ev=1",
                                          "&t=event&ec=Plugin%20Host&ea=bitwig%20studio%205%2E1&ev=1",
                                          "&t=event&ec=Channel%20Config&ea=Stereo&ev=2"));
    // The same lowercase host text also travels as custom dimension 4.
    EXPECT_THAT(transport.Log().Bodies()[1], HasSubstr("&cd4=bitwig%20studio%205%2E1&cd10="));

    // A second instance on the same day still reports its channels.
    const auto second = Create();
    EXPECT_FALSE(second->PostEditorOpening(config, opening));
    ASSERT_EQ(SentFields().size(), 4u);
    EXPECT_EQ(SentFields().back(), "&t=event&ec=Channel%20Config&ea=Stereo&ev=2");

    // Without a host text the new day posts no host event.
    clock->seconds += kSecondsPerDay;
    EditorOpening unknownHost = opening;
    unknownHost.hostText = String("");
    EXPECT_TRUE(Create()->PostEditorOpening(config, unknownHost));
    const auto fields = SentFields();
    // Four events from before plus two now. The host event would have stood between them.
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_THAT(fields[4], HasSubstr("&ec=Use%20Frequency&"));
    EXPECT_THAT(fields[5], HasSubstr("&ec=Channel%20Config&"));
}

TEST_F(ManagerTest, SessionInfoGoesOutInOrder) {
    OptIn();
    machine = MachineValues{};
    const auto manager = Create();
    // The numbers are formatted with the user's decimal separator, so it is fixed to a point here.
    // Otherwise the expected text would depend on the machine's settings. It must live until both
    // calls are done.
    const Util::ScopedDecimalSeparatorOverride separator('.');
    manager->PostSessionInfo(44100.0f, 120.5f, String("VST3"));
    // Without a tempo the "Tempo" event is left out altogether, so this call yields three events
    // where the first yields four.
    manager->PostSessionInfo(48000.0f, std::nullopt, String("VST3"));
    EXPECT_THAT(
        SentFields(),
        ElementsAre("&t=event&ec=Sampling%20Rate&ea=44100%2E000000&ev=1",
                    "&t=event&ec=Tempo&ea=120%2E500000&ev=1", "&t=event&ec=Plugin%20Format&ea=VST3&ev=1",
                    "&t=event&ec=Plugin%20Bitness&ea=64&ev=1",
                    "&t=event&ec=Sampling%20Rate&ea=48000%2E000000&ev=1",
                    "&t=event&ec=Plugin%20Format&ea=VST3&ev=1", "&t=event&ec=Plugin%20Bitness&ea=64&ev=1"));
}

// ---- the queue ------------------------------------------------------------------------------------------

TEST_F(ManagerTest, QueuedEventsWaitForTheFlush) {
    OptIn();
    machine = MachineValues{};
    const auto manager = Create();
    const auto event = [this](const char* action) {
        return v1::Event(String("c"), String(action), 1, std::nullopt, *clock);
    };
    manager->PostEvent(event("q1"), false);
    manager->PostEvent(event("now"), true);
    manager->PostEvent(event("q2"), false);
    // "now" overtakes "q1", though it was posted later, because only a flush moves the queue.
    // Neither queued event may be in the log yet.
    EXPECT_THAT(SentFields(), ElementsAre("&t=event&ec=c&ea=now&ev=1"));

    // A flush while switched off keeps the queue; what is posted meanwhile is lost.
    manager->SetEnabled(false);
    manager->FlushQueue();
    manager->PostEvent(event("lost"), false);
    manager->SetEnabled(true);

    manager->FlushQueue();
    // "now", "q1" and "q2". Waiting here also makes sure that the queue has been taken before the
    // next flush is asked for.
    ASSERT_TRUE(transport.Log().WaitForCount(3));
    manager->FlushQueue();  // the queue was emptied: nothing goes out twice
    manager->PostEvent(event("q3"), false);
    manager->FlushQueue();
    // A repeated "q1" or "q2" would show in the exact list below, which also proves that queued
    // events keep their order.
    ASSERT_TRUE(transport.Log().WaitForCount(4));
    EXPECT_THAT(SentFields(), ElementsAre("&t=event&ec=c&ea=now&ev=1", "&t=event&ec=c&ea=q1&ev=1",
                                          "&t=event&ec=c&ea=q2&ev=1", "&t=event&ec=c&ea=q3&ev=1"));
}

TEST_F(ManagerTest, FlushLeavesTheSendingToItsOwnThread) {
    // The host's stop call may flush under the processing section: no allocation, no request there.
    OptIn();
    machine = MachineValues{};
    const auto manager = Create();
    // Posted before the counting starts, because the first queued event grows the queue and
    // creates the flush thread, and both allocate.
    manager->PostEvent(v1::Event(String("c"), String("q"), 1, std::nullopt, *clock), false);
    DSP::Testing::StartCountingAllocations();
    manager->FlushQueue();
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    // The request does follow, which shows that the flush above woke the thread and did not merely
    // return early.
    ASSERT_TRUE(transport.Log().WaitForCount(1));
    EXPECT_EQ(SentFields().back(), "&t=event&ec=c&ea=q&ev=1");
}

TEST_F(ManagerTest, DestroyingTheManagerDiscardsTheQueue) {
    OptIn();
    machine = MachineValues{};
    auto manager = Create();
    manager->PostEvent(v1::Event(String("c"), String("q"), 1, std::nullopt, *clock), false);
    // The destructor waits for the flush thread to end, so nothing can arrive later and the log
    // can be checked at once. No flush was requested, so the only wake is the one that stops the
    // thread.
    manager.reset();
    EXPECT_THAT(transport.Log().Posts(), IsEmpty());
}

// Only the event posted between the two SetEnabled calls may go out. "before" is dropped for good
// and is not sent once sending is switched on.
TEST_F(ManagerTest, EnableCommandSwitchesAConfiguredInstance) {
    config.values[kEndpointSetting] = String(kManagerEndpoint);  // configured, but the user's switch is off
    const auto manager = Create();
    AnalyticsCommandTarget& commands = *manager;
    commands.PostEvent(v1::Event(String("c"), String("before"), 1, std::nullopt, *clock), true);
    commands.SetEnabled(true);
    commands.PostEvent(v1::Event(String("c"), String("after"), 1, std::nullopt, *clock), true);
    commands.SetEnabled(false);
    commands.PostEvent(v1::Event(String("c"), String("off again"), 1, std::nullopt, *clock), true);
    EXPECT_THAT(SentFields(), ElementsAre("&t=event&ec=c&ea=after&ev=1"));
    // Switching on by command leaves the machine values unreported, even though this store has
    // never held any.
    EXPECT_FALSE(config.Has("Usage/OS"));  // machine values are compared only at creation
}

}  // namespace
}  // namespace Analytics
