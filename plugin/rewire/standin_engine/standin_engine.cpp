// A stand-in ReWire engine for tests: the eleven entry points over in-memory pipes, with the panel's end
// and the engine's answers driven through the controls of standin_control.h. Every call takes one mutex:
// the device's audio and idle threads and the test's panel thread all come in here.

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "plugin/rewire/engine_abi.h"
#include "plugin/rewire/standin_engine/standin_control.h"

#ifndef VN_STANDIN_MINOR
// A build may define another minor number, which RWDFileVersion then carries; without one the
// library reports 1 and 8.
#define VN_STANDIN_MINOR 8
#endif

// C linkage keeps the names unmangled so they can be looked up by name, and default visibility
// exports them even from a build that hides its symbols.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

using namespace ReWire;

namespace {

constexpr std::size_t kMaxMessage = 256;
// RWDComDoesMessageFitImp refuses once this many messages wait for the panel; RWDComSendImp does
// not consult it.
constexpr std::size_t kPipeCapacity = 64;

struct Engine {
    std::mutex mutex;
    bool connected = false;
    // Indexed by StandIn::Answer, so the order must match that enum: Fit is the fourth entry and
    // starts automatic, the others start at 1.
    int32_t answers[5] = {1, 1, 1, StandIn::kAutomatic, 1};
    int32_t counts[6] = {};
    // StandInPanelSend fills toDevice and RWDComReadImp drains it; RWDComSendImp fills toPanel and
    // StandInPanelReceive drains it. Both are first in, first out.
    std::deque<std::vector<unsigned char>> toDevice, toPanel;
    std::string signature;
    std::vector<PipeInfo> pipes;
    int channelObject = 0;  // its address is the handle
};

Engine& Get() {
    static Engine engine;
    return engine;
}

// Returns a reference into the shared state, so the caller must already hold the mutex; locking
// again here would not work, since std::mutex is not recursive.
int32_t& AnswerOf(Engine& e, StandIn::Answer answer) {
    return e.answers[static_cast<int>(answer)];
}

void Count(Engine& e, StandIn::Count count) {
    ++e.counts[static_cast<int>(count)];
}

}  // namespace

STANDIN_EXPORT const uint32_t RWDFileVersion[2] = {1, VN_STANDIN_MINOR};

STANDIN_EXPORT int32_t RWDOpenImp(int32_t version) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    Count(e, StandIn::Count::Opens);
    // A version mismatch gives 0 whatever answer was forced, though the attempt has already been
    // counted.
    return version == kReWireVersion ? AnswerOf(e, StandIn::Answer::Open) : 0;
}

STANDIN_EXPORT int32_t RWDIsCloseOKImp() {
    return 1;
}

STANDIN_EXPORT int32_t RWDCloseImp() {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    Count(e, StandIn::Count::Closes);
    return AnswerOf(e, StandIn::Answer::Close);
}

STANDIN_EXPORT int32_t RWIsReWireMixerAppRunningImp() {
    return 1;
}

STANDIN_EXPORT int32_t RWDComCreateImp(const char* signature, uint32_t pipeCount, const PipeInfo* pipes,
                                       ChannelHandle* handle) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    // The call, signature and pipes are recorded before the answer is looked up, so a test can
    // inspect a refused creation too.
    Count(e, StandIn::Count::Creates);
    e.signature = signature != nullptr ? signature : "";
    e.pipes.assign(pipes, pipes + pipeCount);
    const int32_t answer = AnswerOf(e, StandIn::Answer::Create);
    if (answer == kEngineOk) *handle = &e.channelObject;
    return answer;
}

STANDIN_EXPORT int32_t RWDComCheckConnectionImp(ChannelHandle) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    return e.connected ? kConnected : kNotConnected;
}

STANDIN_EXPORT void RWDComDestroyImp(ChannelHandle) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    Count(e, StandIn::Count::Destroys);
    // Undelivered messages go in both directions, while the connected flag, forced answers and
    // counts stay as they were.
    e.toDevice.clear();
    e.toPanel.clear();
}

STANDIN_EXPORT int32_t RWDComDoesMessageFitImp(ChannelHandle, uint32_t pipe, uint32_t size) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    const int32_t forced = AnswerOf(e, StandIn::Answer::Fit);
    // A forced answer wins over the connection, the pipe and the size.
    if (forced != StandIn::kAutomatic) return forced;
    if (!e.connected) return kNotConnected;
    // 256 bytes fit while 63 messages wait; 257 bytes, or any size with 64 waiting, do not.
    return pipe == kDevicePipe && size <= kMaxMessage && e.toPanel.size() < kPipeCapacity ? 1 : 0;
}

