/*
 * Collects a new version of a file in a temporary beside it and swaps it in by rename at the very
 * end. Open creates the descriptor that Write, Seek, Read and Length work on, sharing one file
 * position; Commit or Abandon closes it and sets it back to -1. The error text doubles as the
 * failure flag: Failed keeps the first reason, after which Write refuses and Commit abandons
 * instead of renaming. The destructor abandons whatever was not committed.
 */
#include "tools/host/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace StandaloneHost {

const FileCalls& SystemFileCalls() {
    static const FileCalls calls{&::write, &::fsync, &::close};
    return calls;
}

AtomicOutput::AtomicOutput(std::string path, const FileCalls& calls) : path(std::move(path)), calls(calls) {}

AtomicOutput::~AtomicOutput() {
    if (!committed) Abandon();
}

void AtomicOutput::Failed(int errnoValue) {
    if (error.empty()) error = "cannot write " + path + ": " + std::strerror(errnoValue);
}

bool AtomicOutput::Open() {
    descriptor = ::open(TemporaryPath().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) Failed(errno);
    created = descriptor >= 0;
    return created;
}

bool AtomicOutput::Write(const void* bytes, std::size_t count) {
    if (descriptor < 0 || !error.empty()) return false;
    const auto* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = calls.write(descriptor, at, count);
        // Interrupted before a byte was taken, so the same bytes are offered again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that takes nothing without an error leaves no reason of its own: the disk is full.
            Failed(written < 0 ? errno : ENOSPC);
            return false;
        }
        // A short write is no failure: if 10 of 100 bytes went in, the next turn offers the other
        // 90.
        at += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

int64_t AtomicOutput::Seek(int64_t offset, int whence) {
    if (descriptor < 0) return -1;
    const off_t position = ::lseek(descriptor, static_cast<off_t>(offset), whence);
    if (position < 0) Failed(errno);
    return position;
}

int64_t AtomicOutput::Length() const {
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0) return -1;
    return status.st_size;
}

std::size_t AtomicOutput::Read(void* bytes, std::size_t count) {
    if (descriptor < 0) return 0;
    ssize_t read = 0;
    do {
        read = ::read(descriptor, bytes, count);
    } while (read < 0 && errno == EINTR);
    // An error and the end of the file both give 0, and neither is kept in the error.
    return read > 0 ? static_cast<std::size_t>(read) : 0;
}

bool AtomicOutput::Commit() {
    if (descriptor < 0) {
        if (error.empty()) error = "cannot write " + path + ": it was never opened";
        return false;
    }
    // Flushed before the rename: otherwise a crash could leave the new name on data never written.
    if (error.empty() && calls.fsync(descriptor) != 0) Failed(errno);
    const int closed = calls.close(descriptor);
    // Cleared whatever close answered, so that Abandon below cannot close the same number twice.
    descriptor = -1;
    if (closed != 0) Failed(errno);
    if (error.empty() && std::rename(TemporaryPath().c_str(), path.c_str()) != 0) Failed(errno);
    if (!error.empty()) {
        Abandon();
        return false;
    }
    committed = true;
    return true;
}

void AtomicOutput::Abandon() {
    if (descriptor >= 0) {
        (void)calls.close(descriptor);
        descriptor = -1;
    }
    // Only what this output made: a temporary it could not open may be someone else's.
    if (created && !committed) (void)::unlink(TemporaryPath().c_str());
    created = false;
}

}  // namespace StandaloneHost
