/*
 * Reads and writes files through a C stdio stream laid over a POSIX descriptor, and returns
 * failures as values that carry the path and often errno. Open turns the mode bits into open flags
 * and a matching stream mode; the bits are kept, and Read and Write consult them to choose between
 * raw bytes and text. Text has "\r\n" in the file and "\n" in memory. ReadAll sizes its buffer
 * from GetRemaining, and ReadWholeFile runs the whole sequence of open, read and close.
 */
#include "vnbase/util/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace Util {

namespace {

// The two fields have to agree. Creating and truncating are done by the flags given to open, since
// fdopen with "w" does not truncate.
struct OpenChoice {
    const char* fopenMode;
    int flags;
};

OpenChoice ChooseOpen(File::OpenMode bits) {
    using Mode = File::OpenMode;
    const bool read = File::Has(bits, Mode::Read | Mode::ReadWrite);
    const bool write = File::Has(bits, Mode::Write | Mode::ReadWrite | Mode::Append);
    OpenChoice choice{};
    if (!read && write) {
        // Writing without reading empties an existing file unless Append is set.
        choice = File::Has(bits, Mode::Append) ? OpenChoice{"a", O_WRONLY | O_APPEND | O_CREAT}
                                               : OpenChoice{"w", O_WRONLY | O_CREAT | O_TRUNC};
    } else if (!write) {
        // Bits that ask for neither reading nor writing also end here, as read-only.
        choice = {"r", O_RDONLY};
    } else if (File::Has(bits, Mode::Truncate)) {
        // Tested before Append, so Truncate wins when both are set.
        choice = {"w+", O_RDWR | O_CREAT | O_TRUNC};
    } else if (File::Has(bits, Mode::Append)) {
        choice = {"a+", O_RDWR | O_APPEND | O_CREAT};
    } else {
        choice = {"r+", O_RDWR | O_CREAT};  // a missing file is created
    }
    // O_EXCL has a defined meaning only together with O_CREAT. With both, opening fails if the
    // file already exists, whatever the access.
    if (File::Has(bits, Mode::Exclusive)) choice.flags |= O_CREAT | O_EXCL;
    // Keeps the descriptor from being inherited by a program started with exec.
    choice.flags |= O_CLOEXEC;
    return choice;
}

}  // namespace

// A close error is lost here. Call Close first where a failed final flush matters.
File::~File() {
    (void)Close();
}

File::Error File::MakeError(int32_t code, const char* format, std::optional<int32_t> errnoValue) const {
    return Error(code, format, FilePath::ToNative(path), errnoValue);
}

bool File::Exists() const {
    if (path.IsEmpty()) return false;
    return access(FilePath::ToNative(path).CStr(), F_OK) == 0;
}

std::expected<void, File::Error> File::Open(OpenMode modeBits) {
    if (open) (void)Close();
    const OpenChoice choice = ChooseOpen(modeBits);
    // The permissions apply only when the file is created, and the process umask narrows them.
    const int descriptor = ::open(FilePath::ToNative(path).CStr(), choice.flags, 0666);
    std::FILE* opened = descriptor >= 0 ? fdopen(descriptor, choice.fopenMode) : nullptr;
    if (opened == nullptr) {
        // Saved first, because close may overwrite errno. If fdopen failed, the descriptor still
        // belongs to this function.
        const int error = errno;
        if (descriptor >= 0) ::close(descriptor);
        return std::unexpected(MakeError(Error::kOpen, "Error opening file", error));
    }
    stream = opened;
    mode = modeBits;
    open = true;
    return {};
}

std::expected<void, File::Error> File::Close() {
    if (!open) return {};
    // fclose writes out buffered data, so an earlier Write can turn out to have failed only here.
    const int result = std::fclose(stream);
    const int error = errno;
    // The stream is gone even when fclose fails, so the object becomes closed either way and a
    // second Close does nothing.
    stream = nullptr;
    mode = OpenMode{};
    open = false;
    if (result != 0) return std::unexpected(MakeError(Error::kClose, "Close failed", error));
    return {};
}

