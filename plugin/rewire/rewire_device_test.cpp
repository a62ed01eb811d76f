// The device through its exports with the stand-in engine: open, channel, state machine, transport
// mirroring, panel messages both ways, close.

#include "plugin/rewire/rewire_device.h"

#include <gtest/gtest.h>

#include <memory>

#include "plugin/host/host_abi.h"
#include "plugin/rewire/engine_library.h"
#include "plugin/rewire/rewire_exports.h"
#include "plugin/rewire/rewire_test_support.h"

namespace {

using namespace ReWire;
using RewireTest::DriveRecords;
using StandInAnswer = ReWire::StandIn::Answer;
using StandInCount = ReWire::StandIn::Count;

class DeviceWithEngine : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Add(VN_STANDIN_ENGINE, "ReWire.so");
        // Folder, tick source and signature must be in place before the open below: the engine is
        // looked up there, and the device's constructor reads the clock.
        SetEngineFolder(folder.Path());
        SetTickSource(RewireTest::ManualTicks);
        RewireTest::SetManualTicks(5000);
        RewireTest::Values().rewireSignature = "VnTs";
        alignas(8) std::array<std::byte, 16> info{};
        Host::Store<uint32_t>(info.data(), OpenInfo::kSampleRate, 48000);
        Host::Store<uint32_t>(info.data(), OpenInfo::kOpenValue, 77);
        ASSERT_EQ(RWDEFOpenDevice(info.data()), 1);
        // Uses the same path as the engine the device has just opened, since the tests need the
        // answers set here to reach the device.
        engine = std::make_unique<RewireTest::StandIn>(folder.Path() / "ReWire.so");
        ASSERT_TRUE(engine->Loaded());
    }
    void TearDown() override {
        // The device closes while the engine folder and the tick source are still set. Some tests
        // end without a device, such as the refused open, so this call also runs with none.
        RWDEFCloseDevice();
        engine.reset();
        SetEngineFolder(std::nullopt);
        SetTickSource(nullptr);
        RewireTest::Values() = {};
    }
    // Needs an open device, as it dereferences the pointer without a test.
    ReWireDevice& Device() { return *CurrentDevice(); }
    void Connect() {
        engine->setConnected(1);
        RWDEFIdle();
        ASSERT_EQ(Device().State(), ChannelState::Connected);
    }
    /// One drive-audio block at the given transport.
    std::vector<MixerEvent> Drive(int32_t positionTicks = 0, uint32_t tempo = 120000) {
        // The device appends to the count it finds in the output record, so the count must be
        // cleared for the result to hold this block's events alone.
        records.ClearOutput();
        records.SetTransport(positionTicks, tempo);
        RWDEFDriveAudio(records.in.data(), records.out.data());
        return records.OutputEvents();
    }

    RewireTest::EngineFolder folder;
    std::unique_ptr<RewireTest::StandIn> engine;
    DriveRecords records;
};

// The two open values differ, 48000 and 77, so swapped offsets would show. The second open passes
// null and must be turned away before it can replace the stored value.
TEST_F(DeviceWithEngine, OpenCreatesTheChannelAndKeepsTheOpenInfo) {
    EXPECT_EQ(Device().SampleRate(), 48000u);
    EXPECT_EQ(Device().OpenValue(), 77u);
    EXPECT_EQ(Device().State(), ChannelState::NotConnected);
    std::array<PipeInfo, 2> pipes{};
    uint32_t count = 0;
    EXPECT_STREQ(engine->lastChannel(pipes.data(), &count), "VnTs");
    ASSERT_EQ(count, 2u);
    for (const auto& pipe : pipes) {
        EXPECT_EQ(pipe.size, 12u);
        EXPECT_EQ(pipe.bufferBytes, 8192u);
        EXPECT_EQ(pipe.messageBytes, 8192u);
    }
    EXPECT_EQ(RWDEFOpenDevice(nullptr), 4) << "one device per process";
    EXPECT_EQ(Device().OpenValue(), 77u) << "the first device is untouched";
    EXPECT_EQ(RWDEFLaunchPanelApp(), 1);
    EXPECT_EQ(RWDEFQuitPanelApp(), 666);
}

