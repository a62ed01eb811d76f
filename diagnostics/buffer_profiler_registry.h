#pragma once

// The process-wide list of live buffer profilers, with the profiler settings and the pause switch.
//
// Threads: profilers register and unregister when they are built and destroyed (off the audio path); the
// console (UI thread) lists them, pauses and changes the settings. All of that takes the registry's lock;
// the processing thread never does: it sees only each profiler's own atomic fields. The settings are read
// from the settings store once, when the registry is built, and written when the console changes them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "diagnostics/buffer_profiler.h"
#include "diagnostics/performance_clock.h"
#include "vnbase/util/string.h"

namespace Util {
class ConfigFile;
}

namespace DSP {

class BufferProfilerRegistry {
public:
    /// Key path of the settings store.
    static constexpr const char* kSettingsPath = "SOFTWARE/Velnora";
    static constexpr const char* kEnablePerfLoggingName = "EnablePerfLogging";
    static constexpr const char* kDropoutThresholdName = "DropoutThreshold";
    static constexpr const char* kDropoutAlertsName = "DropoutAlerts";

    /// The registry of the process, built on first use over the user's settings and the system clock; it
    /// lives until the module unloads.
    [[nodiscard]] static BufferProfilerRegistry& Get();

    /// A registry of its own over the given store and clock (Get() builds the product's one); reads the
    /// settings.
    BufferProfilerRegistry(std::unique_ptr<Util::ConfigFile> settings,
                           std::unique_ptr<PerformanceClock> clock);
    ~BufferProfilerRegistry();
    // Profilers keep a reference to their registry.
    BufferProfilerRegistry(const BufferProfilerRegistry&) = delete;
    BufferProfilerRegistry& operator=(const BufferProfilerRegistry&) = delete;

    /// Reads the three settings now and clears the pause. Running profilers keep what they took.
    void LoadSettings();

    // UI thread

    /// Gives the threshold to every profiler without a group and stores it; nothing at all when it equals
    /// the current one (a NaN on either side is a change). Any value is accepted.
    void SetDropoutThreshold(float percent);
    /// Gives the switch to every profiler without a group, arming its dropout latch, and stores it; nothing
    /// at all when it equals the current one.
    void SetDropoutAlerts(bool on);
    /// Pauses or resumes logging of every registered profiler.
    void SetPaused(bool paused);

    /// Hold this while using what GetProfilers or FindProfiler answered: profilers are destroyed only
    /// after they have unregistered under the same lock.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() const;
    /// Every live profiler in registration order.
    [[nodiscard]] std::vector<BufferProfiler*> GetProfilers() const;
    /// The first profiler whose name, trimmed and lower-cased in ASCII, equals `name` brought to the same
    /// form; null when there is none.
    [[nodiscard]] BufferProfiler* FindProfiler(const String& name) const;

    [[nodiscard]] bool IsPerfLoggingEnabled() const noexcept { return enablePerfLogging.load(); }
    [[nodiscard]] bool IsPaused() const noexcept { return paused.load(); }
    [[nodiscard]] float GetDropoutThreshold() const noexcept { return dropoutThreshold.load(); }
    [[nodiscard]] bool GetDropoutAlerts() const noexcept { return dropoutAlerts.load(); }
    [[nodiscard]] const PerformanceClock& GetClock() const noexcept { return *clock; }

private:
    friend class BufferProfiler;

    void Register(BufferProfiler& profiler);
    void Unregister(BufferProfiler& profiler);

    const std::unique_ptr<Util::ConfigFile> settings;
    const std::unique_ptr<PerformanceClock> clock;
    // Recursive, so that a console holding Lock() may call the registry's own operations.
    mutable std::recursive_mutex mutex;
    std::vector<BufferProfiler*> profilers;
    std::atomic<bool> enablePerfLogging{false};
    std::atomic<bool> paused{false};
    std::atomic<float> dropoutThreshold{BufferProfiler::kDefaultDropoutThresholdPercent};
    std::atomic<bool> dropoutAlerts{false};
};

}  // namespace DSP
