#pragma once

// The byte layouts of drag payloads. Blocks come from other programs, so every reader checks sizes before
// it reads: a length field never makes a read run past its block.
//
//   string value: UTF-16LE text of n units and one NUL, 2 (n + 1) bytes
//   byte value:   u64 LE length L at 0, the L bytes from 8
//   file list:    a 20-byte header (u32 list offset, i32 x, i32 y, u32 non-client flag, u32 wide flag), then
//                 NUL-terminated paths, UTF-16LE when wide (else 8-bit), ended by an empty one

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vnbase/util/string.h"

namespace UI::Native {

using Block = std::vector<uint8_t>;

[[nodiscard]] Block EncodeStringValue(const String& text);
/// The block read as (size + 1) / 2 UTF-16 units, the last forced to NUL; an odd last byte is read as if
/// the block were padded with a zero.
[[nodiscard]] String DecodeStringValue(std::span<const uint8_t> block);

[[nodiscard]] Block EncodeByteValue(std::span<const uint8_t> bytes);
/// The value's bytes; nothing when the block is shorter than 8 bytes or than its length field says.
[[nodiscard]] std::optional<std::vector<uint8_t>> DecodeByteValue(std::span<const uint8_t> block);

inline constexpr uint32_t kFileListHeaderSize = 20;
/// One path in a wide file list, "/" kept; the block is 20 + 2n + 6 bytes (n UTF-16 units, then zeros).
[[nodiscard]] Block EncodeFileList(const String& path);
/// The paths of a file list, whole and in order; nothing when the header or the list offset lies outside
/// the block or a path runs past its end.
[[nodiscard]] std::optional<std::vector<String>> DecodeFileList(std::span<const uint8_t> block);

}  // namespace UI::Native
