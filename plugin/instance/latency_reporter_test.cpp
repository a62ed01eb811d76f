/*
 * Drives a LatencyReporter against a fake host that records each report as a selector and a
 * latency, so values and order can be compared in one list. Typically a test takes a first reading
 * with zero latencies, raises them and sends a notification. The fake's live and uiBusy switches
 * choose whether the UI side is resolved at once or left pending. Everything runs on one thread,
 * so a direct call to ResolvePendingLatency stands in for the timer tick or the end of a process
 * call.
 */
#include "plugin/instance/latency_reporter.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/registry/scratch_hives.h"

namespace {

constexpr DSP::Side kProcessingContext = DSP::kAudioSide;
constexpr DSP::Side kUIContext = DSP::kGuiSide;
using Instance::LatencyReporter;
using Instance::LatencySettings;

// Answers from plain fields that a test sets, and keeps counters and a report list.
// TryRunInUICodeScope runs the step before it returns, so once NotifyLatencyChanged is back the UI
// side is either resolved or still pending.
struct FakeLatencyHost : Instance::LatencyHost {
    // Reports name the sides by their wrapper selectors: 0 processing, 1 UI.
    static int Selector(DSP::Side side) { return side == DSP::kGuiSide ? 1 : 0; }
    [[nodiscard]] uint32_t ComputeLatency(DSP::Side side) override { return elementLatency[Selector(side)]; }
    void NotifyHostLatency(DSP::Side side, uint32_t latency) override {
        reports.emplace_back(Selector(side), latency);
    }
    void DispatchParamChanges() override { ++dispatches; }
    void ApplyPendingCommands() override { ++commandApplications; }
    [[nodiscard]] bool IsProcessingLive() const override { return live; }
    bool TryRunInUICodeScope(void (*step)(void*), void* argument) override {
        // A refused attempt runs nothing and is not counted, so uiScopes holds only the steps that
        // ran.
        if (uiBusy) return false;
        ++uiScopes;
        step(argument);
        return true;
    }

