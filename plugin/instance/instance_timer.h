#pragma once

// One tick of the instance's 100 ms UI timer: the UI thread's queued operations, the processing thread's
// while processing is idle (the processing lock only tried, never waited for), the deferred editor reopen,
// parameter dispatch after processing-side changes, the set's idle and a pending UI latency recompute.
// What each step does to the instance comes through InstanceTimerHost.
//
// Threads: Tick on the UI thread inside a UI code scope. RequestIdle from any thread.

#include <atomic>

#include "plugin/instance/processing_liveness.h"
#include "vnbase/util/critical_section.h"

namespace Instance {

class InstanceTimerHost {
public:
    virtual ~InstanceTimerHost() = default;
    virtual void RunPendingUIOperations() = 0;
    /// Runs with the processing lock held by the timer.
    virtual void RunPendingProcessingOperations() = 0;
    virtual void ReopenEditor() = 0;
    virtual void DispatchParamChanges() = 0;
    virtual void PostEditorUpdate() = 0;
    /// The set's, then the transform's, then the context's idle.
    virtual void RunIdle() = 0;
    /// A pending UI-context latency recompute, reported to the host.
    virtual void ResolvePendingUILatency() = 0;
};

class InstanceTimer {
public:
    InstanceTimer(InstanceTimerHost& host, const ProcessingLiveness& liveness,
                  Atomic::CriticalSection& processingLock)
        : host(host), liveness(liveness), processingLock(processingLock) {}

    /// Until the host's start notification a tick does nothing.
    void SetStarted(bool isStarted) noexcept { started.store(isStarted, std::memory_order_relaxed); }
    void RequestIdle() noexcept { idlePending.store(true, std::memory_order_relaxed); }
    void RequestReopen() noexcept { reopenPending.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool IsReopenPending() const noexcept {
        return reopenPending.load(std::memory_order_relaxed);
    }

    /// One tick; answers whether the processing side's operations ran here.
    bool Tick();

private:
    InstanceTimerHost& host;
    const ProcessingLiveness& liveness;
    Atomic::CriticalSection& processingLock;
    std::atomic<bool> started{false};
    std::atomic<bool> idlePending{false};
    std::atomic<bool> reopenPending{false};
};

}  // namespace Instance
