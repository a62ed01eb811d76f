#pragma once

// The test-side controls of the stand-in engine: the panel's end of the channel and the engine's answers.
// Tests resolve these by name in the loaded stand-in. Any thread.

#include <cstdint>

#include "plugin/rewire/engine_abi.h"

namespace ReWire::StandIn {

/// The engine answers a test can force.
enum class Answer : int32_t { Open = 0, Close = 1, Create = 2, Fit = 3, Send = 4 };
/// For Answer::Fit: 1 while connected, 110 while not (the default).
inline constexpr int32_t kAutomatic = -1;

/// What the engine counts.
enum class Count : int32_t { Opens = 0, Closes = 1, Creates = 2, Destroys = 3, Reads = 4, Sends = 5 };

extern "C" {
using ResetFn = void (*)();
using SetConnectedFn = void (*)(int32_t connected);
using SetAnswerFn = void (*)(int32_t answer, int32_t value);
/// Queues a panel message of size bytes (up to 256) for the device.
using PanelSendFn = void (*)(const void* bytes, uint16_t size);
/// Takes the device's oldest message into bytes (24 bytes): its size, or -1 when there is none.
using PanelReceiveFn = int32_t (*)(void* bytes);
using CounterFn = int32_t (*)(int32_t count);
/// The signature and pipes of the last channel created.
using LastChannelFn = const char* (*)(PipeInfo* pipes, uint32_t* pipeCount);
}

}  // namespace ReWire::StandIn
