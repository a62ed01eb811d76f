/*
 * Keeps a computed and a reported latency per side and tells the host when the reported one
 * changes. A change notification marks the opposite side pending, recomputes its own side, and
 * then either resolves the opposite side at once or leaves the flag for ResolvePendingLatency. The
 * flag is taken atomically, so one mark is resolved once, whichever path gets there first.
 */
#include "plugin/instance/latency_reporter.h"

namespace Instance {

LatencySettings LatencySettings::Load(const Util::ConfigFile& settings) {
    LatencySettings loaded;
    loaded.delayCompensationEnable = settings.GetInt(String("DelayCompensationEnable"), 1) != 0;
    const int32_t frozen = settings.GetInt(String("FrozenSystemDelay"), -1);
    if (frozen >= 0) loaded.frozenSystemDelay = static_cast<uint32_t>(frozen);
    return loaded;
}

uint32_t LatencyReporter::Reported(uint32_t computed) const noexcept {
    if (!settings.delayCompensationEnable) return 0;
    return settings.frozenSystemDelay.value_or(computed);
}

// Compares what the host would see, not the computed sum: with a frozen delay of 256, a change
// from 2444 to 3000 updates only the computed value and the host hears nothing. With report false
// a new value is still stored, so a later recompute with the same result stays silent.
void LatencyReporter::RecomputeLatency(DSP::Side side, bool report) {
    const size_t index = Index(side);
    const uint32_t computed = host.ComputeLatency(side);
    const uint32_t reported = Reported(computed);
    if (reported != reportedLatency[index]) {
        reportedLatency[index] = reported;
        if (report) host.NotifyHostLatency(side, reported);
    }
    computedLatency[index] = computed;
}

void LatencyReporter::ComputeInitial() {
    for (const DSP::Side side : {DSP::kGuiSide, DSP::kAudioSide}) {
        const size_t index = Index(side);
        computedLatency[index] = host.ComputeLatency(side);
        reportedLatency[index] = Reported(computedLatency[index]);
    }
}

uint32_t LatencyReporter::UpdateLatency(DSP::Side side) {
    host.ApplyPendingCommands();
    ComputeInitial();
    return GetLatency(side);
}

bool LatencyReporter::TakePending(DSP::Side side) noexcept {
    int32_t expected = 1;
    return latencyPending[Index(side)].compare_exchange_strong(expected, 0);
}

void LatencyReporter::ResolveUISide() {
    host.DispatchParamChanges();
    if (TakePending(DSP::kGuiSide)) {
        host.DispatchParamChanges();
        RecomputeLatency(DSP::kGuiSide, true);
    }
}

void LatencyReporter::NotifyLatencyChanged(DSP::Side side) {
    if (!hasTransform || preparing) return;
    if (side == DSP::kAudioSide) {
        // The flag goes up before the attempt below, because ResolveUISide recomputes only if it
        // can take it, and a failed attempt leaves it for the timer.
        latencyPending[Index(DSP::kGuiSide)].store(1);
        RecomputeLatency(DSP::kAudioSide, true);
        const bool resolved =
            (rebuilding || !host.IsProcessingLive()) &&
            host.TryRunInUICodeScope([](void* self) { static_cast<LatencyReporter*>(self)->ResolveUISide(); },
                                     this);
        if (!resolved) idleRequested.store(true);
        return;
    }
    latencyPending[Index(DSP::kAudioSide)].store(1);
    RecomputeLatency(side, true);
    // While processing is live and no rebuild runs, the flag stays up until ResolvePendingLatency
    // takes it for the processing side.
    if ((rebuilding || !host.IsProcessingLive()) && TakePending(DSP::kAudioSide))
        RecomputeLatency(DSP::kAudioSide, true);
}

void LatencyReporter::ResolvePendingLatency(DSP::Side side) {
    if (side == DSP::kGuiSide) {
        if (TakePending(DSP::kGuiSide)) {
            host.DispatchParamChanges();
            RecomputeLatency(DSP::kGuiSide, true);
        }
        return;
    }
    if (TakePending(DSP::kAudioSide)) RecomputeLatency(DSP::kAudioSide, true);
}

}  // namespace Instance