    std::array<uint32_t, 2> elementLatency{};
    std::vector<std::pair<int, uint32_t>> reports;
    int dispatches = 0;
    int commandApplications = 0;
    int uiScopes = 0;
    bool live = false;
    bool uiBusy = false;  // another thread holds the UI section
};

using Reports = std::vector<std::pair<int, uint32_t>>;

TEST(LatencySettings, ReadsBothSettingsWithTheirDefaults) {
    Platform::Registry::ScratchHives hives;
    Util::ConfigFile settings{"SOFTWARE/Velnora/Tessaly"};
    LatencySettings defaults = LatencySettings::Load(settings);
    EXPECT_TRUE(defaults.delayCompensationEnable);
    EXPECT_FALSE(defaults.frozenSystemDelay);
    (void)settings.SetInt("DelayCompensationEnable", 0);
    (void)settings.SetInt("FrozenSystemDelay", 256);
    // Load returns a snapshot, so the stored values show up only in a second load; the first
    // result stays as it was.
    const LatencySettings stored = LatencySettings::Load(settings);
    EXPECT_FALSE(stored.delayCompensationEnable);
    EXPECT_EQ(stored.frozenSystemDelay, 256u);
}

struct SettingsCase {
    const char* name;
    LatencySettings settings;
    uint32_t expected;  // reported in both contexts for elements of 2444 samples
};

const SettingsCase kSettingsCases[] = {
    {"elements decide", {true, std::nullopt}, 2444},
    {"compensation off", {false, std::nullopt}, 0},
    {"compensation off beats frozen", {false, 256u}, 0},
    {"frozen", {true, 256u}, 256},
};

TEST(LatencyReporter, SettingsOverrideTheReportedLatencyInBothContexts) {
    for (const SettingsCase& c : kSettingsCases) {
        SCOPED_TRACE(c.name);
        FakeLatencyHost host;
        host.elementLatency = {2444, 2444};
        LatencyReporter reporter(host, c.settings);
        EXPECT_EQ(reporter.UpdateLatency(kProcessingContext), c.expected);
        EXPECT_EQ(reporter.GetLatency(kUIContext), c.expected);
        EXPECT_EQ(reporter.GetComputedLatency(kProcessingContext), 2444u);  // kept whatever is reported
        EXPECT_TRUE(host.reports.empty());                                  // UpdateLatency never reports
        EXPECT_EQ(host.commandApplications, 1);
        host.elementLatency = {3000, 3000};
        // Processing is not live, so both sides recompute here. Only the case without an override
        // moves, to 3000; the others stay at 0 or 256 because the settings replace the computed
        // sum.
        reporter.NotifyLatencyChanged(kProcessingContext);
        EXPECT_EQ(reporter.GetLatency(kProcessingContext), c.expected == 2444 ? 3000u : c.expected);
    }
}

TEST(LatencyReporter, WhileIdleAProcessingChangeReportsBothContextsAtOnce) {
    FakeLatencyHost host;
    LatencyReporter reporter(host, {});
    reporter.ComputeInitial();
    host.elementLatency = {512, 512};
    reporter.NotifyLatencyChanged(kProcessingContext);
    // Processing comes first because the caller recomputes its own side before it tries the UI
    // scope; the step run there then takes the flag and reports side 1.
    EXPECT_EQ(host.reports, (Reports{{0, 512}, {1, 512}}));
    EXPECT_EQ(host.uiScopes, 1);
    EXPECT_FALSE(reporter.IsPending(kUIContext));
}

// The processing side leaves the UI context to the timer while processing is live, and also while idle when
// the UI side holds its section: it never waits for UI work.
TEST(LatencyReporter, TheUIContextWaitsForTheTimerWhenLiveOrWhenTheUISideIsBusy) {
    struct Case {
        const char* name;
        bool live, uiBusy;
    };
    // When live, the scope is not even tried; when the UI section is held, the fake refuses it.
    // Both ways leave uiScopes at 0, the flag up and an idle request set.
    for (const Case c : {Case{"live", true, false}, Case{"idle, UI section held elsewhere", false, true}}) {
        SCOPED_TRACE(c.name);
        FakeLatencyHost host;
        host.live = c.live;
        host.uiBusy = c.uiBusy;
        LatencyReporter reporter(host, {});
        reporter.ComputeInitial();
        host.elementLatency = {512, 512};
        reporter.NotifyLatencyChanged(kProcessingContext);
        EXPECT_EQ(host.reports, (Reports{{0, 512}}));
        EXPECT_EQ(host.uiScopes, 0);
        EXPECT_TRUE(reporter.TakeIdleRequest());
        EXPECT_TRUE(reporter.IsPending(kUIContext));
        // TakeIdleRequest cleared only the request, so the pending flag is still there for this
        // call to take.
        reporter.ResolvePendingLatency(kUIContext);  // the timer's tick
        EXPECT_EQ(host.reports, (Reports{{0, 512}, {1, 512}}));
        reporter.ResolvePendingLatency(kUIContext);  // resolved once
        EXPECT_EQ(host.reports.size(), 2u);
    }
}

TEST(LatencyReporter, AUIChangeWhileLiveLeavesTheProcessingContextToTheNextBlock) {
    FakeLatencyHost host;
    host.live = true;
    LatencyReporter reporter(host, {});
    reporter.ComputeInitial();
    host.elementLatency = {64, 64};
    // With processing live, the UI change reports its own side and only marks processing pending,
    // which is why the processing report comes second in the final list.
    reporter.NotifyLatencyChanged(kUIContext);
    EXPECT_EQ(host.reports, (Reports{{1, 64}}));
    reporter.ResolvePendingLatency(kProcessingContext);  // end of the process call
    EXPECT_EQ(host.reports, (Reports{{1, 64}, {0, 64}}));
}

// No first reading is taken, so the reported latency starts at 0 and either notification, if let
// through, would report 64. Preparing is switched off before the transform is removed, so each
// condition is tested alone.
TEST(LatencyReporter, NothingWhilePreparingOrWithoutATransform) {
    FakeLatencyHost host;
    LatencyReporter reporter(host, {});
    host.elementLatency = {64, 64};
    reporter.SetPreparing(true);
    reporter.NotifyLatencyChanged(kProcessingContext);
    reporter.SetPreparing(false);
    reporter.SetHasTransform(false);
    reporter.NotifyLatencyChanged(kProcessingContext);
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(reporter.GetLatency(kProcessingContext), 0u);
}

// Rebuilding overrides the live check: with live set and no rebuild, only the processing report of
// 2480 would appear and the UI side would stay pending.
TEST(LatencyReporter, ARebuildReportsBothContextsEvenWhileLive) {
    FakeLatencyHost host;
    host.live = true;
    LatencyReporter reporter(host, {});
    reporter.ComputeInitial();
    host.elementLatency = {2480, 2480};
    reporter.SetRebuilding(true);
    reporter.NotifyLatencyChanged(kProcessingContext);
    EXPECT_EQ(host.reports, (Reports{{0, 2480}, {1, 2480}}));
}

}  // namespace
