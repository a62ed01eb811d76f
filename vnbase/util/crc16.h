#pragma once

// CRC-16/ARC (reflected polynomial 0xA001, start value 0, no final XOR), with which font identities are
// hashed. The table is a compile-time constant, so concurrent first uses can never see it half built.

#include <array>
#include <cstdint>

namespace Util {

/// The 256-entry table of the reflected CRC-16/ARC.
[[nodiscard]] const std::array<uint16_t, 256>& GetCrc16Table() noexcept;

/// The CRC of `count` bytes at `data`: per byte crc = (crc >> 8) ^ table[(byte ^ crc) & 0xFF]. A null pointer
/// gives 0. "123456789" gives 0xBB3D.
[[nodiscard]] uint16_t ComputeCrc16(const uint8_t* data, uint32_t count) noexcept;

}  // namespace Util
