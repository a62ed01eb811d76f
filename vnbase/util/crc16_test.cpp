#include "vnbase/util/crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace Util {
namespace {

// The table must equal the one the reflected polynomial gives bit by bit.
TEST(Crc16, TableIsTheReflectedArcTable) {
    const auto& table = GetCrc16Table();
    for (unsigned index = 0; index < 256; ++index) {
        uint16_t crc = static_cast<uint16_t>(index);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        EXPECT_EQ(table[index], crc) << "index " << index;
    }
}

TEST(Crc16, ComputesTheArcCheckValue) {
    const char* text = "123456789";
    EXPECT_EQ(ComputeCrc16(reinterpret_cast<const uint8_t*>(text), 9), 0xBB3D);
    EXPECT_EQ(ComputeCrc16(reinterpret_cast<const uint8_t*>(text), 0), 0);
    EXPECT_EQ(ComputeCrc16(nullptr, 9), 0);
}

}  // namespace
}  // namespace Util
