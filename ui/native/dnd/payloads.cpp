/*
 * Converts strings, byte values and file lists to and from the byte blocks a drag carries. Numbers
 * and UTF-16 units are built and taken apart byte by byte, low byte first, so the layout does not
 * depend on the host's byte order. The encoders start from zero-filled blocks and rely on that for
 * terminators and unused header fields. The byte value and file list decoders return nothing for a
 * malformed block, whereas the string decoder accepts blocks of any size.
 */
#include "ui/native/dnd/payloads.h"

#include <cstring>

namespace UI::Native {
namespace {

std::vector<char16_t> Utf16Units(const String& text) {
    const std::shared_ptr<char16_t[]> wide = text.ToWide();
    std::vector<char16_t> units;
    // Text without a wide form encodes like an empty string. Copying stops at the first NUL, so
    // text behind an embedded one is lost.
    if (!wide) return units;
    for (const char16_t* p = wide.get(); *p != 0; ++p) units.push_back(*p);
    return units;
}

void PutUnits(Block& block, size_t offset, const std::vector<char16_t>& units) {
    for (size_t i = 0; i < units.size(); ++i) {
        block[offset + 2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
        block[offset + 2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
}

void PutU32(Block& block, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) block[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(std::span<const uint8_t> block, size_t offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(block[offset + i]) << (8 * i);
    return value;
}

}  // namespace

Block EncodeStringValue(const String& text) {
    const std::vector<char16_t> units = Utf16Units(text);
    // The extra unit stays zero and is the terminator: "ab" gives the 6 bytes 61 00 62 00 00 00.
    Block block(2 * (units.size() + 1), 0);
    PutUnits(block, 0, units);
    return block;
}

String DecodeStringValue(std::span<const uint8_t> block) {
    // An odd-sized block would leave half of its last unit outside it: read from a zeroed copy instead.
    const size_t count = (block.size() + 1) / 2;
    if (count == 0) return String("");
    std::vector<uint8_t> padded(2 * count, 0);
    std::memcpy(padded.data(), block.data(), block.size());
    std::vector<char16_t> units(count + 1, 0);
    for (size_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(padded[2 * i] | (padded[2 * i + 1] << 8));
    // Overwrites whatever the sender put last. The 3 bytes 41 00 42 are padded to the units "A"
    // and "B", and the result is "A".
    units[count - 1] = 0;
    return String::FromWide(units.data());
}

Block EncodeByteValue(std::span<const uint8_t> bytes) {
    Block block(8 + bytes.size(), 0);
    const uint64_t length = bytes.size();
    for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(length >> (8 * i));
    // An empty span may have a null data pointer, which memcpy must not get even for zero bytes.
    if (!bytes.empty()) std::memcpy(block.data() + 8, bytes.data(), bytes.size());
    return block;
}

std::optional<std::vector<uint8_t>> DecodeByteValue(std::span<const uint8_t> block) {
    // Has to come before the length check, where size - 8 would wrap for a shorter block.
    if (block.size() < 8) return std::nullopt;
    uint64_t length = 0;
    for (int i = 0; i < 8; ++i) length |= static_cast<uint64_t>(block[i]) << (8 * i);
    // Written as L <= size - 8: L + 8 would wrap for a length near 2^64 sent by another program.
    if (length > block.size() - 8) return std::nullopt;
    // Bytes behind the stated length are ignored: a length of 3 in a 24-byte block yields 3 bytes.
    return std::vector<uint8_t>(block.begin() + 8, block.begin() + 8 + static_cast<std::ptrdiff_t>(length));
}

Block EncodeFileList(const String& path) {
    const std::vector<char16_t> units = Utf16Units(path);
    // The 6 spare zero bytes are three units: the path's terminator, the empty path that ends the
    // list, and one more. A path of 2 units takes 20 + 4 + 6 = 30 bytes.
    Block block(kFileListHeaderSize + 2 * units.size() + 6, 0);
    PutU32(block, 0, kFileListHeaderSize);
    PutU32(block, 16, 1);
    PutUnits(block, kFileListHeaderSize, units);
    return block;
}

std::optional<std::vector<String>> DecodeFileList(std::span<const uint8_t> block) {
    if (block.size() < kFileListHeaderSize) return std::nullopt;
    const size_t offset = GetU32(block, 0);
    const bool wide = GetU32(block, 16) != 0;
    // An offset equal to the block's size passes here, but the first read below then fails.
    if (offset < kFileListHeaderSize || offset > block.size()) return std::nullopt;
    std::vector<String> paths;
    size_t at = offset;
    const size_t unit = wide ? 2 : 1;
    for (;;) {
        std::vector<char16_t> units;
        std::string narrow;
        for (;;) {
            if (at + unit > block.size()) return std::nullopt;  // a path without its terminator
            const char16_t c = wide ? static_cast<char16_t>(block[at] | (block[at + 1] << 8)) : block[at];
            at += unit;
            if (c == 0) break;
            if (wide) units.push_back(c); else narrow += static_cast<char>(c);
        }
        // A list that starts with an empty path gives an empty vector, not a failure.
        if (units.empty() && narrow.empty()) return paths;
        if (wide) {
            units.push_back(0);
            paths.push_back(String::FromWide(units.data()));
        } else {
            paths.emplace_back(narrow);
        }
    }
}

}  // namespace UI::Native
