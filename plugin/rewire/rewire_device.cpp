/*
 * Turns each drive-audio block into mirrored transport values, a song position for the panel and
 * request events for the mixer. A block copies the transport, then under the lock writes the
 * requests gathered earlier, reads new panel messages and sends what is waiting, so a request read
 * in one block reaches the mixer in a later one. Idle follows the connection and takes over
 * reading and sending once blocks have stopped for over a second. The channel state gates both
 * directions: reading needs Connected, sending also goes on in FinishAsked.
 */
#include "plugin/rewire/rewire_device.h"

#include <array>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/kernel/clock.h"
#include "plugin/host/host_abi.h"
#include "plugin/rewire/engine_library.h"

namespace ReWire {

namespace {

constexpr uint32_t kIdleQuietMs = 1000;
// A pass reads at most this many messages, so an engine that keeps reporting messages cannot hold the
// audio thread; the rest wait for the next pass.
constexpr int kMaxMessagesPerPass = 256;
// A tempo divided by this gives beats per second: 120000 / 60000 = 2.
constexpr double kThousandthsPerMinute = 60000.0;

// Casting a double outside the int32 range is undefined, so both bounds are tested before the
// cast.
int32_t ClampToInt(double value) noexcept {
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (!(value > lo)) return std::numeric_limits<int32_t>::min();  // NaN included
    if (value >= hi) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);  // truncates toward zero
}

std::optional<uint32_t> LoadU32(const void* block, std::size_t offset) noexcept {
    return Host::Load<uint32_t>(block, offset);
}

}  // namespace

// 15360 ticks at 48000 Hz and tempo 120000 are 1 beat at 2 beats per second, so 24000 samples. A
// rate of 0 gives 0 samples, not an absent result.
std::optional<float> TicksToSamples(int32_t ticks, uint32_t rate, uint32_t tempo) noexcept {
    if (tempo == 0) return std::nullopt;
    const double beats = ticks / DriveAudio::kTicksPerBeat;
    return static_cast<float>(rate * beats / (tempo / kThousandthsPerMinute));
}

// 24000 samples at 48000 Hz are 0.5 s, times 2 beats per second times 15360 gives 15360 ticks. A
// tempo of 0 is only multiplied here, so it yields 0 without a test.
int32_t SamplesToTicks(double samples, uint32_t rate, uint32_t tempo) noexcept {
    if (rate == 0 || !std::isfinite(samples)) return 0;
    return ClampToInt(samples / rate * (tempo / kThousandthsPerMinute) * DriveAudio::kTicksPerBeat);
}

// The quiet time starts at construction, so Idle holds off reading and sending for the first
// second even if no block has come.
ReWireDevice::ReWireDevice(ChannelHandle& channel, TickSource ticks)
    : channel(channel), ticks(ticks), lastDriveTick(ticks()) {}

namespace {

constexpr uint64_t kRatePresent = uint64_t{1} << 32;

}  // namespace

std::optional<uint32_t> ReWireDevice::SampleRate() const noexcept {
    // One load yields both presence and rate, so the two cannot disagree. 48000 is held as 2^32 +
    // 48000, and a rate of 0 that was set still counts as present.
    const uint64_t word = sampleRate.load(std::memory_order_relaxed);
    if ((word & kRatePresent) == 0) return std::nullopt;
    return static_cast<uint32_t>(word);
}

void ReWireDevice::SetOpenInfo(uint32_t rate, uint32_t value) noexcept {
    sampleRate.store(kRatePresent | rate, std::memory_order_relaxed);
    openValue = value;
}

// Joins two conditions, a channel handle and an open engine, so callers test one pointer before
// they pass the handle on.
const EntryPoints* ReWireDevice::ChannelEngine() const noexcept {
    return channel != nullptr ? Engine() : nullptr;
}

bool ReWireDevice::IsCloseOK() noexcept {
    const EntryPoints* engine = ChannelEngine();
    return engine == nullptr || engine->checkConnection(channel) != kConnected;
}

bool ReWireDevice::IsPanelAppLaunched() noexcept {
    const EntryPoints* engine = ChannelEngine();
    return engine != nullptr && engine->checkConnection(channel) == kConnected;
}

// The channel goes first, while destroy is still resolved; CloseEngine may unload the library it
// lives in. channel is a reference, so the process's own handle is cleared too.
void ReWireDevice::Close() noexcept {
    if (const EntryPoints* engine = ChannelEngine()) engine->destroy(channel);
    channel = nullptr;
    CloseEngine();
}

