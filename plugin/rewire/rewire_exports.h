#pragma once

// The seventeen ReWire device exports, one process-wide device and its channel handle. The module's
// extern "C" functions forward here. Without a device every call answers its "not available" result:
// nothing for the void calls, true from RWDEFIsCloseOK, false from RWDEFIsPanelAppLaunched, 202 from
// RWDEFLaunchPanelApp and 1 from RWDEFQuitPanelApp. Nothing throws out of these; a null record pointer
// is never read or written. Threads: RWDEFDriveAudio on the mixer's audio thread, RWDEFIdle on its idle
// thread, the rest on its main thread while no audio is driven.

#include <cstdint>

#include "plugin/rewire/rewire_device.h"

namespace ReWire {

inline constexpr int32_t kDeviceExists = 4;
inline constexpr int32_t kDeviceNotCreated = 5;
inline constexpr int32_t kPanelNotAvailable = 202;
inline constexpr int32_t kQuitWithoutDevice = 1;
inline constexpr int32_t kQuitAnswered = 666;
/// The name and signature buffers hold this many bytes, the NUL included.
inline constexpr std::size_t kNameBytes = 32;

void RWDEFGetDeviceNameAndVersion(int32_t* version, char* name) noexcept;
void RWDEFGetDeviceInfo(void* info) noexcept;
void RWDEFGetDeviceSignature(char* signature) noexcept;
/// 4 when a device exists, 5 when it cannot be created, the engine's outcome (100, 101, 109 or its own
/// refusal) when the engine cannot be opened (no device is kept then), else the channel-creation result
/// (1 created).
[[nodiscard]] int32_t RWDEFOpenDevice(const void* openInfo) noexcept;
[[nodiscard]] int32_t RWDEFIsCloseOK() noexcept;
void RWDEFCloseDevice() noexcept;
void RWDEFDriveAudio(const void* in, void* out) noexcept;
void RWDEFIdle() noexcept;
void RWDEFSetAudioInfo(const void* info) noexcept;
[[nodiscard]] int32_t RWDEFLaunchPanelApp() noexcept;
[[nodiscard]] int32_t RWDEFIsPanelAppLaunched() noexcept;
[[nodiscard]] int32_t RWDEFQuitPanelApp() noexcept;
void RWDEFGetEventInfo(void* info) noexcept;
void RWDEFGetEventBusInfo(const void* query, void* info) noexcept;
void RWDEFGetEventChannelInfo(const void* query, void* info) noexcept;
void RWDEFGetEventControllerInfo(const void* query, void* info) noexcept;
void RWDEFGetEventNoteInfo(const void* query, void* info) noexcept;

/// The process's device, or null. For tests and the mixer thread.
[[nodiscard]] ReWireDevice* CurrentDevice() noexcept;

/// The tick source of devices created from now on (tests pass a manual clock); null restores the system's.
void SetTickSource(TickSource ticks) noexcept;

}  // namespace ReWire
