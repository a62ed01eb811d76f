/*
 * Settings are read into atomics when the registry is built and then reach profilers by two paths:
 * Register hands a newcomer the current values, and the setters push later changes to those
 * already listed. Both paths pass over profilers with a group, while a pause goes to the whole
 * list through UpdateActive. One mutex covers both paths, so a profiler that registers during a
 * change takes either the new value directly or the old one followed by the push.
 */
#include "diagnostics/buffer_profiler_registry.h"

#include <algorithm>
#include <utility>

#include "controller/config_file.h"

namespace DSP {

namespace {

// The comparison form of a profiler name.
String NameKey(const String& name) {
    return name.Trim().ToLower();
}

}  // namespace

BufferProfilerRegistry& BufferProfilerRegistry::Get() {
    // C++ lets one of several concurrent first callers build the static while the others wait, so
    // no lock of its own is needed.
    static BufferProfilerRegistry registry(std::make_unique<Util::ConfigFile>(kSettingsPath),
                                           std::make_unique<SystemPerformanceClock>());
    return registry;
}

BufferProfilerRegistry::BufferProfilerRegistry(std::unique_ptr<Util::ConfigFile> settings,
                                               std::unique_ptr<PerformanceClock> clock)
    : settings(std::move(settings)), clock(std::move(clock)) {
    LoadSettings();
}

BufferProfilerRegistry::~BufferProfilerRegistry() = default;

void BufferProfilerRegistry::LoadSettings() {
    std::scoped_lock lock(mutex);
    enablePerfLogging = settings->GetBool(kEnablePerfLoggingName, false);
    dropoutThreshold =
        settings->GetFloat(kDropoutThresholdName, BufferProfiler::kDefaultDropoutThresholdPercent);
    dropoutAlerts = settings->GetBool(kDropoutAlertsName, false);
    paused = false;
}

void BufferProfilerRegistry::SetDropoutThreshold(float percent) {
    std::scoped_lock lock(mutex);
    // Spelled as "not equal" so that a NaN on either side counts as a change.
    if (!(percent != dropoutThreshold.load())) return;
    dropoutThreshold = percent;
    for (BufferProfiler* profiler : profilers) {
        if (!profiler->group) profiler->dropoutThresholdPercent.store(percent, std::memory_order_release);
    }
    settings->SetFloat(kDropoutThresholdName, percent);
}

void BufferProfilerRegistry::SetDropoutAlerts(bool on) {
    std::scoped_lock lock(mutex);
    if (on == dropoutAlerts.load()) return;
    dropoutAlerts = on;
    for (BufferProfiler* profiler : profilers) {
        if (profiler->group) continue;
        profiler->dropoutRecorded.store(false, std::memory_order_release);
        profiler->dropoutAlerts.store(on, std::memory_order_release);
        // Comes after the store above, because alerts alone can make a profiler active even with
        // logging off.
        profiler->UpdateActive();
    }
    (void)settings->SetBool(kDropoutAlertsName, on);
}

void BufferProfilerRegistry::SetPaused(bool on) {
    std::scoped_lock lock(mutex);
    paused = on;
    for (BufferProfiler* profiler : profilers)
        profiler->UpdateActive();
}

std::unique_lock<std::recursive_mutex> BufferProfilerRegistry::Lock() const {
    return std::unique_lock(mutex);
}

std::vector<BufferProfiler*> BufferProfilerRegistry::GetProfilers() const {
    std::scoped_lock lock(mutex);
    return profilers;
}

BufferProfiler* BufferProfilerRegistry::FindProfiler(const String& name) const {
    const String key = NameKey(name);
    std::scoped_lock lock(mutex);
    const auto found = std::ranges::find_if(
        profilers, [&key](const BufferProfiler* profiler) { return NameKey(profiler->GetName()) == key; });
    return found != profilers.end() ? *found : nullptr;
}

void BufferProfilerRegistry::Register(BufferProfiler& profiler) {
    std::scoped_lock lock(mutex);
    // Registering a listed profiler again adds no second entry and leaves its threshold and alert
    // switch as they are; only its active state is refreshed.
    if (std::ranges::find(profilers, &profiler) == profilers.end()) {
        profilers.push_back(&profiler);
        if (!profiler.group) profiler.TakeGlobalSettings(dropoutThreshold, dropoutAlerts);
    }
    profiler.UpdateActive();
}

void BufferProfilerRegistry::Unregister(BufferProfiler& profiler) {
    std::scoped_lock lock(mutex);
    // Keeps the order of the rest, so FindProfiler moves on to the next profiler of the same name.
    // An unlisted profiler changes nothing.
    std::erase(profilers, &profiler);
}

}  // namespace DSP