void ReWireDevice::SetAudioInfo(uint32_t rate) noexcept {
    sampleRate.store(kRatePresent | rate, std::memory_order_relaxed);
}

void ReWireDevice::AddAudioSink(AudioSink sink) {
    audioSinks.push_back(std::move(sink));
}

void ReWireDevice::DriveAudio(const void* in, void* out) noexcept {
    // Stamped even when in is null, since the call itself tells Idle that audio is running.
    lastDriveTick.store(ticks(), std::memory_order_relaxed);
    std::optional<float> songPosition;
    if (in != nullptr) {
        driveValues[2] = LoadU32(in, DriveAudio::kValue3);
        driveValues[3] = LoadU32(in, DriveAudio::kValue4);
        driveFlag = Host::Load<uint32_t>(in, DriveAudio::kFlag) != 0;
        driveValues[0] = LoadU32(in, DriveAudio::kValue1);
        driveValues[1] = LoadU32(in, DriveAudio::kValue2);
        tempo = LoadU32(in, DriveAudio::kTempo);
        songPosition = TicksToSamples(Host::Load<int32_t>(in, DriveAudio::kSongPosition),
                                      SampleRate().value_or(0), tempo.value_or(0));
    }

    // Everything the idle thread also touches waits for a block in which the lock is free; until then
    // the requests stay pending and this block's song position is superseded by the next one's.
    {
        Atomic::ScopedLock lock(deviceLock, std::try_to_lock);
        if (lock.IsLocked()) {
            // Replaces a position not yet sent, so the panel gets the newest. Without an input
            // record, or at tempo 0, the one already waiting stays.
            if (songPosition) songPositionSamples = songPosition;
            if (out != nullptr) WritePendingEvents(out);
            ReadPanelMessages();
            SendPendingMessages();
        }
    }

    // The sinks run after the lock is released, so Idle can take it while they work.
    if (in == nullptr || audioSinks.empty()) return;
    const uint32_t count = Host::Load<uint32_t>(in, DriveAudio::kEventCount);
    const auto* events = static_cast<const std::byte*>(Host::LoadPointer(in, DriveAudio::kEvents));
    if (events == nullptr) return;
    for (uint32_t i = 0; i < count; ++i)
        for (const auto& sink : audioSinks)
            sink(events + std::size_t{i} * DriveAudio::kEventBytes);
}

// The order written is fixed (13, then 15 or 16, then 11, then 14) and does not follow the panel's
// order. Each kind has one slot, so a newer request replaces one not yet written.
void ReWireDevice::WritePendingEvents(void* out) noexcept {
    auto* events = static_cast<std::byte*>(Host::LoadPointer(out, DriveAudio::kEvents));
    if (events == nullptr) return;  // nowhere to write: the requests stay pending
    // Requests are held in samples and converted with the rate and tempo of the block that writes
    // them, not of the one that read them.
    const uint32_t rate = SampleRate().value_or(0), beatTempo = tempo.value_or(0);
    // Appends behind the events already counted in the record: with a count of 2 the event goes to
    // byte 48 and the count becomes 3.
    auto write = [&](const MixerEvent& event) {
        const uint32_t count = Host::Load<uint32_t>(out, DriveAudio::kEventCount);
        EncodeEvent(event, events + std::size_t{count} * DriveAudio::kEventBytes);
        Host::Store<uint32_t>(out, DriveAudio::kEventCount, count + 1);
    };
    if (pendingValueEventFlag) {
        write({13, pendingValueEvent.value_or(0), 0, 0});
        pendingValueEventFlag = false;
        pendingValueEvent.reset();
    }
    if (pendingRequestEvent) {
        write({*pendingRequestEvent, 0, 0, 0});
        pendingRequestEvent.reset();
    }
    if (pendingPositionRequest) {
        write({11, SamplesToTicks(positionRequest.value_or(0), rate, beatTempo), 0, 0});
        pendingPositionRequest = false;
    }
    if (pendingRangeRequest) {
        write({14, SamplesToTicks(rangeStart.value_or(0), rate, beatTempo),
               SamplesToTicks(rangeEnd.value_or(0), rate, beatTempo), rangeFlag.value_or(0)});
        pendingRangeRequest = false;
    }
}

