#pragma once

// Test support: a PNG file's header rewritten, for the size checks of the readers. Test-only.

#include <cstdint>
#include <vector>

#include <zlib.h>

namespace Platform::Png::Testing {

/// The file with its header's width and height and its CRC rewritten, the rest left alone.
inline std::vector<uint8_t> WithHeaderSize(std::vector<uint8_t> bytes, uint32_t width, uint32_t height) {
    const auto put = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put(16, width);  // signature 8, length 4, "IHDR" 4
    put(20, height);
    put(29, uint32_t(crc32(0, bytes.data() + 12, 17)));
    return bytes;
}

}  // namespace Platform::Png::Testing