STANDIN_EXPORT int32_t RWDComSendImp(ChannelHandle, uint32_t pipe, uint32_t size, const void* message) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    const int32_t answer = AnswerOf(e, StandIn::Answer::Send);
    // A forced refusal returns before anything is queued or counted.
    if (answer != kEngineOk) return answer;
    if (pipe != kDevicePipe || size > kMaxMessage) return 0;
    const auto* bytes = static_cast<const unsigned char*>(message);
    e.toPanel.emplace_back(bytes, bytes + size);
    Count(e, StandIn::Count::Sends);
    return kEngineOk;
}

STANDIN_EXPORT int32_t RWDComReadImp(ChannelHandle, uint32_t pipe, uint16_t* size, void* buffer) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    if (pipe != kPanelPipe || e.toDevice.empty()) {
        *size = 0;
        return 0;
    }
    const auto& message = e.toDevice.front();
    *size = static_cast<uint16_t>(message.size());
    // The incoming *size is not consulted, so the buffer needs room for up to kMaxMessage bytes.
    // The copy must precede pop_front, which destroys the message.
    std::memcpy(buffer, message.data(), message.size());
    e.toDevice.pop_front();
    Count(e, StandIn::Count::Reads);
    return kEngineOk;
}

#ifndef VN_STANDIN_OMIT_BYTES_AVAILABLE
// Reports waiting messages rather than bytes: two messages of 24 bytes give 2.
STANDIN_EXPORT int32_t RWDComBytesAvailableImp(ChannelHandle, uint32_t pipe, uint16_t* count) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    *count = pipe == kPanelPipe ? static_cast<uint16_t>(e.toDevice.size()) : 0;
    return kEngineOk;
}
#endif

// ---- test controls ----------------------------------------------------------------------------------------

STANDIN_EXPORT void StandInReset() {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    // The state is static and outlives a single test, so this restores the starting answers,
    // counts and queues; the last signature and pipes remain.
    e.connected = false;
    e.answers[0] = e.answers[1] = e.answers[2] = e.answers[4] = 1;
    e.answers[3] = StandIn::kAutomatic;
    std::memset(e.counts, 0, sizeof e.counts);
    e.toDevice.clear();
    e.toPanel.clear();
}

STANDIN_EXPORT void StandInSetConnected(int32_t connected) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    e.connected = connected != 0;
}

STANDIN_EXPORT void StandInSetAnswer(int32_t answer, int32_t value) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    if (answer >= 0 && answer < 5) e.answers[answer] = value;
}

STANDIN_EXPORT void StandInPanelSend(const void* bytes, uint16_t size) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    const auto* b = static_cast<const unsigned char*>(bytes);
    // A size above kMaxMessage is cut to it, so 300 bytes queue as 256.
    e.toDevice.emplace_back(b, b + std::min<std::size_t>(size, kMaxMessage));
}

STANDIN_EXPORT int32_t StandInPanelReceive(void* bytes) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    if (e.toPanel.empty()) return -1;
    const auto message = e.toPanel.front();
    e.toPanel.pop_front();
    // At most kMessageBytes are copied, but the full size is returned, so a test can notice a
    // longer message.
    std::memcpy(bytes, message.data(), std::min<std::size_t>(message.size(), kMessageBytes));
    return static_cast<int32_t>(message.size());
}

STANDIN_EXPORT int32_t StandInCounter(int32_t count) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    return count >= 0 && count < 6 ? e.counts[count] : 0;
}

STANDIN_EXPORT const char* StandInLastChannel(PipeInfo* pipes, uint32_t* pipeCount) {
    Engine& e = Get();
    std::lock_guard lock(e.mutex);
    *pipeCount = static_cast<uint32_t>(e.pipes.size());
    // Two pipes at most are copied out, while *pipeCount gives the number recorded. The returned
    // text belongs to the engine and lasts until the next creation replaces the signature.
    for (std::size_t i = 0; i < e.pipes.size() && i < 2; ++i)
        pipes[i] = e.pipes[i];
    return e.signature.c_str();
}
