/*
 * Works out the data folder from the environment first and the password database last, a candidate
 * counting only when it begins with a slash. An empty string from HomeFolder means no home is
 * known and is passed on to the caller.
 */
#include "platform/shell/xdg_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Platform::Shell {
namespace {

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    if (found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
    return found->pw_dir;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

std::string ApplicationDataFolder() {
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && dataHome[0] == '/') {
        return WithoutTrailingSlashes(dataHome);
    }
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    const std::string base = WithoutTrailingSlashes(home);
    // A home of "/" survives the trimming, so it becomes an empty prefix here; otherwise the
    // result would start with two slashes.
    return (base == "/" ? std::string() : base) + "/.local/share";
}

std::string FontsFolder() {
    return "/usr/share/fonts";
}

}  // namespace Platform::Shell
