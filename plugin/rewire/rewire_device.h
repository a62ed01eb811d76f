#pragma once

// The process's ReWire device: mirrors the mixer's transport and keeps a message channel to the device's
// panel through the engine, turning panel messages into request events for the mixer and sending the song
// position back. DriveAudio runs on the mixer's audio thread, Idle on its idle thread; all their message
// work (pending requests, the engine's pipes) happens under the device lock, which each only tries, so
// neither ever waits for the other. SetAudioInfo may come from the mixer's own thread while audio is
// driven; construction, SetOpenInfo, Close and AddAudioSink run while no audio is driven.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "plugin/rewire/engine_abi.h"
#include "plugin/rewire/records.h"
#include "vnbase/util/critical_section.h"

namespace ReWire {

/// A 32-bit millisecond tick count, compared only by unsigned difference.
using TickSource = uint32_t (*)() noexcept;

/// The channel's states.
enum class ChannelState : uint32_t {
    Connected = 0,
    NotConnected = 1,
    FinishAsked = 2,         // the panel asked to finish
    FinishAcknowledged = 3,  // nothing is read or sent until the connection is lost and found again
};

/// Converts between song positions in ticks (1/15360 beat) and samples at a tempo in thousandths of a beat
/// per minute. An unknown (0) tempo or rate never reaches a division: the result is then absent (samples)
/// or 0 (ticks); results are cut to the i32 range.
[[nodiscard]] std::optional<float> TicksToSamples(int32_t ticks, uint32_t sampleRate,
                                                  uint32_t tempo) noexcept;
[[nodiscard]] int32_t SamplesToTicks(double samples, uint32_t sampleRate, uint32_t tempo) noexcept;

class ReWireDevice {
public:
    /// Called with each 24-byte input event of a drive-audio call.
    using AudioSink = std::function<void(const std::byte* event)>;

    /// channel is the process's channel handle (null while there is none); it outlives the device.
    ReWireDevice(ChannelHandle& channel, TickSource ticks);
    virtual ~ReWireDevice() = default;
    // The mixer knows one device by its address.
    ReWireDevice(const ReWireDevice&) = delete;
    ReWireDevice& operator=(const ReWireDevice&) = delete;

    // ---- open and close (mixer thread, no audio driven) --------------------------------------------------
    void SetOpenInfo(uint32_t sampleRate, uint32_t openValue) noexcept;
    [[nodiscard]] virtual bool IsCloseOK() noexcept;
    /// Destroys the channel and closes the engine.
    virtual void Close() noexcept;
    virtual void SetAudioInfo(uint32_t sampleRate) noexcept;
    virtual void AddAudioSink(AudioSink sink);

    // ---- audio thread ------------------------------------------------------------------------------------
    /// in and out are the mixer's drive-audio records; either may be null (then it is not read or written).
    virtual void DriveAudio(const void* in, void* out) noexcept;

    // ---- idle thread -------------------------------------------------------------------------------------
    virtual void Idle() noexcept;

    // ---- panel application -------------------------------------------------------------------------------
    [[nodiscard]] virtual bool IsPanelAppLaunched() noexcept;
    [[nodiscard]] virtual int32_t LaunchPanelApp() noexcept { return 1; }
    virtual void QuitPanelApp() noexcept {}

    // ---- events: the device declares none, so these write nothing -----------------------------------------
    virtual void GetEventInfo(void* /*info*/) noexcept {}
    virtual void GetEventBusInfo(const void* /*query*/, void* /*info*/) noexcept {}
    virtual void GetEventChannelInfo(const void* /*query*/, void* /*info*/) noexcept {}
    virtual void GetEventControllerInfo(const void* /*query*/, void* /*info*/) noexcept {}
    virtual void GetEventNoteInfo(const void* /*query*/, void* /*info*/) noexcept {}

    // ---- queries (tests and the mixer thread) ------------------------------------------------------------
    [[nodiscard]] ChannelState State() const noexcept { return channelState.load(std::memory_order_acquire); }
    [[nodiscard]] std::optional<uint32_t> Tempo() const noexcept { return tempo; }
    [[nodiscard]] std::optional<uint32_t> SampleRate() const noexcept;
    [[nodiscard]] std::optional<uint32_t> OpenValue() const noexcept { return openValue; }
    [[nodiscard]] std::array<std::optional<uint32_t>, 4> DriveValues() const noexcept { return driveValues; }
    [[nodiscard]] bool DriveFlag() const noexcept { return driveFlag; }
    /// The song position waiting to be sent; call only while no audio is driven.
    [[nodiscard]] std::optional<float> PendingSongPosition() const noexcept { return songPositionSamples; }

private:
    /// Under the device lock.
    void WritePendingEvents(void* out) noexcept;
    void ReadPanelMessages() noexcept;
    void SendPendingMessages() noexcept;
    /// Sends one message when the panel has room: true when sent; a 110 fit answer loses the connection.
    bool SendMessage(const ChannelMessage& message) noexcept;
    void SetState(ChannelState state) noexcept { channelState.store(state, std::memory_order_release); }
    [[nodiscard]] const EntryPoints* ChannelEngine() const noexcept;

    // Transport: written and read by drive audio only (the open value also while not driven).
    std::optional<uint32_t> tempo;
    std::array<std::optional<uint32_t>, 4> driveValues{};
    // The mixer sets the rate from its own thread while audio may be driven: one atomic word, the rate in
    // the low 32 bits and bit 32 set once there is one.
    std::atomic<uint64_t> sampleRate{0};
    std::optional<uint32_t> openValue;
    bool driveFlag = false;

    // Pending requests and the song position to send: under the device lock.
    std::optional<int32_t> pendingValueEvent;
    std::optional<float> songPositionSamples;
    bool pendingValueEventFlag = false;
    std::optional<uint16_t> pendingRequestEvent;  // event type 15 or 16, from panel messages 1 and 2
    bool pendingRangeRequest = false;
    bool pendingPositionRequest = false;
    std::optional<int32_t> positionRequest;
    std::optional<int32_t> rangeStart, rangeEnd;
    std::optional<uint8_t> rangeFlag;

    std::vector<AudioSink> audioSinks;
    Atomic::CriticalSection deviceLock{String("ReWire Device Lock")};
    std::atomic<ChannelState> channelState{ChannelState::NotConnected};
    ChannelHandle& channel;
    TickSource ticks;
    std::atomic<uint32_t> lastDriveTick;
};

}  // namespace ReWire