// Close permission follows the connection at the moment of asking: refused while the panel is
// connected, given once it is gone. The counters then show one destroy and one close, and the
// entry points are withdrawn.
TEST_F(DeviceWithEngine, CloseDestroysTheChannelAndClosesTheEngine) {
    Connect();
    EXPECT_EQ(RWDEFIsCloseOK(), 0) << "the panel is connected";
    EXPECT_EQ(RWDEFIsPanelAppLaunched(), 1);
    engine->setConnected(0);
    EXPECT_EQ(RWDEFIsCloseOK(), 1);
    RWDEFCloseDevice();
    EXPECT_EQ(CurrentDevice(), nullptr);
    EXPECT_EQ(engine->Counter(StandInCount::Destroys), 1);
    EXPECT_EQ(engine->Counter(StandInCount::Closes), 1);
    EXPECT_EQ(Engine(), nullptr);
    // A new device can open again.
    EXPECT_EQ(RWDEFOpenDevice(nullptr), 1);
}

// The engine opens but the channel does not, so the engine has to be closed again. A device object
// remains without a channel, and both the panel query and Idle must cope with that.
TEST_F(DeviceWithEngine, FailedChannelCreationClosesTheEngine) {
    RWDEFCloseDevice();
    engine->SetAnswer(StandInAnswer::Create, 0);
    EXPECT_EQ(RWDEFOpenDevice(nullptr), 0);
    EXPECT_EQ(Engine(), nullptr);
    EXPECT_EQ(RWDEFIsPanelAppLaunched(), 0);
    RWDEFIdle();
    // Device() is still valid here, unlike after a refused engine open, where CurrentDevice() is
    // null.
    EXPECT_EQ(Device().State(), ChannelState::NotConnected);
}

// The engine's own answer, 42, must come back unchanged, and the open must stop before it reaches
// channel creation.
TEST_F(DeviceWithEngine, RefusedEngineOpenCreatesNoChannel) {
    RWDEFCloseDevice();
    engine->SetAnswer(StandInAnswer::Open, 42);
    // Taken as a baseline because the fixture's own open has already created a channel.
    const int32_t creates = engine->Counter(StandInCount::Creates);
    EXPECT_EQ(RWDEFOpenDevice(nullptr), 42);
    EXPECT_EQ(engine->Counter(StandInCount::Creates), creates);
    EXPECT_EQ(CurrentDevice(), nullptr);
}

// Every transition of the channel state, one row each: the state set up, the stimulus, the state after.
enum class Stimulus { IdleConnected, IdleDisconnected, FinishByte0, FinishByte1, SendPass, FitLost };

// name labels a failing row in the trace; from is reached by real calls, as the tests cannot set
// the state directly.
struct TransitionCase {
    const char* name;
    ChannelState from;
    Stimulus stimulus;
    ChannelState to;
};

const TransitionCase kTransitions[] = {
    {"found", ChannelState::NotConnected, Stimulus::IdleConnected, ChannelState::Connected},
    {"stays not connected", ChannelState::NotConnected, Stimulus::IdleDisconnected,
     ChannelState::NotConnected},
    {"connected stays", ChannelState::Connected, Stimulus::IdleConnected, ChannelState::Connected},
    {"connected lost", ChannelState::Connected, Stimulus::IdleDisconnected, ChannelState::NotConnected},
    {"finish byte 0 changes nothing", ChannelState::Connected, Stimulus::FinishByte0,
     ChannelState::Connected},
    {"finish asked and acknowledged", ChannelState::Connected, Stimulus::FinishByte1,
     ChannelState::FinishAcknowledged},
    {"acknowledged stays", ChannelState::FinishAcknowledged, Stimulus::SendPass,
     ChannelState::FinishAcknowledged},
    {"acknowledged stays while connected", ChannelState::FinishAcknowledged, Stimulus::IdleConnected,
     ChannelState::FinishAcknowledged},
    {"acknowledged lost", ChannelState::FinishAcknowledged, Stimulus::IdleDisconnected,
     ChannelState::NotConnected},
    {"fit test loses the panel", ChannelState::Connected, Stimulus::FitLost, ChannelState::NotConnected},
    {"asked but fit test loses the panel", ChannelState::FinishAsked, Stimulus::FitLost,
     ChannelState::NotConnected},
};

