// Util::File: the only way to a file's bytes. Nothing throws: every failure is a Util::File::Error value with
// the code, the message and the native path. A File belongs to one owner and thread at a time; destroying it
// closes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <optional>
#include <vector>

#include "vnbase/util/file_error.h"
#include "vnbase/util/file_path.h"

namespace Util {

class File {
public:
    using Error = FileError;

    /// Open-mode bits, combined with |. 0x01 is accepted and changes nothing.
    enum class OpenMode : uint32_t {
        Read = 0x02,
        Write = 0x04,
        ReadWrite = 0x08,
        Append = 0x10,
        /// With read and write access an existing file is cut to 0; a write-only open without Append always
        /// is.
        Truncate = 0x20,
        /// Line ends are CR LF on disk and LF in memory, as the files' Windows-made peers have them.
        Text = 0x40,
        /// The file must not exist yet; it is created.
        Exclusive = 0x80,
    };
    friend constexpr OpenMode operator|(OpenMode a, OpenMode b) {
        return static_cast<OpenMode>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
    }
    /// Whether any bit of flags is set in bits.
    [[nodiscard]] static constexpr bool Has(OpenMode bits, OpenMode flags) {
        return (static_cast<uint32_t>(bits) & static_cast<uint32_t>(flags)) != 0;
    }

    /// Stores the path; nothing touches the disk.
    explicit File(FilePath path) : path(std::move(path)) {}
    ~File();
    // One owner closes the stream: copies would close it twice.
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    [[nodiscard]] const FilePath& GetPath() const { return path; }
    [[nodiscard]] bool IsOpen() const { return open; }
    [[nodiscard]] OpenMode GetMode() const { return mode; }

    /// Whether the native path exists; the file need not be open.
    [[nodiscard]] bool Exists() const;
    /// Code 2 "Error opening file" with errno on failure; the file then stays closed.
    [[nodiscard]] std::expected<void, Error> Open(OpenMode modeBits);
    /// Closing a closed file succeeds; a failing close (code 5, errno) still leaves the file closed.
    std::expected<void, Error> Close();
    /// Seconds since 1970 of the last change, low 32 bits as signed; compare for equality only. Code 0.
    [[nodiscard]] std::expected<int32_t, Error> GetModificationTime() const;
    /// From the open descriptor, else from the path; empty for an empty path or a failed status call.
    [[nodiscard]] std::optional<uint64_t> GetSize() const;
    /// Size minus position (0 past the end); empty when closed or either is unknown.
    [[nodiscard]] std::optional<uint64_t> GetRemaining() const;
    /// The stream position; empty when closed or unknown.
    [[nodiscard]] std::optional<uint64_t> GetPosition() const;
    /// Whether a read tried to go past the end.
    [[nodiscard]] bool IsAtEnd() const;

    /// Reads exactly count bytes (code 3). In text mode CR LF arrives as LF and the tail of the buffer that
    /// the shorter text leaves is zeroed; the count is the bytes consumed from the file.
    [[nodiscard]] std::expected<void, Error> Read(void* buffer, uint32_t count);
    /// Everything from the position to the end (code 3).
    [[nodiscard]] std::expected<std::vector<uint8_t>, Error> ReadAll();
    /// Writes count bytes (code 4); in text mode each LF goes out as CR LF.
    [[nodiscard]] std::expected<void, Error> Write(const void* buffer, uint32_t count);
    /// Moves to an absolute position (code 0).
    [[nodiscard]] std::expected<void, Error> Seek(uint64_t position);

private:
    [[nodiscard]] Error MakeError(int32_t code, const char* format,
                                  std::optional<int32_t> errnoValue = std::nullopt) const;
    [[nodiscard]] std::expected<void, Error> ReadText(uint8_t* buffer, uint32_t count);
    [[nodiscard]] std::expected<void, Error> WriteText(const uint8_t* buffer, uint32_t count);

    FilePath path;
    std::FILE* stream = nullptr;
    OpenMode mode{};
    bool open = false;
};

/// Open with Read, ReadAll, Close; the first error met, else the bytes.
[[nodiscard]] std::expected<std::vector<uint8_t>, File::Error> ReadWholeFile(const FilePath& path);

}  // namespace Util
