/*
 * Finds the folder this code was loaded from, and passes font folder and opener requests to the
 * platform layer. The module lookup asks the dynamic loader first and the /proc link second.
 */
#include "vnbase/util/platform_folders.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/shell/open_with_shell.h"
#include "platform/shell/xdg_folders.h"

namespace Util {

namespace {

std::string ExecutablePath() {
    std::array<char, 4096> buffer{};
    // readlink adds no terminator and returns -1 on failure, so the string is built from the
    // length and failure gives an empty one.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : std::string();
}

}  // namespace

FilePath GetModuleFilePath() {
    Dl_info info{};
    std::string name;
    // Asking about an address in this very function names the shared object that holds it, even
    // when another program loaded it.
    if (dladdr(reinterpret_cast<const void*>(&GetModuleFilePath), &info) != 0 && info.dli_fname != nullptr)
        name = info.dli_fname;
    // The main program's name comes back as the command line gave it, possibly without a folder.
    if (name.find('/') == std::string::npos) name = ExecutablePath();
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return FilePath("./");
    // The slash is kept: "/opt/app/tool" has its last one at index 8, so nine characters remain,
    // "/opt/app/".
    return FilePath(name.substr(0, slash + 1));
}

std::vector<FilePath> GetSystemFontFolders() {
    return {FilePath::WithTrailingSeparator(FilePath(Platform::Shell::FontsFolder()))};
}

bool OpenWithShell(const String& target) {
    return Platform::Shell::OpenWithShell(target.Utf8());
}

}  // namespace Util
