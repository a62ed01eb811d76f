// The module's exports and its load routine. The module exports exactly PluginCoreCallback and the
// seventeen ReWire device functions (C linkage, default visibility); the linker version script hides
// everything else. Loading the module only records
// its handle: no thread, no timer, no file.

#include <dlfcn.h>

#include <cstdint>

#include "plugin/host/entry_point.h"
#include "plugin/host/module_handle.h"
#include "plugin/rewire/rewire_exports.h"

extern "C" __attribute__((visibility("default"))) int32_t PluginCoreCallback(int32_t magic, uint32_t opcode,
                                                                             uint64_t selector, void* core,
                                                                             void* args) noexcept {
    return Host::PluginCoreCallback(magic, opcode, selector, core, args);
}

#define VN_EXPORT extern "C" __attribute__((visibility("default")))

VN_EXPORT void RWDEFGetDeviceNameAndVersion(int32_t* version, char* name) noexcept {
    ReWire::RWDEFGetDeviceNameAndVersion(version, name);
}
VN_EXPORT void RWDEFGetDeviceInfo(void* info) noexcept {
    ReWire::RWDEFGetDeviceInfo(info);
}
VN_EXPORT void RWDEFGetDeviceSignature(char* signature) noexcept {
    ReWire::RWDEFGetDeviceSignature(signature);
}
VN_EXPORT int32_t RWDEFOpenDevice(const void* openInfo) noexcept {
    return ReWire::RWDEFOpenDevice(openInfo);
}
VN_EXPORT int32_t RWDEFIsCloseOK() noexcept {
    return ReWire::RWDEFIsCloseOK();
}
VN_EXPORT void RWDEFCloseDevice() noexcept {
    ReWire::RWDEFCloseDevice();
}
VN_EXPORT void RWDEFDriveAudio(const void* in, void* out) noexcept {
    ReWire::RWDEFDriveAudio(in, out);
}
VN_EXPORT void RWDEFIdle() noexcept {
    ReWire::RWDEFIdle();
}
VN_EXPORT void RWDEFSetAudioInfo(const void* info) noexcept {
    ReWire::RWDEFSetAudioInfo(info);
}
VN_EXPORT int32_t RWDEFLaunchPanelApp() noexcept {
    return ReWire::RWDEFLaunchPanelApp();
}
VN_EXPORT int32_t RWDEFIsPanelAppLaunched() noexcept {
    return ReWire::RWDEFIsPanelAppLaunched();
}
VN_EXPORT int32_t RWDEFQuitPanelApp() noexcept {
    return ReWire::RWDEFQuitPanelApp();
}
VN_EXPORT void RWDEFGetEventInfo(void* info) noexcept {
    ReWire::RWDEFGetEventInfo(info);
}
VN_EXPORT void RWDEFGetEventBusInfo(const void* query, void* info) noexcept {
    ReWire::RWDEFGetEventBusInfo(query, info);
}
VN_EXPORT void RWDEFGetEventChannelInfo(const void* query, void* info) noexcept {
    ReWire::RWDEFGetEventChannelInfo(query, info);
}
VN_EXPORT void RWDEFGetEventControllerInfo(const void* query, void* info) noexcept {
    ReWire::RWDEFGetEventControllerInfo(query, info);
}
VN_EXPORT void RWDEFGetEventNoteInfo(const void* query, void* info) noexcept {
    ReWire::RWDEFGetEventNoteInfo(query, info);
}

namespace {

__attribute__((constructor)) void RecordModuleHandle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&PluginCoreCallback), &info) != 0)
        Host::SetModuleHandle(info.dli_fbase);
}

}  // namespace
