#include "vnbase/util/file_change_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace Util {

namespace {

// What changes a file's bytes or its identity under its name. Opens and reads do not count.
constexpr uint32_t kNotices = IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;

}  // namespace

FileChangeWatcher::FileChangeWatcher(std::vector<std::filesystem::path> watched)
    : paths(std::move(watched)), pending(paths.size(), false), fresh(paths.size(), false) {
    descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) return;
    std::set<std::filesystem::path> added;
    for (const std::filesystem::path& path : paths) {
        const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
        if (!added.insert(folder).second) continue;
        const int watch = inotify_add_watch(descriptor, folder.c_str(), kNotices | IN_ONLYDIR);
        if (watch >= 0) folders[watch] = folder;
    }
}

FileChangeWatcher::~FileChangeWatcher() {
    if (descriptor >= 0) ::close(descriptor);
}

void FileChangeWatcher::Note(int watch, const std::string& name, bool all) {
    const auto folder = folders.find(watch);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (all) {
            fresh[i] = true;
            continue;
        }
        if (folder == folders.end()) continue;
        const std::filesystem::path& path = paths[i];
        const std::filesystem::path parent = path.parent_path().empty() ? "." : path.parent_path();
        if (parent == folder->second && path.filename() == name) fresh[i] = true;
    }
}

void FileChangeWatcher::Poll() {
    if (descriptor < 0) return;
    // Aligned for the records the kernel writes; large enough for many at once.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EAGAIN: nothing more queued
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            // A lost queue may have held any file's notice.
            if ((event.mask & IN_Q_OVERFLOW) != 0) Note(-1, std::string(), true);
            else if (event.len > 0) Note(event.wd, std::string(name, ::strnlen(name, event.len)), false);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
    std::vector<std::filesystem::path> quiet;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (fresh[i]) {
            pending[i] = true;
        } else if (pending[i]) {
            pending[i] = false;
            quiet.push_back(paths[i]);
        }
        fresh[i] = false;
    }
    // Emitted last: a receiver may destroy this watcher (a re-armed one replaces it), which ends the rest.
    const std::weak_ptr<bool> alive = lifeToken;
    for (const std::filesystem::path& path : quiet) {
        if (alive.expired()) return;
        changed.Emit(path);
    }
}

}  // namespace Util
