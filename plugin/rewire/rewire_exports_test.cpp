// The exports without an engine, the device-information record, and where the loader takes a library from.

#include "plugin/rewire/rewire_exports.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "plugin/host/host_abi.h"
#include "plugin/rewire/device_info.h"
#include "plugin/rewire/engine_library.h"
#include "plugin/rewire/rewire_test_support.h"

namespace {

using namespace ReWire;

// Only the sample rate is set; the other bytes of the record stay zero.
alignas(8) std::array<std::byte, 16> OpenInfoRecord(uint32_t rate) {
    alignas(8) std::array<std::byte, 16> info{};
    Host::Store<uint32_t>(info.data(), OpenInfo::kSampleRate, rate);
    return info;
}

// The failed open comes first and leaves no device, so each later call takes its branch for a
// missing device.
TEST(ReWireExports, WithoutAnEngineEveryExportAnswersNotAvailable) {
    SetEngineFolder(std::nullopt);  // nothing configured
    const auto info = OpenInfoRecord(48000);
    EXPECT_EQ(RWDEFOpenDevice(info.data()), kEngineNotFound);
    EXPECT_EQ(CurrentDevice(), nullptr) << "no device is kept without an engine";
    EXPECT_EQ(RWDEFIsCloseOK(), 1);
    EXPECT_EQ(RWDEFLaunchPanelApp(), 202);
    EXPECT_EQ(RWDEFIsPanelAppLaunched(), 0);
    EXPECT_EQ(RWDEFQuitPanelApp(), 1);
    RewireTest::DriveRecords records;
    RWDEFDriveAudio(records.in.data(), records.out.data());
    // The output record starts with an event count of zero, so an empty list shows that the drive
    // call added no events.
    EXPECT_TRUE(records.OutputEvents().empty());
    RWDEFIdle();
    RWDEFSetAudioInfo(info.data());
    alignas(8) std::array<std::byte, 64> block{};
    RWDEFGetEventInfo(block.data());
    RWDEFGetEventBusInfo(nullptr, block.data());
    RWDEFGetEventChannelInfo(nullptr, block.data());
    RWDEFGetEventControllerInfo(nullptr, block.data());
    RWDEFGetEventNoteInfo(nullptr, block.data());
    // The block began as zeros and went to all five event queries, so equality shows that none of
    // them wrote a nonzero byte.
    EXPECT_EQ(block, (std::array<std::byte, 64>{}));
    // Closing without a device must do nothing, and the open that follows must still give the
    // engine's answer, not kDeviceExists.
    RWDEFCloseDevice();
    // Null records are never touched.
    EXPECT_EQ(RWDEFOpenDevice(nullptr), kEngineNotFound);
    RWDEFDriveAudio(nullptr, nullptr);
    RWDEFSetAudioInfo(nullptr);
    RWDEFGetDeviceInfo(nullptr);
    RWDEFGetDeviceSignature(nullptr);
    RWDEFGetDeviceNameAndVersion(nullptr, nullptr);
}

TEST(ReWireExports, NameVersionAndSignatureNeedNoDevice) {
    // The name has 40 characters, more than the 32-byte field can hold, so the copy has to cut it.
    RewireTest::Values().rewireDeviceName = "Tessaly Device Name That Is Far Too Long";
    RewireTest::Values().rewireSignature = "VnTs";
    int32_t version = 0;
    std::array<char, 40> name;
    // The filler makes a write past the field visible: the text and its NUL take indexes 0 to 31,
    // so index 32 must still be 'x'.
    name.fill('x');
    RWDEFGetDeviceNameAndVersion(&version, name.data());
    EXPECT_EQ(version, 1000000);
    EXPECT_STREQ(name.data(), "Tessaly Device Name That Is Far");  // 31 characters and the NUL
    EXPECT_EQ(name[32], 'x') << "nothing beyond the 32-byte buffer";
    std::array<char, 32> signature{};
    RWDEFGetDeviceSignature(signature.data());
    EXPECT_STREQ(signature.data(), "VnTs");
    // The values are shared by the whole test process. ThisProductPresentsNoChannels expects an
    // empty name, so they go back to their defaults; EXPECT failures do not return early, so this
    // line is still reached after one.
    RewireTest::Values() = {};
}

// Checks the record's byte layout: name at 4, channel count at 36, 32-byte channel names from 40,
// channel mask at 8232, pair mask at 8264, then the info value and the version. The name area has
// room for 256 entries, since 40 + 256 * 32 = 8232.
TEST(ReWireDeviceInfo, FieldsFromTheDefinition) {
    Host::DefinitionValues values;
    values.rewireDeviceName = "Doubler";
    values.rewireChannels = {{"Left", 0, 3}, {"Right", 1, 3}, {"Aux", 200, 127}, {"Aux 2", 255, 9}};
    values.rewireInfoValue = 7;
    alignas(8) std::array<std::byte, DeviceInfo::kBytes> info;
    // A nonzero filler tells a field that was written as zero from one that was left alone.
    info.fill(std::byte{0xCC});
    FillDeviceInfo(info.data(), values);
    EXPECT_EQ(info[0], std::byte{0xCC}) << "the field at 0 stays the mixer's";
    EXPECT_STREQ(reinterpret_cast<const char*>(info.data() + 4), "Doubler");
    EXPECT_EQ(Host::Load<int32_t>(info.data(), 36), 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(info.data() + 40), "Left");
    // Names are stored by position in the list, not by channel number: the fourth entry has
    // channel 255 but its name sits at 40 + 96 = 136.
    EXPECT_STREQ(reinterpret_cast<const char*>(info.data() + 40 + 32 * 3), "Aux 2");
    // Channel bits 0, 1, 200, 255; pair bits of the even channels only: 3 (channel 0) and 127 (channel 2).
    std::array<uint8_t, 32> channelMask{};
    channelMask[0] = 0x03;
    // Bit n lives in byte n / 8 at position n % 8, so channel 200 is bit 0 of byte 25 and channel
    // 255 is bit 7 of byte 31.
    channelMask[25] = 0x01;
    channelMask[31] = 0x80;
    EXPECT_EQ(std::memcmp(info.data() + 8232, channelMask.data(), 32), 0);
    std::array<uint8_t, 16> pairMask{};
    // Pair 3 is bit 3 of byte 0 and pair 127 is bit 7 of byte 15. Pair 9 of the last entry must be
    // absent; it would show as 0x02 in byte 1.
    pairMask[0] = 0x08;
    pairMask[15] = 0x80;
    EXPECT_EQ(std::memcmp(info.data() + 8264, pairMask.data(), 16), 0);
    EXPECT_EQ(Host::Load<int32_t>(info.data(), 8280), 7);
    EXPECT_EQ(Host::Load<int32_t>(info.data(), 8284), 1000000);
}

TEST(ReWireDeviceInfo, ThisProductPresentsNoChannels) {
    alignas(8) std::array<std::byte, DeviceInfo::kBytes> info;
    info.fill(std::byte{0xCC});
    RWDEFGetDeviceInfo(info.data());
    EXPECT_EQ(info[4], std::byte{0});
    EXPECT_EQ(Host::Load<int32_t>(info.data(), 36), 0);
    // These 48 bytes are both masks, 32 for channels and 16 for pairs; the filler must have been
    // overwritten with zeros.
    for (std::size_t i = 8232; i < 8280; ++i)
        ASSERT_EQ(info[i], std::byte{0}) << i;
    EXPECT_EQ(Host::Load<int32_t>(info.data(), 8280), 2);
    EXPECT_EQ(Host::Load<int32_t>(info.data(), 8284), 1000000);
}

// One folder setup and the result RWDEFOpenDevice must give for it; 1 means the channel was
// created. The file mode applies to each file of the case.
struct LoadCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;  // source, file name
    mode_t fileMode, folderMode;
    int32_t expected;
};