std::expected<int32_t, File::Error> File::GetModificationTime() const {
    struct stat status {};
    if (path.IsEmpty() || stat(FilePath::ToNative(path).CStr(), &status) != 0)
        return std::unexpected(MakeError(Error::kSeekOrTime, "Error getting file time"));
    // Keeps the low 32 bits: 2147483647 is the last positive time, and one second later reads as
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(status.st_mtime)));
}

std::optional<uint64_t> File::GetSize() const {
    if (path.IsEmpty()) return std::nullopt;
    struct stat status {};
    // An open file is asked through its descriptor, so the answer holds even if the path now names
    // another file. Bytes still in the stream's buffer are not counted.
    const int result = open ? fstat(fileno(stream), &status) : stat(FilePath::ToNative(path).CStr(), &status);
    if (result != 0) return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
}

std::optional<uint64_t> File::GetPosition() const {
    if (!open) return std::nullopt;
    const off_t position = ftello(stream);
    if (position < 0) return std::nullopt;
    return static_cast<uint64_t>(position);
}

std::optional<uint64_t> File::GetRemaining() const {
    if (path.IsEmpty() || !open) return std::nullopt;
    const auto size = GetSize();
    const auto position = GetPosition();
    if (!size || !position) return std::nullopt;
    // A position beyond the end is possible after Seek. Size 10 at position 4 gives 6; at position
    // 12 it gives 0 instead of wrapping around.
    return *position < *size ? *size - *position : 0;
}

bool File::IsAtEnd() const {
    // The mark is set only once a read has tried to go past the end; after reading exactly the
    // last byte this is still false.
    return open && std::feof(stream) != 0;
}

std::expected<void, File::Error> File::Read(void* buffer, uint32_t count) {
    // Tested before the open check, so an empty request succeeds even on a closed file. ReadAll
    // relies on the zero count when nothing remains.
    if (count == 0 || buffer == nullptr) return {};
    if (!open)
        return std::unexpected(
            MakeError(Error::kRead, "Attempt to read %1 bytes when not open").AddArg(count));
    if (Has(mode, OpenMode::Text)) return ReadText(static_cast<uint8_t*>(buffer), count);
    const size_t read = std::fread(buffer, 1, count, stream);
    // A short read is an error, yet the bytes that arrived are in the buffer and the position has
    // moved.
    if (read < count) {
        return std::unexpected(MakeError(Error::kRead, "Attempt to read %1 bytes, only read %2 bytes", errno)
                                   .AddArg(count)
                                   .AddArg(static_cast<uint32_t>(read)));
    }
    return {};
}

// count is in file bytes, before translation. Reading the 4 bytes "a\r\nb" delivers the 3 bytes
// "a\nb" and one zero.
std::expected<void, File::Error> File::ReadText(uint8_t* buffer, uint32_t count) {
    const uint32_t consumed = static_cast<uint32_t>(std::fread(buffer, 1, count, stream));
    const int error = errno;
    uint32_t delivered = 0;
    for (uint32_t i = 0; i < consumed; ++i) {
        // Drops a '\r' only when its '\n' came in the same read; a lone one, or one that is the
        // last byte read, is kept.
        if (buffer[i] == '\r' && i + 1 < consumed && buffer[i + 1] == '\n') continue;
        buffer[delivered++] = buffer[i];
    }
    if (consumed != count) {
        return std::unexpected(MakeError(Error::kRead, "Attempt to read %1 bytes, only read %2 bytes", error)
                                   .AddArg(count)
                                   .AddArg(consumed));
    }
    // The translated length is not returned, so the tail is zeroed to leave no stale bytes in the
    // caller's buffer.
    std::memset(buffer + delivered, 0, count - delivered);
    return {};
}

