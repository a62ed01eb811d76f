/*
 * Decides whether usage events leave the instance and carries them to the dispatcher by two paths.
 * An event sent at once goes out on the caller's thread; a queued one waits until FlushQueue wakes
 * a flush thread, which is started at the first queued event. Both paths end in Send, which lets
 * one thread at a time into the dispatcher. CreateAnalyticsManager ties this to the stored
 * settings: it works out whether sending is permitted, obtains the client identifier, and switches
 * the manager on before the machine values are reported.
 */
#include "diagnostics/analytics/analytics_manager.h"

#include <random>
#include <utility>

#include "controller/config_file.h"
#include "diagnostics/analytics/calendar_clock.h"
#include "vnbase/util/thread.h"

namespace Analytics {
namespace {

constexpr const char* kSwitchValue = "EnableAnalytics";
constexpr const char* kClientIdValue = "GenteratedRandomID";  // the stored name, misspelt as it always was
constexpr const char* kDayValue = "AnalyticsDayLastOpened";
constexpr uint32_t kSecondsPerDay = 86400;

// The aliasing constructor with an empty owner gives a pointer that is not null yet has no control
// block, so nothing is ever deleted and a test such as "clock ? ..." still sees a clock.
std::shared_ptr<const CalendarClock> SystemClockShared() {
    // Not owned: the system clock lives as long as the process.
    return std::shared_ptr<const CalendarClock>(std::shared_ptr<void>(), &SystemCalendarClock());
}

}  // namespace

// Inside the initialisers, clock and dispatcher name the parameters, not the members. The
// conditional tests the parameter before moving from it, so a null clock becomes the system clock.
AnalyticsManager::AnalyticsManager(std::shared_ptr<AnalyticsDispatcher> dispatcher,
                                   std::shared_ptr<const CalendarClock> clock, bool sendingAllowed)
    : dispatcher(std::move(dispatcher)),
      clock(clock ? std::move(clock) : SystemClockShared()),
      sendingAllowed(sendingAllowed) {}

// stopping is set before the wake, so the thread finds it when it looks. If the flag was already
// raised, a wake is already due and a second release could push the binary semaphore past its
// maximum of 1. Wait() has to finish before the members go, because the thread uses them. Without
// a queued event there is no thread to stop.
AnalyticsManager::~AnalyticsManager() {
    stopping.store(true, std::memory_order_release);
    if (!flushThread) return;
    if (!flushRequested.exchange(true, std::memory_order_acq_rel)) wake.release();
    flushThread->Wait();
}

void AnalyticsManager::SetEnabled(bool enable) {
    enabled.store(enable && sendingAllowed, std::memory_order_release);
}

// The event is in the queue before the thread is started, so a failed start loses nothing. The
// relaxed load is enough because flushThreadReady is written only under queueLock, which is held
// here.
void AnalyticsManager::PostEvent(const v1::Event& event, bool sendNow) {
    if (!IsEnabled()) return;
    if (sendNow) {
        Send(event);
        return;
    }
    const std::lock_guard lock(queueLock);
    queue.push_back(event);
    if (!flushThreadReady.load(std::memory_order_relaxed)) StartFlushThread();
}

bool AnalyticsManager::PostUseFrequency(Util::ConfigFile& config, const String& action) {
    // Seconds taken as an unsigned 32-bit number, as the stored day numbers always were.
    const uint32_t currentDay = static_cast<uint32_t>(clock->SecondsSince1970()) / kSecondsPerDay;
    // With nothing recorded, yesterday is assumed, so a first opening counts as one day. For day
    // 18326, a recorded 18323 gives 3; a recorded 18328 wraps round to -2 and is not a new day.
    const int32_t recordedDay = config.GetInt(String(kDayValue), static_cast<int32_t>(currentDay - 1));
    // Modular difference: a corrupt stored day cannot overflow it.
    const auto dayCount = static_cast<int32_t>(currentDay - static_cast<uint32_t>(recordedDay));
    const bool newDay = dayCount >= 1;
    if (newDay)
        PostEvent(v1::Event(String("Use Frequency"), action, dayCount, std::nullopt, *clock),
                  /*sendNow=*/true);
    // Written after the difference was taken, and also when PostEvent dropped the event because
    // sending is off. Those days are therefore not reported later.
    config.SetInt(String(kDayValue), static_cast<int32_t>(currentDay));
    return newDay;
}

bool AnalyticsManager::PostEditorOpening(Util::ConfigFile& config, const EditorOpening& opening) {
    const bool counted = PostUseFrequency(config, opening.productKey + " (Days)");
    if (counted && !opening.hostText.IsEmpty()) {
        // "Bitwig Studio" with version "5.1" becomes "bitwig studio 5.1", which is both the action
        // and custom dimension 4.
        const String host = opening.hostText.ToLower() + " " + opening.hostVersion;
        v1::Event event(String("Plugin Host"), host, true, std::nullopt, *clock);
        event.SetCustomDimension(4, host);
        PostEvent(event, /*sendNow=*/true);
    }
    PostEvent(v1::Event(String("Channel Config"), opening.channelLayoutName, opening.channelCount,
                        std::nullopt, *clock),
              /*sendNow=*/true);
    return counted;
}

void AnalyticsManager::PostSessionInfo(float sampleRate, std::optional<float> tempo,
                                       const String& formatName) {
    const auto post = [this](const char* category, const String& action) {
        PostEvent(v1::Event(String(category), action, true, std::nullopt, *clock), /*sendNow=*/true);
    };
    // Six decimals with the program's decimal separator: 44100 Hz gives "44100.000000".
    post("Sampling Rate", String::FromDouble(sampleRate));
    if (tempo) post("Tempo", String::FromDouble(*tempo));
    post("Plugin Format", formatName);
    post("Plugin Bitness", String("64"));
}

// Uses only atomics and the semaphore. Several requests before the thread wakes merge into one
// pass. Before the thread has started there is nothing to wake, and queued events wait for a later
// flush.
void AnalyticsManager::FlushQueue() noexcept {
    if (!IsEnabled() || !flushThreadReady.load(std::memory_order_acquire)) return;
    if (!flushRequested.exchange(true, std::memory_order_acq_rel)) wake.release();
}

void AnalyticsManager::Send(const v1::Event& event) {
    const std::lock_guard lock(dispatchLock);
    try {
        (void)dispatcher->Dispatch(event);
    } catch (...) {
        // A failed event is lost, never retried; the flush thread must survive it.
    }
}

void AnalyticsManager::StartFlushThread() {
    flushThread = std::make_unique<Util::FunctionThread>(String("Analytics Flush"),
                                                         static_cast<int32_t>(Util::Thread::Priority::Normal),
                                                         [this] { FlushThreadBody(); });
    // The ready flag is raised only after a successful start, since FlushQueue relies on it
    // without taking queueLock.
    if (flushThread->Start()) {
        flushThreadReady.store(true, std::memory_order_release);
    } else {
        flushThread.reset();  // tried again at the next queued event
    }
}

void AnalyticsManager::FlushThreadBody() {
    for (;;) {
        wake.acquire();
        // Cleared before the queue is taken: a request that arrives during SendQueued then raises
        // the flag again and causes another pass. Clearing it afterwards could swallow that
        // request.
        flushRequested.store(false, std::memory_order_release);
        if (stopping.load(std::memory_order_acquire)) return;
        SendQueued();
    }
}

void AnalyticsManager::SendQueued() {
    if (!IsEnabled()) return;  // switched off since the request: the queue stays
    std::vector<v1::Event> due;
    {
        // Held only for the swap, so PostEvent never waits for a dispatch to finish, and queueLock
        // and dispatchLock are never held together. Events already taken still go out if sending
        // is switched off midway.
        const std::lock_guard lock(queueLock);
        due.swap(queue);
    }
    for (const v1::Event& event : due)
        Send(event);
}

String GetClientId(Util::ConfigFile& config) {
    return GetClientId(config, SystemCalendarClock());
}

String GetClientId(Util::ConfigFile& config, const CalendarClock& clock) {
    const String stored = config.GetString(String(kClientIdValue), String(""));
    if (!stored.IsEmpty()) return stored;
    // Reached only when the stored value is missing or empty. The clock's seconds are the seed, so
    // a test with a fixed clock gets a repeatable number.
    std::mt19937 generator(static_cast<uint32_t>(clock.SecondsSince1970()));
    std::uniform_int_distribution<int32_t> draw(1, 2147483647);
    const String id = String::FromInt(draw(generator));
    config.SetString(String(kClientIdValue), id);
    return id;
}

std::shared_ptr<AnalyticsManager> CreateAnalyticsManager(const String& appName, const String& appVersion,
                                                         const String& trackingId, Util::ConfigFile& config,
                                                         bool allowed, const AnalyticsServices& services) {
    const auto clock = services.clock ? services.clock : SystemClockShared();
    const String endpoint = config.GetString(String(kEndpointSetting), String(""));
    const bool sendingAllowed =
        allowed && !trackingId.IsEmpty() && GoogleAnalyticsDispatcher::IsUsableEndpoint(endpoint);
    // A missing switch reads as false, so a user who never chose sends nothing.
    const bool on = sendingAllowed && config.GetBool(String(kSwitchValue), false);

    // The second call reads back what the first stored; they differ only when the store refused it.
    DispatcherIdentity identity{
        .trackingId = trackingId,
        .clientId = GetClientId(config, *clock),
        .userId = GetClientId(config, *clock),
        .appName = appName,
        .appVersion = appVersion,
    };
    // Built even while sending is off, because a later SetEnabled(true) must find a working
    // dispatcher.
    auto dispatcher =
        std::make_shared<GoogleAnalyticsDispatcher>(std::move(identity), endpoint, services.makeHttp);
    auto manager = std::make_shared<AnalyticsManager>(std::move(dispatcher), clock, sendingAllowed);
    if (on) {
        // Must precede the report: a manager that is still off drops every event, and the changed
        // values would be stored without having been sent.
        manager->SetEnabled(true);
        ReportChangedMachineValues(
            *manager, config,
            services.readMachineValues ? services.readMachineValues() : ReadMachineValues());
    }
    return manager;
}

}  // namespace Analytics
