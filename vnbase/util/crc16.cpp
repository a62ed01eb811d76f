#include "vnbase/util/crc16.h"

namespace Util {
namespace {

// Entry i is the XOR of the entries of its set bits; the single-bit entries start at 0xC0C1 (entry 1) and
// each next one is the previous doubled and XORed with 0x4003 (entry 128 is the polynomial 0xA001).
constexpr std::array<uint16_t, 256> BuildTable() {
    std::array<uint16_t, 8> bitValues{};
    uint16_t value = 0xC0C1;
    for (auto& bitValue : bitValues) {
        bitValue = value;
        value = static_cast<uint16_t>((value << 1) ^ 0x4003);
    }
    std::array<uint16_t, 256> table{};
    for (unsigned index = 0; index < table.size(); ++index) {
        uint16_t entry = 0;
        for (unsigned bit = 0; bit < bitValues.size(); ++bit) {
            if ((index >> bit) & 1u) entry ^= bitValues[bit];
        }
        table[index] = entry;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = BuildTable();

}  // namespace

const std::array<uint16_t, 256>& GetCrc16Table() noexcept {
    return kTable;
}

uint16_t ComputeCrc16(const uint8_t* data, uint32_t count) noexcept {
    if (data == nullptr) return 0;
    uint16_t crc = 0;
    for (uint32_t i = 0; i < count; ++i) {
        crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(data[i] ^ crc) & 0xFF]);
    }
    return crc;
}

}  // namespace Util
