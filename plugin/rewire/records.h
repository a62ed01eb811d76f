#pragma once

// Byte offsets of the records a ReWire mixer exchanges with the device, and the 24-byte channel message and
// mixer event. The mixer owns every record; the device reads and writes them through Host::Load/Store.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ReWire {

namespace DeviceInfo {
inline constexpr std::size_t kBytes = 8288;
inline constexpr std::size_t kName = 4, kNameBytes = 32;
inline constexpr std::size_t kChannelCount = 36;
inline constexpr std::size_t kChannelNames = 40, kChannelNameBytes = 32, kMaxChannels = 256;
inline constexpr std::size_t kChannelMask = 8232;  // 256 bits
inline constexpr std::size_t kPairMask = 8264;     // 128 bits
inline constexpr std::size_t kDefinitionValue = 8280;
inline constexpr std::size_t kVersion = 8284;
}  // namespace DeviceInfo

namespace OpenInfo {
inline constexpr std::size_t kSampleRate = 8, kOpenValue = 12;
}

namespace AudioInfo {
inline constexpr std::size_t kSampleRate = 4;
}

namespace DriveAudio {
inline constexpr std::size_t kEventCount = 16, kEvents = 24;  // both in the input and the output record
inline constexpr std::size_t kSongPosition = 2112;            // i32, ticks of 1/15360 beat
inline constexpr std::size_t kTempo = 2124;                   // u32, thousandths of a beat per minute
inline constexpr std::size_t kValue1 = 2128, kValue2 = 2132, kValue3 = 2136, kValue4 = 2140;
inline constexpr std::size_t kFlag = 2144;
inline constexpr std::size_t kEventBytes = 24;
inline constexpr double kTicksPerBeat = 15360.0;
}  // namespace DriveAudio

/// A cleared 24-byte mixer event: u16 type at 0, i32 at 4, i32 at 8, a byte at 12.
struct MixerEvent {
    uint16_t type = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
    uint8_t byteValue = 0;
};

/// The 24-byte channel message, decoded: i32 type at 0, an optional i32 at 4 (present byte at 8), an
/// optional i32 at 12 (present byte at 16), an optional byte at 20 (present byte at 21).
struct ChannelMessage {
    int32_t type = 0;
    std::optional<int32_t> first, second;
    std::optional<uint8_t> byteValue;
};

void EncodeMessage(const ChannelMessage& message, void* bytes) noexcept;
[[nodiscard]] ChannelMessage DecodeMessage(const void* bytes) noexcept;
void EncodeEvent(const MixerEvent& event, void* bytes) noexcept;
[[nodiscard]] MixerEvent DecodeEvent(const void* bytes) noexcept;

}  // namespace ReWire
