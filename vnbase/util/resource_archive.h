// The format of the embedded resource archive, written by the build's packer and read by
// Util::EmbeddedResources. All integers little-endian:
//   directory: entries {name bytes (relative "/" path, no NUL), NUL, u32 data offset, u32 data size}, ended
//   by
//              an entry with an empty name (a single NUL);
//   data:      each entry's bytes at its offset, every offset a multiple of 32, zero padding between and
//              after, so the whole archive is a multiple of 32 long. Names ascend byte-wise.
// Pure functions; callable from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <vector>

#include "vnbase/util/string.h"

namespace Util::ResourceArchive {

constexpr uint32_t kAlignment = 32;

struct Entry {
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct InputFile {
    String name;
    std::vector<uint8_t> bytes;
};

/// The archive of the files, sorted by name. Fails on an empty name, a name holding NUL, a name given twice
/// or an archive that would pass 4 GiB.
[[nodiscard]] std::expected<std::vector<uint8_t>, String> Pack(std::vector<InputFile> files);

/// The directory of an archive, by name; a name listed twice resolves to the later entry. Fails, never
/// reading outside the bytes, when a name, an entry's offset and size or its data run past the end, or the
/// ending entry is missing.
[[nodiscard]] std::expected<std::map<String, Entry>, String> ReadDirectory(std::span<const uint8_t> archive);

}  // namespace Util::ResourceArchive
