/*
 * Copies channel messages and mixer events field by field between their structs and 24-byte
 * blocks, so the padding and layout of the structs do not matter to the other side. The encoders
 * clear the whole block first, which leaves gaps and absent values at 0.
 */
#include "plugin/rewire/records.h"

#include <cstring>

#include "plugin/host/host_abi.h"

namespace ReWire {

void EncodeMessage(const ChannelMessage& message, void* bytes) noexcept {
    std::memset(bytes, 0, 24);
    Host::Store<int32_t>(bytes, 0, message.type);
    Host::Store<int32_t>(bytes, 4, message.first.value_or(0));
    Host::Store<uint8_t>(bytes, 8, message.first ? 1 : 0);
    Host::Store<int32_t>(bytes, 12, message.second.value_or(0));
    Host::Store<uint8_t>(bytes, 16, message.second ? 1 : 0);
    Host::Store<uint8_t>(bytes, 20, message.byteValue.value_or(0));
    Host::Store<uint8_t>(bytes, 21, message.byteValue ? 1 : 0);
}

ChannelMessage DecodeMessage(const void* bytes) noexcept {
    ChannelMessage message;
    message.type = Host::Load<int32_t>(bytes, 0);
    // Any non-zero present byte counts. A value of 0 with its byte set stays distinct from no
    // value, and leftover value bytes are ignored when the byte is 0.
    if (Host::Load<uint8_t>(bytes, 8) != 0) message.first = Host::Load<int32_t>(bytes, 4);
    if (Host::Load<uint8_t>(bytes, 16) != 0) message.second = Host::Load<int32_t>(bytes, 12);
    if (Host::Load<uint8_t>(bytes, 21) != 0) message.byteValue = Host::Load<uint8_t>(bytes, 20);
    return message;
}

void EncodeEvent(const MixerEvent& event, void* bytes) noexcept {
    std::memset(bytes, 0, DriveAudio::kEventBytes);
    Host::Store<uint16_t>(bytes, 0, event.type);
    Host::Store<int32_t>(bytes, 4, event.value1);
    Host::Store<int32_t>(bytes, 8, event.value2);
    Host::Store<uint8_t>(bytes, 12, event.byteValue);
}

MixerEvent DecodeEvent(const void* bytes) noexcept {
    return {Host::Load<uint16_t>(bytes, 0), Host::Load<int32_t>(bytes, 4), Host::Load<int32_t>(bytes, 8),
            Host::Load<uint8_t>(bytes, 12)};
}

}  // namespace ReWire
