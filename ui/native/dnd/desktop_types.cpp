/*
 * Converts drag values between the drag layer's blocks and the bytes that travel under MIME names.
 * Outgoing, WireFromBlock decodes a block and writes files as percent-encoded URIs and text as
 * UTF-8. Incoming, BlockFromWire reverses that, with PathsOfUriList splitting the lines and
 * PathOfUri judging each one alone. Values of other types pass through byte for byte.
 * MimeTypesForType and TypeForMime map the names in both directions and must stay in step, or a
 * type sent out would not be recognised on its return.
 */
#include "ui/native/dnd/desktop_types.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "ui/native/dnd/data_types.h"

namespace UI::Native {
namespace {

constexpr std::string_view kCustomMimePrefix = "application/x-";

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 0x7F give where char is signed.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string LocalHostName() {
    // Zero-filled and offered one byte short, so the name ends in a NUL even where gethostname
    // cuts it without one.
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) return {};
    return std::string(name.data());
}

// The local path of one line of a uri-list, or nothing.
std::optional<std::string> PathOfUri(std::string_view line) {
    constexpr std::string_view kScheme = "file:";
    // A line of just "file:" fails on its size. The scheme is compared without case, so "FILE:/b"
    // counts.
    if (line.size() <= kScheme.size() || Lower(line.substr(0, kScheme.size())) != kScheme) return std::nullopt;
    std::string_view rest = line.substr(kScheme.size());
    if (rest.starts_with("//")) {
        // An authority: none, "localhost" or this machine's name; a path on another host is none of ours.
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string host = Lower(rest.substr(0, slash));
        // When the lookup of our own name fails it is empty, and a host that gets this far is not,
        // so a failed lookup admits no foreign host.
        if (!host.empty() && host != "localhost" && host != Lower(LocalHostName())) return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return std::nullopt;
    // A query or fragment is no part of a file's name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside rest: for a "%2" at the end, i + 2 equals the size and the
        // line is refused. For "%41" the digits 4 and 1 give 0x41, "A".
        const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? HexDigit(rest[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        // The file list separates its paths by NULs, so one inside a path would cut it in two.
        if (byte == '\0') return std::nullopt;
        path += byte;
        i += 2;
    }
    return path;
}

bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

// The file list of paths as 8-bit text: a path's bytes are its name on this system, whatever they are.
Block EncodeNarrowFileList(const std::vector<String>& paths) {
    Block block(kFileListHeaderSize, 0);
    // The first byte is the offset of the first path. Byte 16 stays 0, which marks 8-bit paths.
    block[0] = static_cast<uint8_t>(kFileListHeaderSize);
    for (const String& path : paths) {
        const std::string& bytes = path.Utf8();
        block.insert(block.end(), bytes.begin(), bytes.end());
        block.push_back(0);
    }
    // An empty path ends the list.
    block.push_back(0);
    return block;
}

}  // namespace

std::vector<std::string> MimeTypesForType(const String& type) {
    if (type == "FilePaths") return {kUriListMime};
    if (type == "String") return {kUtf8StringMime, kUtf8TextMime};
    return {std::string(kCustomMimePrefix) + kDataTypeFormatPrefix + type.Utf8()};
}

std::optional<String> TypeForMime(std::string_view mime) {
    const std::string lower = Lower(mime);
    if (lower == kUriListMime) return String("FilePaths");
    if (mime == kUtf8StringMime || lower == kUtf8TextMime) return String("String");
    const std::string prefix = std::string(kCustomMimePrefix) + kDataTypeFormatPrefix;
    // Type names differ by case, so mime is compared as it came, not lowered: "Preset" must not
    // return as "preset". The size test refuses a prefix with no name behind it.
    if (mime.size() > prefix.size() && mime.starts_with(prefix)) return String(std::string(mime.substr(prefix.size())));
    return std::nullopt;
}

std::vector<String> PathsOfUriList(std::string_view text) {
    std::vector<String> paths;
    while (!text.empty()) {
        // Either character ends a line, so CR LF gives an extra empty line, skipped below, and a
        // bare LF works too.
        const size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        if (std::optional<std::string> path = PathOfUri(line)) paths.emplace_back(std::move(*path));
    }
    return paths;
}

std::string FileUri(const String& path) {
    std::string absolute = path.Utf8();
    if (!absolute.starts_with('/')) {
        std::error_code error;
        absolute = std::filesystem::absolute(std::filesystem::path(absolute), error).string();
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : absolute) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            uri += c;
        } else {
            // Each byte is escaped by itself: 0xC3 has the halves 12 and 3 and becomes "%C3".
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return uri;
}

std::optional<Block> BlockFromWire(const String& type, std::span<const uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (type == "FilePaths") {
        std::vector<String> paths = PathsOfUriList(text.substr(0, text.find('\0')));
        if (paths.empty()) return std::nullopt;
        return EncodeNarrowFileList(paths);
    }
    if (type == "String") {
        // Some programs end the text with a NUL: it is no part of it.
        return EncodeStringValue(String(std::string(text.substr(0, text.find('\0')))));
    }
    return Block(bytes.begin(), bytes.end());
}

std::optional<std::vector<uint8_t>> WireFromBlock(const String& type, std::span<const uint8_t> block) {
    if (type == "FilePaths") {
        const std::optional<std::vector<String>> paths = DecodeFileList(block);
        // A block that can't be decoded and a list of no files both count as no value.
        if (!paths || paths->empty()) return std::nullopt;
        std::string list;
        for (const String& path : *paths) list += FileUri(path) + "\r\n";
        return std::vector<uint8_t>(list.begin(), list.end());
    }
    if (type == "String") {
        const std::string text = DecodeStringValue(block).Utf8();
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    return std::vector<uint8_t>(block.begin(), block.end());
}

}  // namespace UI::Native
