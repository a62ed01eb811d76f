#pragma once

// The latency the instance reports to the host, kept for each side (processing and UI), and
// the two product settings that override it: "DelayCompensationEnable" (0 reports 0) and
// "FrozenSystemDelay" (a non-negative value is reported instead of what the elements say). A change seen
// on one side marks the other pending; the other side's thread resolves it (the process call for the
// processing side, the timer tick for the UI side), or the caller at once while processing is idle or a
// rebuild runs, except that the processing side never waits for the UI section: when the UI side holds
// it, the timer finishes the UI side.
//
// Threads: each side's values belong to that side's thread (or to whoever holds both sections during
// a rebuild); the pending flags are atomic. Nothing here allocates, locks or throws, so the processing
// side may call it from the audio thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "controller/config_file.h"
#include "dsp/framework/params/change_tag.h"

namespace Instance {

struct LatencySettings {
    bool delayCompensationEnable = true;
    std::optional<uint32_t> frozenSystemDelay;

    /// "DelayCompensationEnable" (default 1) and "FrozenSystemDelay" (default -1: not frozen).
    [[nodiscard]] static LatencySettings Load(const Util::ConfigFile& settings);
};

class LatencyHost {
public:
    virtual ~LatencyHost() = default;
    /// The sum of the latencies of the side's elements.
    [[nodiscard]] virtual uint32_t ComputeLatency(DSP::Side side) = 0;
    /// Host callback 2 on the side.
    virtual void NotifyHostLatency(DSP::Side side, uint32_t latency) = 0;
    /// The DSP set's parameter changes to the editor side.
    virtual void DispatchParamChanges() = 0;
    /// A zero-frame process call to every processing element, applying its pending commands.
    virtual void ApplyPendingCommands() = 0;
    [[nodiscard]] virtual bool IsProcessingLive() const = 0;
    /// Runs the UI side of a processing-context change inside a UI code scope (processing lock held
    /// first, so the order stays processing then UI), unless another thread holds the UI section: then
    /// nothing runs and the answer is false.
    virtual bool TryRunInUICodeScope(void (*step)(void*), void* argument) = 0;
};

class LatencyReporter {
public:
    LatencyReporter(LatencyHost& host, LatencySettings settings) : host(host), settings(settings) {}

    [[nodiscard]] uint32_t GetLatency(DSP::Side side) const noexcept { return reportedLatency[Index(side)]; }
    [[nodiscard]] uint32_t GetComputedLatency(DSP::Side side) const noexcept {
        return computedLatency[Index(side)];
    }
    /// Applies pending commands, recomputes both sides without telling the host, answers GetLatency.
    uint32_t UpdateLatency(DSP::Side side);
    /// Both sides without telling the host, UI first (at construction).
    void ComputeInitial();
    void RecomputeLatency(DSP::Side side, bool report);
    /// An element's latency changed on `side`. Ignored without a transform and while preparing.
    void NotifyLatencyChanged(DSP::Side side);
    /// After a parameter set from `side`.
    void ResolvePendingLatency(DSP::Side side);

    void SetHasTransform(bool has) noexcept { hasTransform = has; }
    void SetPreparing(bool isPreparing) noexcept { preparing = isPreparing; }
    void SetRebuilding(bool isRebuilding) noexcept { rebuilding = isRebuilding; }
    /// True when the UI side was left to the timer (processing live): the timer dispatches then.
    [[nodiscard]] bool TakeIdleRequest() noexcept { return idleRequested.exchange(false); }
    [[nodiscard]] bool IsPending(DSP::Side side) const noexcept {
        return latencyPending[Index(side)].load() != 0;
    }

private:
    [[nodiscard]] static size_t Index(DSP::Side side) noexcept { return side == DSP::kGuiSide ? 1 : 0; }
    [[nodiscard]] uint32_t Reported(uint32_t computed) const noexcept;
    [[nodiscard]] bool TakePending(DSP::Side side) noexcept;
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
