/*
 * Keeps the module handle in one process-wide atomic, so setting and reading it need no lock.
 */
#include "plugin/host/module_handle.h"

#include <atomic>

namespace Host {

namespace {
std::atomic<Platform::ModuleHandle> moduleHandle{nullptr};
}

void SetModuleHandle(Platform::ModuleHandle handle) noexcept {
    moduleHandle.store(handle);
}
Platform::ModuleHandle GetModuleHandle() noexcept {
    return moduleHandle.load();
}

}  // namespace Host
