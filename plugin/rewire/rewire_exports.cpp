/*
 * Forwards the mixer's device calls to one ReWireDevice kept in file-level state beside its
 * channel handle and the tick source for the next device. RWDEFOpenDevice builds the device, opens
 * the engine and then creates the channel; RWDEFCloseDevice ends the device's life, and calls in
 * between test the device pointer first. Name, signature and device information are read from the
 * plugin definition, so they need no open device.
 */
#include "plugin/rewire/rewire_exports.h"

#include <array>
#include <cstring>

#include "platform/kernel/clock.h"
#include "plugin/host/describe_plugin.h"
#include "plugin/host/host_abi.h"
#include "plugin/host/instance_factory.h"
#include "plugin/rewire/device_info.h"
#include "plugin/rewire/engine_library.h"

namespace ReWire {

namespace {

ReWireDevice* device = nullptr;
ChannelHandle channel = nullptr;
// Null stands for SystemTicks; the choice is made in RWDEFOpenDevice when the device is built.
TickSource tickSource = nullptr;

uint32_t SystemTicks() noexcept {
    return Kernel::GetTickCount();
}

const Host::DefinitionValues& Definition() {
    return Host::GetInstanceFactory().GetDefinition().GetValues();
}

/// Runs a call that may throw (a definition text copy allocates); a failure leaves the buffer as it was.
template <typename Call>
void Guarded(Call call) noexcept {
    // The exports are noexcept, so an exception that got past this point would end the process
    // through std::terminate.
    try {
        call();
    } catch (...) {
    }
}

}  // namespace

void RWDEFGetDeviceNameAndVersion(int32_t* version, char* name) noexcept {
    // The two outputs are tested separately, so a caller may ask for only one of them.
    if (version != nullptr) *version = kReWireVersion;
    if (name != nullptr)
        Guarded([&] { Host::CopyTextField(name, kNameBytes, Definition().rewireDeviceName); });
}

void RWDEFGetDeviceInfo(void* info) noexcept {
    if (info != nullptr) Guarded([&] { FillDeviceInfo(info, Definition()); });
}

void RWDEFGetDeviceSignature(char* signature) noexcept {
    if (signature != nullptr)
        Guarded([&] { Host::CopyTextField(signature, kNameBytes, Definition().rewireSignature); });
}

int32_t RWDEFOpenDevice(const void* openInfo) noexcept {
    if (device != nullptr) return kDeviceExists;
    std::array<char, kNameBytes> signature{};
    // The signature is copied before the device is allocated, so a throw from either leaves the
    // device pointer null and nothing to undo.
    try {
        Host::CopyTextField(signature.data(), signature.size(), Definition().rewireSignature);
        device = new ReWireDevice(channel, tickSource != nullptr ? tickSource : SystemTicks);
    } catch (...) {
        return kDeviceNotCreated;
    }
    if (openInfo != nullptr)
        device->SetOpenInfo(Host::Load<uint32_t>(openInfo, OpenInfo::kSampleRate),
                            Host::Load<uint32_t>(openInfo, OpenInfo::kOpenValue));

    // A channel is created only through an engine that opened: without one there are no entry points to
    // create it with, and the device is not kept, so a later open may try again.
    int32_t engineOutcome = kEngineNotFound;
    try {
        engineOutcome = OpenEngine();
    } catch (...) {  // a path that could not be built: no engine
    }
    // Whether an engine is open decides here, not the outcome code, which is still kEngineNotFound
    // if OpenEngine threw.
    const EntryPoints* engine = Engine();
    if (engine == nullptr) {
        delete device;
        device = nullptr;
        return engineOutcome;
    }
    // Two value-initialised pipe records; the count passed to create must match this array's size.
    const std::array<PipeInfo, 2> pipes{};
    const int32_t created = engine->create(signature.data(), 2, pipes.data(), &channel);
    // A refused channel closes the engine but keeps the device, so another open answers
    // kDeviceExists until RWDEFCloseDevice is called.
    if (created != kEngineOk) {
        channel = nullptr;
        CloseEngine();
    }
    return created;
}

int32_t RWDEFIsCloseOK() noexcept {
    // The || binds tighter than ?:, so this reads as (no device or close is fine) ? 1 : 0.
    return device == nullptr || device->IsCloseOK() ? 1 : 0;
}

void RWDEFCloseDevice() noexcept {
    if (device == nullptr) return;
    // Close needs the live object, so it comes before the delete; the null afterwards makes a
    // second close do nothing and lets a new open succeed.
    device->Close();
    delete device;
    device = nullptr;
}

void RWDEFDriveAudio(const void* in, void* out) noexcept {
    if (device != nullptr) device->DriveAudio(in, out);
}

void RWDEFIdle() noexcept {
    if (device != nullptr) device->Idle();
}

void RWDEFSetAudioInfo(const void* info) noexcept {
    if (device != nullptr && info != nullptr)
        device->SetAudioInfo(Host::Load<uint32_t>(info, AudioInfo::kSampleRate));
}

int32_t RWDEFLaunchPanelApp() noexcept {
    return device == nullptr ? kPanelNotAvailable : device->LaunchPanelApp();
}

int32_t RWDEFIsPanelAppLaunched() noexcept {
    return device != nullptr && device->IsPanelAppLaunched() ? 1 : 0;
}

int32_t RWDEFQuitPanelApp() noexcept {
    if (device == nullptr) return kQuitWithoutDevice;
    // The quit is passed on only while the panel is launched, but the answer is 666 either way.
    if (device->IsPanelAppLaunched()) device->QuitPanelApp();
    return kQuitAnswered;
}

void RWDEFGetEventInfo(void* info) noexcept {
    if (device != nullptr) device->GetEventInfo(info);
}

void RWDEFGetEventBusInfo(const void* query, void* info) noexcept {
    if (device != nullptr) device->GetEventBusInfo(query, info);
}

void RWDEFGetEventChannelInfo(const void* query, void* info) noexcept {
    if (device != nullptr) device->GetEventChannelInfo(query, info);
}

void RWDEFGetEventControllerInfo(const void* query, void* info) noexcept {
    if (device != nullptr) device->GetEventControllerInfo(query, info);
}

void RWDEFGetEventNoteInfo(const void* query, void* info) noexcept {
    if (device != nullptr) device->GetEventNoteInfo(query, info);
}

// The caller borrows the pointer; it dangles once RWDEFCloseDevice deletes the device.
ReWireDevice* CurrentDevice() noexcept {
    return device;
}

void SetTickSource(TickSource ticks) noexcept {
    tickSource = ticks;
}

}  // namespace ReWire
