#pragma once

// A file that appears whole or not at all: written to "<path>.partial", flushed to the disk and renamed over
// <path> only when every write, the flush and the close succeeded. On any failure the temporary is removed
// and an older <path> stays as it was. Failures read "cannot write <path>: <the system's reason>". The audio
// and picture writers reach it through libsndfile's virtual I/O and libpng's write callbacks. One thread.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace StandaloneHost {

/// The system calls through which the output writes; a test puts in ones that fail as a full disk does.
struct FileCalls {
    ssize_t (*write)(int descriptor, const void* bytes, size_t count);
    int (*fsync)(int descriptor);
    int (*close)(int descriptor);
};

/// The process's own calls.
[[nodiscard]] const FileCalls& SystemFileCalls();

class AtomicOutput {
public:
    explicit AtomicOutput(std::string path, const FileCalls& calls = SystemFileCalls());
    /// Removes the temporary unless Commit succeeded.
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    /// Creates (or truncates) the temporary; false with Error() set when it cannot.
    [[nodiscard]] bool Open();
    /// All `count` bytes at the current position, or false; the first failure is kept and every later
    /// write fails too, so a writer that ignores one result still cannot commit.
    bool Write(const void* bytes, std::size_t count);
    /// lseek on the temporary; -1 on failure (kept as the error).
    int64_t Seek(int64_t offset, int whence);
    [[nodiscard]] int64_t Length() const;
    /// Reads back what was written (libsndfile rereads its header); the count read, 0 on failure.
    std::size_t Read(void* bytes, std::size_t count);

    /// Flushes to the disk, closes and renames over the path; false with Error() set when any step, or any
    /// earlier write, failed (the temporary is then gone).
    [[nodiscard]] bool Commit();
    /// Closes and removes the temporary.
    void Abandon();

    /// "cannot write <path>: <reason>" for the first failure; empty while none.
    [[nodiscard]] const std::string& Error() const { return error; }
    [[nodiscard]] const std::string& Path() const { return path; }
    [[nodiscard]] std::string TemporaryPath() const { return path + ".partial"; }

private:
    void Failed(int errnoValue);

    std::string path;
    FileCalls calls;
    int descriptor = -1;
    bool created = false;  // the temporary is this output's
    bool committed = false;
    std::string error;
};

}  // namespace StandaloneHost
