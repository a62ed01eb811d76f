#pragma once

// Util::FileChangeWatcher: tells when one of a list of files changes, from the kernel's inotify notices. It
// watches each file's folder and picks the file's name out of the folder's notices, so that a file replaced
// by a rename (how many editors save) counts as changed, as does one written, touched, deleted or made anew.
//
// Nothing here waits or spins. Poll reads what the kernel has queued without blocking and returns; the
// owner calls it from a timer of its own thread (the instance's 100 ms UI timer). A burst of notices for
// one file (a touch is an open, an attribute change and a close) is told once, at the first poll that
// finds the file quiet again. The change signal fires on the polling thread, once per file and burst, in
// list order. One thread only.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vnbase/util/noncopyable.h"
#include "vnbase/util/signal.h"

namespace Util {

class FileChangeWatcher : noncopyable {
public:
    /// Watches every path whose folder exists; a path in a missing folder is kept but never told. When the
    /// system gives no inotify instance, nothing is ever told.
    explicit FileChangeWatcher(std::vector<std::filesystem::path> paths);
    ~FileChangeWatcher();

    /// Reads the queued notices, never waiting; tells the files whose burst has ended.
    void Poll();

    [[nodiscard]] Signal<std::filesystem::path>& GetChangeSignal() noexcept { return changed; }
    [[nodiscard]] const std::vector<std::filesystem::path>& GetPaths() const noexcept { return paths; }
    /// The inotify descriptor (non-blocking, readable while notices wait), or -1.
    [[nodiscard]] int GetDescriptor() const noexcept { return descriptor; }

private:
    /// Marks the paths the notice names as having news in this poll.
    void Note(int watch, const std::string& name, bool all);

    std::vector<std::filesystem::path> paths;
    std::vector<bool> pending;   // changed in an earlier poll, not told yet
    std::vector<bool> fresh;     // a notice in the current poll
    std::map<int, std::filesystem::path> folders;  // watch descriptor → folder
    int descriptor = -1;
    std::shared_ptr<bool> lifeToken = std::make_shared<bool>(true);
    Signal<std::filesystem::path> changed;
};

}  // namespace Util
