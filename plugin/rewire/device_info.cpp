/*
 * Fills a caller-supplied ReWire device record from the plug-in's definition values. Fields are
 * written at fixed byte offsets, and the channel and pair masks are cleared before the loop sets
 * bits in them.
 */
#include "plugin/rewire/device_info.h"

#include <algorithm>
#include <cstring>

#include "plugin/host/describe_plugin.h"
#include "plugin/host/host_abi.h"
#include "plugin/rewire/engine_abi.h"
#include "plugin/rewire/records.h"

namespace ReWire {

namespace {

constexpr std::size_t kChannelMaskBits = 256, kPairMaskBits = 128;

// Bits count from the lowest bit of each byte: bit 10 sets 0x04 in byte 1. The caller checks the
// range.
void SetBit(std::byte* mask, uint32_t bit) {
    mask[bit / 8] |= std::byte{static_cast<unsigned char>(1u << (bit % 8))};
}

}  // namespace

void FillDeviceInfo(void* info, const Host::DefinitionValues& values) {
    using namespace DeviceInfo;
    auto* r = static_cast<std::byte*>(info);
    Host::CopyTextField(r + kName, kNameBytes, values.rewireDeviceName);
    // Channels beyond the record's limit are dropped, keeping the name writes within kMaxChannels
    // slots.
    const std::size_t count = std::min(values.rewireChannels.size(), kMaxChannels);
    Host::Store<int32_t>(info, kChannelCount, static_cast<int32_t>(count));
    std::memset(r + kChannelMask, 0, kChannelMaskBits / 8);
    std::memset(r + kPairMask, 0, kPairMaskBits / 8);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& channel = values.rewireChannels[i];
        Host::CopyTextField(r + kChannelNames + kChannelNameBytes * i, kChannelNameBytes, channel.name);
        if (channel.channelBit < kChannelMaskBits) SetBit(r + kChannelMask, channel.channelBit);
        // Channels pair up as 0 and 1, 2 and 3, so only the even one's pairBit counts.
        if (i % 2 == 0 && channel.pairBit < kPairMaskBits) SetBit(r + kPairMask, channel.pairBit);
    }
    Host::Store<int32_t>(info, kDefinitionValue, values.rewireInfoValue);
    Host::Store<int32_t>(info, kVersion, kReWireVersion);
}

}  // namespace ReWire
