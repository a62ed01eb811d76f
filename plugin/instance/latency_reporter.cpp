#include "plugin/instance/latency_reporter.h"

namespace Instance {

LatencySettings LatencySettings::Load(const Util::ConfigFile& settings) {
    LatencySettings loaded;
    loaded.delayCompensationEnable = settings.GetInt(String("DelayCompensationEnable"), 1) != 0;
    const int32_t frozen = settings.GetInt(String("FrozenSystemDelay"), -1);
    if (frozen >= 0) loaded.frozenSystemDelay = static_cast<uint32_t>(frozen);
    return loaded;
}

uint32_t LatencyReporter::GetLatency(uint32_t selector) const noexcept {
    return selector < 2 ? reportedLatency[selector] : 0;
}

uint32_t LatencyReporter::GetComputedLatency(uint32_t selector) const noexcept {
    return selector < 2 ? computedLatency[selector] : 0;
}

uint32_t LatencyReporter::Reported(uint32_t computed) const noexcept {
    if (!settings.delayCompensationEnable) return 0;
    return settings.frozenSystemDelay.value_or(computed);
}

void LatencyReporter::RecomputeLatency(int context, bool report) {
    const size_t index = Index(context);
    const uint32_t computed = host.ComputeLatency(context);
    const uint32_t reported = Reported(computed);
    if (reported != reportedLatency[index]) {
        reportedLatency[index] = reported;
        if (report) host.NotifyHostLatency(context, reported);
    }
    computedLatency[index] = computed;
}

void LatencyReporter::ComputeInitial() {
    for (const int context : {kUIContext, kProcessingContext}) {
        const size_t index = Index(context);
        computedLatency[index] = host.ComputeLatency(context);
        reportedLatency[index] = Reported(computedLatency[index]);
    }
}

uint32_t LatencyReporter::UpdateLatency(uint32_t selector) {
    host.ApplyPendingCommands();
    ComputeInitial();
    return GetLatency(selector);
}

bool LatencyReporter::TakePending(int context) noexcept {
    int32_t expected = 1;
    return latencyPending[Index(context)].compare_exchange_strong(expected, 0);
}

void LatencyReporter::ResolveUISide() {
    host.DispatchParamChanges();
    if (TakePending(kUIContext)) {
        host.DispatchParamChanges();
        RecomputeLatency(kUIContext, true);
    }
}

void LatencyReporter::NotifyLatencyChanged(int context) {
    if (!hasTransform || preparing) return;
    if (context == kProcessingContext) {
        latencyPending[Index(kUIContext)].store(1);
        RecomputeLatency(kProcessingContext, true);
        if (rebuilding || !host.IsProcessingLive()) {
            host.RunInUICodeScope([](void* self) { static_cast<LatencyReporter*>(self)->ResolveUISide(); },
                                  this);
        } else {
            idleRequested.store(true);
        }
        return;
    }
    latencyPending[Index(kProcessingContext)].store(1);
    RecomputeLatency(context, true);
    if ((rebuilding || !host.IsProcessingLive()) && TakePending(kProcessingContext))
        RecomputeLatency(kProcessingContext, true);
}

void LatencyReporter::ResolvePendingLatency(int context) {
    if (context == kUIContext) {
        if (TakePending(kUIContext)) {
            host.DispatchParamChanges();
            RecomputeLatency(kUIContext, true);
        }
        return;
    }
    if (TakePending(kProcessingContext)) RecomputeLatency(kProcessingContext, true);
}

}  // namespace Instance
