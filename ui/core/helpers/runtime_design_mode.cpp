#include "ui/core/helpers/runtime_design_mode.h"

#include <atomic>

namespace UI {

namespace {
// Relaxed: a lone switch that publishes nothing else.
std::atomic<uint32_t> runtimeDesignMode{kRuntimeDesignNever};
}  // namespace

void SetRuntimeDesignMode(uint32_t mode) noexcept {
    runtimeDesignMode.store(mode, std::memory_order_relaxed);
}

uint32_t GetRuntimeDesignMode() noexcept {
    return runtimeDesignMode.load(std::memory_order_relaxed);
}

}  // namespace UI
