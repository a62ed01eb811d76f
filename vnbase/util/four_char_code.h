#pragma once

// Four-character codes as the host formats carry them: the first character in the most significant byte
// ('VNTS' = 0x564E5453).

#include <cstdint>

namespace Util {

[[nodiscard]] constexpr uint32_t FourCharCode(const char (&code)[5]) noexcept {
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}
static_assert(FourCharCode("VNTS") == 0x564E5453u);

}  // namespace Util
