/*
 * Turns a set of files into one block of bytes and lists what such a block holds. Pack works in
 * three passes over the sorted files: it checks names and measures the directory, then gives each
 * file its offset, then writes. The order matters because the first data offset depends on the
 * length of the whole directory. ReadDirectory walks the entries from the front and returns
 * positions in the caller's bytes, not copies of the data.
 */
#include "vnbase/util/resource_archive.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace Util::ResourceArchive {

namespace {

// 33 becomes 64, while 64 stays 64. The 64-bit type keeps sums near 4 GiB from wrapping before
// Pack compares them with the limit.
uint64_t RoundUp(uint64_t value) {
    return (value + kAlignment - 1) / kAlignment * kAlignment;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t GetU32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

}  // namespace

std::expected<std::vector<uint8_t>, String> Pack(std::vector<InputFile> files) {
    // std::string compares as unsigned bytes, the order readers expect.
    std::sort(files.begin(), files.end(),
              [](const InputFile& a, const InputFile& b) { return a.name.Utf8() < b.name.Utf8(); });
    // Starts at 1 for the ending NUL. An 8-character name then adds 8 + 1 + 8 = 17 bytes.
    uint64_t directoryLength = 1;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& name = files[i].name.Utf8();
        if (name.empty()) return std::unexpected(String("An archive entry needs a name"));
        if (name.find('\0') != std::string::npos)
            return std::unexpected(String("Archive entry name holds a NUL byte: %1").Arg(files[i].name));
        // Sorting has put equal names side by side, so a look at the predecessor finds every
        // duplicate.
        if (i > 0 && name == files[i - 1].name.Utf8())
            return std::unexpected(String("Archive entry given twice: %1").Arg(files[i].name));
        directoryLength += name.size() + 1 + 8;
    }

    std::vector<Entry> entries;
    uint64_t offset = RoundUp(directoryLength);
    for (const InputFile& file : files) {
        // Testing the rounded end before the casts below means neither offset nor size can lose
        // bits.
        if (RoundUp(offset + file.bytes.size()) > std::numeric_limits<uint32_t>::max())
            return std::unexpected(String("The archive would pass 4 GiB"));
        entries.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(file.bytes.size())});
        offset = RoundUp(offset + file.bytes.size());
    }

    std::vector<uint8_t> archive;
    archive.reserve(offset);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& name = files[i].name.Utf8();
        archive.insert(archive.end(), name.begin(), name.end());
        archive.push_back(0);
        PutU32(archive, entries[i].offset);
        PutU32(archive, entries[i].size);
    }
    archive.push_back(0);
    for (size_t i = 0; i < files.size(); ++i) {
        // This only grows the archive: each offset was rounded up from the end of what is written
        // before it.
        archive.resize(entries[i].offset, 0);
        archive.insert(archive.end(), files[i].bytes.begin(), files[i].bytes.end());
    }
    archive.resize(offset, 0);
    return archive;
}

std::expected<std::map<String, Entry>, String> ReadDirectory(std::span<const uint8_t> archive) {
    std::map<String, Entry> directory;
    size_t read = 0;
    for (;;) {
        if (read >= archive.size())
            return std::unexpected(String("The archive directory has no ending entry"));
        if (archive[read] == 0) return directory;
        const auto* nameBegin = archive.data() + read;
        // The search is limited to the bytes left, so a name without its NUL gives null.
        const auto* nameEnd = static_cast<const uint8_t*>(std::memchr(nameBegin, 0, archive.size() - read));
        if (nameEnd == nullptr) return std::unexpected(String("An archive entry name runs past the end"));
        const String name(std::string_view(reinterpret_cast<const char*>(nameBegin),
                                           static_cast<size_t>(nameEnd - nameBegin)));
        read = static_cast<size_t>(nameEnd - archive.data()) + 1;
        // `read` is at most the archive's size here, so the subtraction cannot wrap.
        if (archive.size() - read < 8)
            return std::unexpected(String("Archive entry %1 is cut off").Arg(name));
        const Entry entry{GetU32(archive.data() + read), GetU32(archive.data() + read + 4)};
        read += 8;
        // Added in 64 bits: offset 16 with size 0xFFFFFFF8 would wrap to 8 in 32 bits and pass.
        if (uint64_t{entry.offset} + entry.size > archive.size())
            return std::unexpected(String("The data of archive entry %1 lies outside the archive").Arg(name));
        directory[name] = entry;
    }
}

}  // namespace Util::ResourceArchive