// Each row reopens the device, brings it to the starting state through the engine, empties the
// pipe to the panel and applies one stimulus. The drain matters: the setup blocks send messages of
// their own, which would otherwise be taken for the result of the stimulus.
TEST_F(DeviceWithEngine, ChannelStateMachine) {
    for (const auto& c : kTransitions) {
        SCOPED_TRACE(c.name);
        RWDEFCloseDevice();
        // An earlier row may have left a fixed fit answer, which would spoil the setup of this
        // one.
        engine->SetAnswer(StandInAnswer::Fit, StandIn::kAutomatic);
        ASSERT_EQ(RWDEFOpenDevice(nullptr), 1);
        (void)engine->ReceiveAll();
        engine->setConnected(0);
        if (c.from != ChannelState::NotConnected) Connect();
        if (c.from == ChannelState::FinishAsked || c.from == ChannelState::FinishAcknowledged) {
            // An answer of 0 blocks the acknowledgement, which holds the device in FinishAsked.
            // With room, the same block reads the request and acknowledges it, so FinishAsked
            // would not be seen from outside.
            if (c.from == ChannelState::FinishAsked) engine->SetAnswer(StandInAnswer::Fit, 0);  // no room yet
            engine->SendPanelMessage({5, std::nullopt, std::nullopt, static_cast<uint8_t>(1)});
            (void)Drive();
            ASSERT_EQ(Device().State(), c.from);
            // Restored after the state check, so that the stimulus and not the setup decides what
            // follows.
            engine->SetAnswer(StandInAnswer::Fit, StandIn::kAutomatic);
        }
        (void)engine->ReceiveAll();
        switch (c.stimulus) {
            case Stimulus::IdleConnected:
            case Stimulus::IdleDisconnected:
                engine->setConnected(c.stimulus == Stimulus::IdleConnected ? 1 : 0);
                RWDEFIdle();
                break;
            case Stimulus::FinishByte0:
            case Stimulus::FinishByte1: {
                const uint8_t byte = c.stimulus == Stimulus::FinishByte1 ? 1 : 0;
                engine->SendPanelMessage({5, std::nullopt, std::nullopt, byte});
                (void)Drive();
                const auto sent = engine->ReceiveAll();
                // The song position goes out earlier in the same pass, so the acknowledgement is
                // the last message. It carries the byte 1 and neither of the two integers.
                const bool acknowledged = !sent.empty() && sent.back().type == 5 &&
                                          sent.back().byteValue == 1 && !sent.back().first &&
                                          !sent.back().second;
                EXPECT_EQ(acknowledged, byte == 1);
                break;
            }
            case Stimulus::SendPass:
                (void)Drive();
                EXPECT_TRUE(engine->ReceiveAll().empty()) << "nothing is sent once acknowledged";
                break;
            case Stimulus::FitLost:
                // The loss shows only when something is sent, since the fit test is part of
                // sending. The block below supplies a song position, so there is a message to try.
                engine->SetAnswer(StandInAnswer::Fit, kNotConnected);
                (void)Drive(15360);
                break;
        }
        EXPECT_EQ(Device().State(), c.to);
    }
}

// An empty expectedSamples means that the conversion gives no position for this row.
struct TransportCase {
    const char* name;
    uint32_t sampleRate, tempo;
    int32_t positionTicks;
    std::optional<float> expectedSamples;
};

