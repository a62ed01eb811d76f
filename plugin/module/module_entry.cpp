// The module's exports and its load routine. The module exports exactly PluginCoreCallback (C linkage,
// default visibility); the linker version script hides everything else. Loading the module only records
// its handle: no thread, no timer, no file.

#include <dlfcn.h>

#include <cstdint>

#include "plugin/host/entry_point.h"
#include "plugin/host/module_handle.h"

extern "C" __attribute__((visibility("default"))) int32_t PluginCoreCallback(int32_t magic, uint32_t opcode,
                                                                             uint64_t selector, void* core,
                                                                             void* args) noexcept {
    return Host::PluginCoreCallback(magic, opcode, selector, core, args);
}

namespace {

__attribute__((constructor)) void RecordModuleHandle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&PluginCoreCallback), &info) != 0)
        Host::SetModuleHandle(info.dli_fbase);
}

}  // namespace