void ReWireDevice::ReadPanelMessages() noexcept {
    const EntryPoints* engine = ChannelEngine();
    // The state is tested once, before the loop, so messages queued behind a finish request are
    // still read in this pass.
    if (engine == nullptr || State() != ChannelState::Connected) return;
    for (int read = 0; read < kMaxMessagesPerPass; ++read) {
        uint16_t waiting = 0;
        if (engine->bytesAvailable(channel, kPanelPipe, &waiting) != kEngineOk || waiting == 0) return;
        alignas(8) std::array<std::byte, 256> buffer{};
        uint16_t size = 0;
        engine->read(channel, kPanelPipe, &size, buffer.data());
        // The message has already been taken from the pipe, so one of another length is dropped
        // and the loop moves on.
        if (size != kMessageBytes) continue;
        const ChannelMessage message = DecodeMessage(buffer.data());
        switch (message.type) {
            case 0:
                pendingValueEvent = message.first;
                pendingValueEventFlag = true;
                break;
            case 1:
                // Shares its slot with message 2: of the two, the later one read before a write
                // wins.
                pendingRequestEvent = 15;
                break;
            case 2:
                pendingRequestEvent = 16;
                break;
            case 3:
                positionRequest = message.first;
                pendingPositionRequest = true;
                break;
            case 4:
                rangeStart = message.first;
                rangeEnd = message.second;
                rangeFlag = message.byteValue;
                pendingRangeRequest = true;
                break;
            case 5:
                if (message.byteValue.value_or(0) != 0) SetState(ChannelState::FinishAsked);
                break;
            default:
                break;
        }
    }
}

bool ReWireDevice::SendMessage(const ChannelMessage& message) noexcept {
    // Not tested for null here; SendPendingMessages has done so before it calls.
    const EntryPoints* engine = ChannelEngine();
    const int32_t fit = engine->doesMessageFit(channel, kDevicePipe, kMessageBytes);
    if (fit == kNotConnected) {
        SetState(ChannelState::NotConnected);
        return false;
    }
    // No room leaves the state alone; the caller keeps its message for a later pass.
    if (fit != kEngineOk) return false;
    alignas(8) std::array<std::byte, kMessageBytes> bytes{};
    EncodeMessage(message, bytes.data());
    return engine->send(channel, kDevicePipe, kMessageBytes, bytes.data()) == kEngineOk;
}

void ReWireDevice::SendPendingMessages() noexcept {
    if (ChannelEngine() == nullptr) return;
    const ChannelState state = State();
    if (state != ChannelState::Connected && state != ChannelState::FinishAsked) return;
    // Sent ahead of the acknowledgement, because the state that follows it stops all sending. If
    // this send finds the panel gone, the state read below is no longer FinishAsked and the second
    // send is skipped.
    if (songPositionSamples) {
        const ChannelMessage position{3, ClampToInt(*songPositionSamples), std::nullopt, std::nullopt};
        if (SendMessage(position)) songPositionSamples.reset();
    }
    // The acknowledgement counts as given only once sent; a refused send tries again next pass.
    if (State() == ChannelState::FinishAsked &&
        SendMessage({5, std::nullopt, std::nullopt, static_cast<uint8_t>(1)}))
        SetState(ChannelState::FinishAcknowledged);
}

void ReWireDevice::Idle() noexcept {
    const EntryPoints* engine = ChannelEngine();
    if (engine == nullptr) {
        SetState(ChannelState::NotConnected);
        return;
    }
    const int32_t connection = engine->checkConnection(channel);
    if (connection == kConnected) {
        // Only from "not connected": drive audio may have moved the state meanwhile.
        auto expected = ChannelState::NotConnected;
        channelState.compare_exchange_strong(expected, ChannelState::Connected, std::memory_order_acq_rel);
    }
    if (connection == kNotConnected) SetState(ChannelState::NotConnected);

    // Exactly 1000 ms still counts as audio running. Past that, Idle does the message work in
    // place of the audio thread.
    if (Kernel::TicksElapsed(lastDriveTick.load(std::memory_order_relaxed), ticks()) <= kIdleQuietMs) return;
    Atomic::ScopedLock lock(deviceLock, std::try_to_lock);
    if (!lock.IsLocked()) return;
    ReadPanelMessages();
    SendPendingMessages();
}

}  // namespace ReWire