// Samples are rate * beats / (tempo / 60000). Four beats at 90000 are 4 / 1.5 = 2.667 s, which at
// 44100 Hz makes 117600. A rate of 0 gives a position of 0, while a tempo of 0 gives none.
const TransportCase kTransport[] = {
    {"one beat at 120 bpm, 48 kHz", 48000, 120000, 15360, 24000.0f},
    {"four beats at 90 bpm, 44.1 kHz", 44100, 90000, 61440, 117600.0f},
    {"half a beat at 60 bpm, 96 kHz", 96000, 60000, 7680, 48000.0f},
    {"before the start at 140.5 bpm", 48000, 140500, -15360, -20498.22f},
    {"unknown tempo", 48000, 0, 15360, std::nullopt},  // never divides by a tempo of 0
    {"unknown rate", 0, 120000, 15360, 0.0f},
};

TEST_F(DeviceWithEngine, MirrorsTheTransport) {
    for (const auto& c : kTransport) {
        SCOPED_TRACE(c.name);
        alignas(8) std::array<std::byte, 8> audioInfo{};
        Host::Store<uint32_t>(audioInfo.data(), AudioInfo::kSampleRate, c.sampleRate);
        RWDEFSetAudioInfo(audioInfo.data());
        // Each of the four values is set to its own offset, so a value read from the wrong place
        // would show.
        for (std::size_t offset : {2128u, 2132u, 2136u, 2140u})
            Host::Store<uint32_t>(records.in.data(), offset, static_cast<uint32_t>(offset));
        Host::Store<uint32_t>(records.in.data(), DriveAudio::kFlag, 1);
        (void)Drive(c.positionTicks, c.tempo);  // the panel is not connected: the position stays pending
        EXPECT_EQ(Device().Tempo(), c.tempo);
        EXPECT_EQ(Device().DriveValues()[0], 2128u);
        EXPECT_EQ(Device().DriveValues()[3], 2140u);
        EXPECT_TRUE(Device().DriveFlag());
        const auto pending = Device().PendingSongPosition();
        // Nothing is checked for the row without a result: the device keeps the position of the
        // row before, so one is still pending there.
        if (c.expectedSamples) {
            ASSERT_TRUE(pending.has_value());
            EXPECT_NEAR(*pending, *c.expectedSamples, 0.01f);
        }
    }
}

// The position is stored and sent in the same block once the state is Connected. One beat at
// 120000 and 48000 Hz arrives as the integer 24000 in the first value of a type 3 message.
TEST_F(DeviceWithEngine, SendsTheSongPositionOnceConnected) {
    Connect();
    (void)Drive(15360, 120000);
    const auto sent = engine->ReceiveAll();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 3);
    EXPECT_EQ(sent[0].first, 24000);
    EXPECT_FALSE(sent[0].second);
    EXPECT_FALSE(sent[0].byteValue);
    EXPECT_FALSE(Device().PendingSongPosition()) << "cleared when sent";

    // The fit test still passes and the send itself answers 0, which covers the second of the two
    // ways a message can be held back.
    engine->SetAnswer(StandInAnswer::Send, 0);
    (void)Drive(30720, 120000);
    EXPECT_TRUE(engine->ReceiveAll().empty());
    EXPECT_TRUE(Device().PendingSongPosition()) << "a refused send stays pending";
}