std::expected<std::vector<uint8_t>, File::Error> File::ReadAll() {
    const auto remaining = GetRemaining();
    if (!remaining)
        return std::unexpected(MakeError(Error::kRead, "Could not get the number of bytes remaining"));
    // Read takes a 32-bit count; nothing this system reads whole comes near that.
    if (*remaining > std::numeric_limits<uint32_t>::max())
        return std::unexpected(
            MakeError(Error::kRead, "File of %1 bytes is too large to read whole").AddArg(*remaining));
    // Sized in file bytes. In text mode each dropped '\r' leaves one zero at the end, and the
    // vector keeps its length.
    std::vector<uint8_t> bytes(static_cast<size_t>(*remaining));
    if (auto read = Read(bytes.data(), static_cast<uint32_t>(bytes.size())); !read)
        return std::unexpected(std::move(read.error()));
    return bytes;
}

std::expected<void, File::Error> File::Write(const void* buffer, uint32_t count) {
    if (count == 0 || buffer == nullptr) return {};
    if (!open)
        return std::unexpected(
            MakeError(Error::kWrite, "Attempt to write %1 bytes when not open").AddArg(count));
    if (Has(mode, OpenMode::Text)) return WriteText(static_cast<const uint8_t*>(buffer), count);
    const size_t written = std::fwrite(buffer, 1, count, stream);
    if (written < count) {
        return std::unexpected(
            MakeError(Error::kWrite, "Attempt to write %1 bytes, only wrote %2 bytes", errno)
                .AddArg(count)
                .AddArg(static_cast<uint32_t>(written)));
    }
    return {};
}

std::expected<void, File::Error> File::WriteText(const uint8_t* buffer, uint32_t count) {
    std::vector<uint8_t> translated;
    // A lower bound: each '\n' adds one byte, so "a\nb" grows from 3 to 4.
    translated.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (buffer[i] == '\n') translated.push_back('\r');
        translated.push_back(buffer[i]);
    }
    const size_t written = std::fwrite(translated.data(), 1, translated.size(), stream);
    if (written == translated.size()) return {};
    const int error = errno;
    // Report the caller's bytes that went out whole.
    uint32_t sourceWritten = 0;
    // Suppose "a\nb" became 4 bytes and 2 were written: 'a' brings out to 1, '\n' to 3, which is
    // past 2, so 1 byte is reported.
    for (size_t out = 0; sourceWritten < count; ++sourceWritten) {
        out += buffer[sourceWritten] == '\n' ? 2 : 1;
        if (out > written) break;
    }
    return std::unexpected(MakeError(Error::kWrite, "Attempt to write %1 bytes, only wrote %2 bytes", error)
                               .AddArg(count)
                               .AddArg(sourceWritten));
}

std::expected<void, File::Error> File::Seek(uint64_t position) {
    if (!open)
        return std::unexpected(
            MakeError(Error::kSeekOrTime, "Attempt to seek to %1 when not open").AddArg(position));
    // Positions past off_t's range are refused before they turn negative.
    const bool representable = position <= static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    // For an unrepresentable position fseeko is not called and errno says nothing about it, hence
    // EINVAL. A successful seek also clears the mark IsAtEnd reads.
    if (!representable || fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0)
        return std::unexpected(
            MakeError(Error::kSeekOrTime, "Seek to %1 failed", representable ? errno : EINVAL)
                .AddArg(position));
    return {};
}

std::expected<std::vector<uint8_t>, File::Error> ReadWholeFile(const FilePath& path) {
    File file(path);
    // Opened without Text, so the bytes come back untranslated.
    if (auto opened = file.Open(File::OpenMode::Read); !opened)
        return std::unexpected(std::move(opened.error()));
    auto bytes = file.ReadAll();
    // Closed before either result is examined, and a read error takes precedence over a close
    // error.
    auto closed = file.Close();
    if (!bytes) return bytes;
    if (!closed) return std::unexpected(std::move(closed.error()));
    return bytes;
}

}  // namespace Util
