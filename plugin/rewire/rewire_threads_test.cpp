// Drive audio on one thread against idle on another and rate changes on a third, with the panel sending
// throughout: the device lock is only tried, so neither thread waits; every request reaches the mixer
// exactly once.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "plugin/host/host_abi.h"
#include "plugin/rewire/engine_library.h"
#include "plugin/rewire/rewire_exports.h"
#include "plugin/rewire/rewire_test_support.h"

namespace {

using namespace ReWire;

TEST(ReWireThreads, DriveAudioAgainstIdle) {
    RewireTest::EngineFolder folder;
    folder.Add(VN_STANDIN_ENGINE, "ReWire.so");
    SetEngineFolder(folder.Path());
    SetTickSource(RewireTest::ManualTicks);
    alignas(8) std::array<std::byte, 16> info{};
    Host::Store<uint32_t>(info.data(), OpenInfo::kSampleRate, 48000);
    ASSERT_EQ(RWDEFOpenDevice(info.data()), 1);
    RewireTest::StandIn engine(folder.Path() / "ReWire.so");
    ASSERT_TRUE(engine.Loaded());
    engine.setConnected(1);
    RWDEFIdle();

    constexpr int kRequests = 2000;
    std::atomic<bool> panelDone{false};
    std::atomic<int> requestsSeen{0};
    std::thread audio([&] {
        RewireTest::DriveRecords records;
        int position = 0;
        while (!panelDone.load() || requestsSeen.load() < kRequests) {
            records.ClearOutput();
            records.SetTransport(position += 512, 120000);
            RWDEFDriveAudio(records.in.data(), records.out.data());
            for (const auto& event : records.OutputEvents())
                if (event.type == 11) requestsSeen.fetch_add(1);
            // Let the clock run past the quiet second now and then so idle does message work too.
            RewireTest::SetManualTicks(RewireTest::ManualTicks() + 300);
        }
    });
    std::thread idle([&] {
        while (!panelDone.load() || requestsSeen.load() < kRequests)
            RWDEFIdle();
    });
    // The mixer may change the rate from its own thread while audio is driven.
    std::thread mixer([&] {
        alignas(8) std::array<std::byte, 16> audioInfo{};
        for (uint32_t i = 0; !panelDone.load() || requestsSeen.load() < kRequests; ++i) {
            Host::Store<uint32_t>(audioInfo.data(), AudioInfo::kSampleRate, i % 2 == 0 ? 44100 : 48000);
            RWDEFSetAudioInfo(audioInfo.data());
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < kRequests; ++i) {
        engine.SendPanelMessage({3, i, std::nullopt, std::nullopt});
        // One request at a time: a second one before the first was written would replace it.
        while (requestsSeen.load() <= i)
            std::this_thread::yield();
    }
    panelDone.store(true);
    audio.join();
    idle.join();
    mixer.join();
    EXPECT_EQ(requestsSeen.load(), kRequests);
    EXPECT_FALSE(engine.ReceiveAll().empty()) << "song positions went to the panel";
    RWDEFCloseDevice();
    SetEngineFolder(std::nullopt);
    SetTickSource(nullptr);
}

}  // namespace