TEST(ReWireEngineLoading, TakesOnlyTrustedReleaseLibrariesFromTheFolder) {
    // Mode 0757 on the file and 0777 on the folder both carry the write bit for others (0002),
    // which 0755 lacks. Those cases expect kEngineNotFound, the same answer as a folder without a
    // matching name, while a library that is found but does not fit gives kEngineWrongVersion.
    const LoadCase cases[] = {
        {"release", {{VN_STANDIN_ENGINE, "ReWire.so"}}, 0755, 0755, 1},
        {"beta alone", {{VN_STANDIN_ENGINE, "ReWireBeta.so"}}, 0755, 0755, 1},
        // A debug build beside the release one is never chosen (it would fail the version check here).
        {"release before debug",
         {{VN_STANDIN_ENGINE_OLD, "ReWireDebug.so"}, {VN_STANDIN_ENGINE, "ReWire.so"}},
         0755,
         0755,
         1},
        {"old version", {{VN_STANDIN_ENGINE_OLD, "ReWire.so"}}, 0755, 0755, kEngineWrongVersion},
        {"missing entry point",
         {{VN_STANDIN_ENGINE_INCOMPLETE, "ReWire.so"}},
         0755,
         0755,
         kEngineWrongVersion},
        {"other name", {{VN_STANDIN_ENGINE, "ReWire.dll"}}, 0755, 0755, kEngineNotFound},
        {"world-writable file", {{VN_STANDIN_ENGINE, "ReWire.so"}}, 0757, 0755, kEngineNotFound},
        {"world-writable folder", {{VN_STANDIN_ENGINE, "ReWire.so"}}, 0755, 0777, kEngineNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one case's libraries out of the next.
        RewireTest::EngineFolder folder;
        for (const auto& [source, name] : c.files)
            folder.Add(source, name, c.fileMode);
        chmod(folder.Path().c_str(), c.folderMode);
        SetEngineFolder(folder.Path());
        EXPECT_EQ(RWDEFOpenDevice(nullptr), c.expected);
        EXPECT_EQ(CurrentDevice() != nullptr, c.expected == 1);
        // Needed after a successful open, or the next case would get kDeviceExists; after a failed
        // one it does nothing.
        RWDEFCloseDevice();
        EXPECT_EQ(Engine(), nullptr);
        chmod(folder.Path().c_str(), 0755);
    }
    // A relative path must be answered like a missing engine.
    SetEngineFolder("relative/folder");
    EXPECT_EQ(RWDEFOpenDevice(nullptr), kEngineNotFound);
    // The folder setting outlives the test, so it is cleared for whichever test runs next.
    SetEngineFolder(std::nullopt);
}

}  // namespace
