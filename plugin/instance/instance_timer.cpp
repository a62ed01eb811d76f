#include "plugin/instance/instance_timer.h"

#include <mutex>

namespace Instance {

bool InstanceTimer::Tick() {
    if (!started.load(std::memory_order_relaxed)) return false;
    host.RunPendingUIOperations();
    bool ranProcessingSide = false;
    if (!liveness.IsProcessingLive()) {
        // Only tried: the UI thread holds the UI section here and must never wait for processing.
        Atomic::ScopedLock lock(processingLock, std::try_to_lock);
        if (lock.IsLocked()) {
            host.RunPendingProcessingOperations();
            ranProcessingSide = true;
        }
    }
    if (reopenPending.exchange(false, std::memory_order_relaxed)) host.ReopenEditor();
    if (idlePending.exchange(false, std::memory_order_relaxed)) {
        host.DispatchParamChanges();
        host.PostEditorUpdate();
    }
    host.RunIdle();
    host.ResolvePendingUILatency();
    return ranProcessingSide;
}

}  // namespace Instance
