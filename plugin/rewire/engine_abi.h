#pragma once

// The call shapes of the ReWire engine's eleven entry points, the engine's result codes the device relies
// on, and the 24-byte channel message. The engine library and the device both include this header; it
// holds no code of either side.

#include <cstdint>

namespace ReWire {

/// One pipe of the message channel: {12, 8192, 8192} for both of the device's pipes.
struct PipeInfo {
    uint32_t size = 12;
    uint32_t bufferBytes = 8192;
    uint32_t messageBytes = 8192;
};

inline constexpr int32_t kReWireVersion = 1000000;
inline constexpr int32_t kEngineOk = 1;
inline constexpr int32_t kConnected = 111;
inline constexpr int32_t kNotConnected = 110;  // also the fit test's answer when the panel is gone
inline constexpr uint32_t kDevicePipe = 0;     // device to panel
inline constexpr uint32_t kPanelPipe = 1;      // panel to device
inline constexpr uint16_t kMessageBytes = 24;

using ChannelHandle = void*;

extern "C" {
using RWDOpenImpFn = int32_t (*)(int32_t version);
using RWDIsCloseOKImpFn = int32_t (*)();
using RWDCloseImpFn = int32_t (*)();
using RWIsReWireMixerAppRunningImpFn = int32_t (*)();
using RWDComCreateImpFn = int32_t (*)(const char* signature, uint32_t pipeCount, const PipeInfo* pipes,
                                      ChannelHandle* handle);
using RWDComCheckConnectionImpFn = int32_t (*)(ChannelHandle handle);
using RWDComDestroyImpFn = void (*)(ChannelHandle handle);
using RWDComDoesMessageFitImpFn = int32_t (*)(ChannelHandle handle, uint32_t pipe, uint32_t size);
using RWDComSendImpFn = int32_t (*)(ChannelHandle handle, uint32_t pipe, uint32_t size, const void* message);
/// Reads the next message into buffer (at least 24 bytes); size gets its length, longer ones are cut.
using RWDComReadImpFn = int32_t (*)(ChannelHandle handle, uint32_t pipe, uint16_t* size, void* buffer);
using RWDComBytesAvailableImpFn = int32_t (*)(ChannelHandle handle, uint32_t pipe, uint16_t* count);
}

/// The engine's resolved entry points.
struct EntryPoints {
    RWDOpenImpFn open = nullptr;
    RWDIsCloseOKImpFn isCloseOk = nullptr;
    RWDCloseImpFn close = nullptr;
    RWIsReWireMixerAppRunningImpFn isMixerRunning = nullptr;
    RWDComCreateImpFn create = nullptr;
    RWDComCheckConnectionImpFn checkConnection = nullptr;
    RWDComDestroyImpFn destroy = nullptr;
    RWDComDoesMessageFitImpFn doesMessageFit = nullptr;
    RWDComSendImpFn send = nullptr;
    RWDComReadImpFn read = nullptr;
    RWDComBytesAvailableImpFn bytesAvailable = nullptr;
};

/// The library's file version, which the engine exports as data under this name (standing in for the
/// version resource a Windows library carries): {major, minor}.
inline constexpr const char* kFileVersionSymbol = "RWDFileVersion";

}  // namespace ReWire