// Takes two blocks, because a block writes its pending events before it reads the panel's
// messages. Messages of unknown type or odd length must not stop the reading of the others.
TEST_F(DeviceWithEngine, PanelMessagesBecomeRequestEvents) {
    Connect();
    engine->SendPanelMessage({0, -5, std::nullopt, std::nullopt});
    engine->SendPanelMessage({1, std::nullopt, std::nullopt, std::nullopt});
    engine->SendPanelMessage({2, std::nullopt, std::nullopt, std::nullopt});  // clears the type-15 request
    engine->SendPanelMessage({3, 24000, std::nullopt, std::nullopt});
    engine->SendPanelMessage({4, 12000, 48000, static_cast<uint8_t>(9)});
    engine->SendPanelMessage({99, 1, std::nullopt, std::nullopt});
    alignas(8) std::array<std::byte, 24> shortMessage{};
    engine->panelSend(shortMessage.data(), 20);  // not 24 bytes: skipped
    (void)Drive();                               // reads the messages
    const auto events = Drive(0, 120000);        // writes them
    // Messages 0, 3 and 4 give one event each, 1 and 2 share one, and type 99 and the short
    // message give none.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, 13);
    EXPECT_EQ(events[0].value1, -5);
    EXPECT_EQ(events[1].type, 16);
    EXPECT_EQ(events[2].type, 11);
    EXPECT_EQ(events[2].value1, 15360) << "24000 samples at 120 bpm and 48 kHz";
    EXPECT_EQ(events[3].type, 14);
    // 12000 samples at 48000 Hz are 0.25 s, or half a beat at 120 bpm: 7680 ticks. The end, 48000
    // samples, is 1 s or two beats: 30720.
    EXPECT_EQ(events[3].value1, 7680);
    EXPECT_EQ(events[3].value2, 30720);
    EXPECT_EQ(events[3].byteValue, 9);
    EXPECT_TRUE(Drive().empty()) << "each request is written once";

    // Type 1 is now alone in its slot, so the event is 15 and not the 16 seen above.
    engine->SendPanelMessage({1, std::nullopt, std::nullopt, std::nullopt});
    engine->SendPanelMessage({3, std::nullopt, std::nullopt, std::nullopt});  // no value: counts as 0
    (void)Drive();
    const auto second = Drive(0, 0);  // a tempo of 0 converts to 0 ticks, never dividing
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].type, 15);
    EXPECT_EQ(second[1].type, 11);
    EXPECT_EQ(second[1].value1, 0);
}

// The limit is strict: block at 10000, idle at 11000 reads nothing, idle at 11001 reads. The
// request read by Idle then waits for the next block, which writes it as event 11.
TEST_F(DeviceWithEngine, IdleReadsOnlyAfterASecondWithoutAudio) {
    Connect();
    RewireTest::SetManualTicks(10000);
    (void)Drive();
    engine->SendPanelMessage({3, 24000, std::nullopt, std::nullopt});
    RewireTest::SetManualTicks(11000);
    RWDEFIdle();
    EXPECT_EQ(engine->Counter(StandInCount::Reads), 0) << "1000 ms since the last block";
    RewireTest::SetManualTicks(11001);
    RWDEFIdle();
    // One message makes one read: the loop asks for waiting bytes first and stops when there are
    // none.
    EXPECT_EQ(engine->Counter(StandInCount::Reads), 1);
    const auto events = Drive();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, 11);
}

// The sink gets a pointer to each 24-byte record in turn, so the second event must start at byte
// 24 of the mixer's array.
TEST_F(DeviceWithEngine, AudioSinksSeeEveryInputEvent) {
    std::vector<uint16_t> seen;
    Device().AddAudioSink([&](const std::byte* event) { seen.push_back(DecodeEvent(event).type); });
    alignas(8) std::array<std::byte, 48> events{};
    EncodeEvent({7, 0, 0, 0}, events.data());
    EncodeEvent({8, 0, 0, 0}, events.data() + 24);
    Host::Store<uint32_t>(records.in.data(), DriveAudio::kEventCount, 2);
    Host::Store<void*>(records.in.data(), DriveAudio::kEvents, events.data());
    (void)Drive();
    // Both the number of calls and their order are checked.
    EXPECT_EQ(seen, (std::vector<uint16_t>{7, 8}));
}

// Calls the two conversions directly, without a device or an engine. The extreme inputs give
// products far beyond 32 bits in both directions, which must end at the limits and not wrap.
TEST(ReWireConversions, NeverDivideByZeroAndStayInRange) {
    EXPECT_FALSE(TicksToSamples(15360, 48000, 0));
    EXPECT_EQ(SamplesToTicks(24000, 0, 120000), 0);
    EXPECT_EQ(SamplesToTicks(1e12, 1, 4000000000u), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(SamplesToTicks(-1e12, 1, 4000000000u), std::numeric_limits<int32_t>::min());
    // -1.5 / 48000 * 2 * 15360 is -0.96 ticks, which becomes 0; rounding down would give -1.
    EXPECT_EQ(SamplesToTicks(-1.5, 48000, 120000), 0) << "truncates toward zero";
}

}  // namespace
