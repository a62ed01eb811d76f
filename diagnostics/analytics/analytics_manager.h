#pragma once

// The usage analytics of one plug-in instance: whether it reports at all, which events it reports and when
// they go out. Its state lives in the product's registry key: the user's switch "EnableAnalytics", the
// anonymous client identifier, the day of the last counted editor opening and the last reported machine
// values. Nothing is sent unless the product allows analytics, the collection endpoint (the setting
// kEndpointSetting) and the tracking id are configured, and sending is switched on: by the stored switch at
// creation, or later by the user's own "Enable Analytics" command. Neither setting has a built-in value.
//
// Threads: made on the thread that creates the instance; the editor's UI thread posts events and switches
// sending; FlushQueue may come from any thread, the processing side included: it only wakes the manager's
// flush thread, which sends the queued events. Requests run on the HTTP clients' own threads. No call
// belongs to the audio callback.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <vector>

#include "diagnostics/analytics/analytics_commands.h"
#include "diagnostics/analytics/analytics_dispatcher.h"
#include "diagnostics/analytics/event.h"
#include "diagnostics/analytics/google_analytics_dispatcher.h"
#include "diagnostics/analytics/machine_values.h"
#include "vnbase/util/string.h"

namespace Util {
class ConfigFile;
class FunctionThread;
}  // namespace Util

namespace Analytics {

class CalendarClock;

/// Registry value of the product's key holding the collection endpoint, an https URL.
inline constexpr const char* kEndpointSetting = "AnalyticsEndpoint";

/// What the manager reads the world through; every empty member means the system's own.
struct AnalyticsServices {
    std::shared_ptr<const CalendarClock> clock{};
    HttpFactory makeHttp{};
    std::function<MachineValues()> readMachineValues{};
};

/// What the first opening of an instance's editor reports.
struct EditorOpening {
    String productKey;         // the use-frequency action is "<productKey> (Days)"
    String hostText;           // the host application's name; empty: no "Plugin Host" event
    String hostVersion;        // may be empty
    String channelLayoutName;  // "Channel Config" action
    uint32_t channelCount = 0;
};

class AnalyticsManager final : public AnalyticsCommandTarget {
public:
    /// Sending starts switched off. sendingAllowed false (the product forbids analytics or the endpoint or
    /// tracking id is missing) keeps it off for good.
    AnalyticsManager(std::shared_ptr<AnalyticsDispatcher> dispatcher,
                     std::shared_ptr<const CalendarClock> clock, bool sendingAllowed);
    /// Stops the flush thread; queued events are discarded unsent.
    ~AnalyticsManager() override;
    // The flush thread works on this object.
    AnalyticsManager(const AnalyticsManager&) = delete;
    AnalyticsManager& operator=(const AnalyticsManager&) = delete;

    // ---- instance creation and the editor's UI thread --------------------------------------------------

    /// While sending is on: dispatches the event at once, or keeps a copy for the next flush. While it is
    /// off the event is dropped.
    void PostEvent(const v1::Event& event, bool sendNow) override;
    /// Takes effect only where sending is allowed.
    void SetEnabled(bool enable) override;

    /// Counts the day of an editor opening: true when the recorded day lies one day or more back, and then
    /// "Use Frequency" with the number of days goes out at once (while sending is on). The current day is
    /// recorded in every case, so a clock that went back is caught up with.
    bool PostUseFrequency(Util::ConfigFile& config, const String& action);
    /// The first opening of an instance's editor: PostUseFrequency, then "Plugin Host" on a counted day,
    /// then "Channel Config" always. True when the day counted: the closings then post PostSessionInfo.
    bool PostEditorOpening(Util::ConfigFile& config, const EditorOpening& opening);
    /// "Sampling Rate", "Tempo" (only with a tempo), "Plugin Format" and "Plugin Bitness", sent at once.
    void PostSessionInfo(float sampleRate, std::optional<float> tempo, const String& formatName);

    // ---- any thread ------------------------------------------------------------------------------------

    /// While sending is on, the queued events go out in posting order on the flush thread; while it is off
    /// the queue stays. Never allocates, locks or waits, so the host's stop call may make it under the
    /// processing section.
    void FlushQueue() noexcept;

    [[nodiscard]] bool IsEnabled() const noexcept { return enabled.load(std::memory_order_acquire); }
    [[nodiscard]] const CalendarClock& GetClock() const noexcept { return *clock; }

private:
    void Send(const v1::Event& event);
    void StartFlushThread();  // queueLock held
    void FlushThreadBody();
    void SendQueued();

    const std::shared_ptr<AnalyticsDispatcher> dispatcher;
    const std::shared_ptr<const CalendarClock> clock;
    const bool sendingAllowed;
    std::atomic<bool> enabled{false};

    std::mutex dispatchLock;  // one caller of the dispatcher at a time: the UI thread or the flush thread

    std::mutex queueLock;  // the queue and the flush thread's start
    std::vector<v1::Event> queue;
    std::unique_ptr<Util::FunctionThread> flushThread;

    // FlushQueue's side: a request raises the flag and releases the semaphore once; the flush thread clears
    // the flag after each wake, so the semaphore never counts above 1.
    std::atomic<bool> flushThreadReady{false};
    std::atomic<bool> flushRequested{false};
    std::atomic<bool> stopping{false};
    std::binary_semaphore wake{0};
};

/// Builds the instance's manager. The client identifier is read (and made if missing) whether analytics
/// are on or not. With analytics on, every machine value that differs from the one stored under "Usage" is
/// written back and reported at once.
[[nodiscard]] std::shared_ptr<AnalyticsManager> CreateAnalyticsManager(
    const String& appName, const String& appVersion, const String& trackingId, Util::ConfigFile& config,
    bool allowed, const AnalyticsServices& services = {});

/// The stored "GenteratedRandomID", or a new one (a decimal number from 1 to 2147483647) that is stored.
[[nodiscard]] String GetClientId(Util::ConfigFile& config);
[[nodiscard]] String GetClientId(Util::ConfigFile& config, const CalendarClock& clock);

}  // namespace Analytics
