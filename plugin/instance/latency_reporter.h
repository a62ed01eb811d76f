#pragma once

// The latency the instance reports to the host, kept for each wrapper context (0 processing, 1 UI), and
// the two product settings that override it: "DelayCompensationEnable" (0 reports 0) and
// "FrozenSystemDelay" (a non-negative value is reported instead of what the elements say). A change seen
// on one context marks the other pending; the other context's thread resolves it (the process call for 0,
// the timer tick for 1), or the caller at once while processing is idle or a rebuild runs.
//
// Threads: each context's values belong to that context's thread (or to whoever holds both sections during
// a rebuild); the pending flags are atomic. Nothing here allocates, locks or throws, so the processing
// context may call it from the audio thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "controller/config_file.h"

namespace Instance {

inline constexpr int kProcessingContext = 0;
inline constexpr int kUIContext = 1;

struct LatencySettings {
    bool delayCompensationEnable = true;
    std::optional<uint32_t> frozenSystemDelay;

    /// "DelayCompensationEnable" (default 1) and "FrozenSystemDelay" (default -1: not frozen).
    [[nodiscard]] static LatencySettings Load(const Util::ConfigFile& settings);
};

class LatencyHost {
public:
    virtual ~LatencyHost() = default;
    /// The sum of the latencies of the context's elements.
    [[nodiscard]] virtual uint32_t ComputeLatency(int context) = 0;
    /// Host callback 2 with the context as selector.
    virtual void NotifyHostLatency(int context, uint32_t latency) = 0;
    /// The DSP set's parameter changes to the editor side.
    virtual void DispatchParamChanges() = 0;
    /// A zero-frame process call to every processing element, applying its pending commands.
    virtual void ApplyPendingCommands() = 0;
    [[nodiscard]] virtual bool IsProcessingLive() const = 0;
    /// Runs the UI side of a processing-context change inside a UI code scope (processing lock held
    /// first, so the order stays processing then UI).
    virtual void RunInUICodeScope(void (*step)(void*), void* argument) = 0;
};

class LatencyReporter {
public:
    LatencyReporter(LatencyHost& host, LatencySettings settings) : host(host), settings(settings) {}

    /// The reported latency of context 0 or 1; 0 for any other selector.
    [[nodiscard]] uint32_t GetLatency(uint32_t selector) const noexcept;
    [[nodiscard]] uint32_t GetComputedLatency(uint32_t selector) const noexcept;
    /// Applies pending commands, recomputes both contexts without telling the host, answers GetLatency.
    uint32_t UpdateLatency(uint32_t selector);
    /// Both contexts without telling the host, UI first (at construction).
    void ComputeInitial();
    void RecomputeLatency(int context, bool report);
    /// An element's latency changed on `context`. Ignored without a transform and while preparing.
    void NotifyLatencyChanged(int context);
    /// After a parameter set from `context`.
    void ResolvePendingLatency(int context);

    void SetHasTransform(bool has) noexcept { hasTransform = has; }
    void SetPreparing(bool isPreparing) noexcept { preparing = isPreparing; }
    void SetRebuilding(bool isRebuilding) noexcept { rebuilding = isRebuilding; }
    /// True when the UI side was left to the timer (processing live): the timer dispatches then.
    [[nodiscard]] bool TakeIdleRequest() noexcept { return idleRequested.exchange(false); }
    [[nodiscard]] bool IsPending(int context) const noexcept {
        return latencyPending[Index(context)].load() != 0;
    }

private:
    [[nodiscard]] static size_t Index(int context) noexcept { return context == kUIContext ? 1 : 0; }
    [[nodiscard]] uint32_t Reported(uint32_t computed) const noexcept;
    [[nodiscard]] bool TakePending(int context) noexcept;
    void ResolveUISide();

    LatencyHost& host;
    LatencySettings settings;
    std::array<uint32_t, 2> reportedLatency{};
    std::array<uint32_t, 2> computedLatency{};
    std::array<std::atomic<int32_t>, 2> latencyPending{};
    std::atomic<bool> idleRequested{false};
    bool hasTransform = true;
    bool preparing = false;
    bool rebuilding = false;
};

}  // namespace Instance
