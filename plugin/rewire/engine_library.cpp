/*
 * Keeps one static record for the process, with the folder setting, the library handle, a user
 * count and the resolved entry points, and moves it between closed and open. Opening finds a file
 * in the configured folder, tests owner and mode bits before dlopen and the version after it, then
 * resolves into a local table. That table is published once the engine has accepted the ReWire
 * version; a failure after the library is recorded goes through ReleaseUser, which takes the user
 * back. Engine answers null until then, and CloseEngine withdraws the table when the engine
 * agrees.
 */
#include "plugin/rewire/engine_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ReWire {

namespace {

constexpr std::size_t kMaxPathLength = 259;
constexpr uint32_t kMinMajor = 1, kMinMinor = 8;

struct EngineState {
    std::optional<std::optional<std::filesystem::path>> folderSetting;  // outer: set in the process at all
    void* library = nullptr;
    int users = 0;
    bool resolved = false;
    EntryPoints entry;
};

EngineState& State() {
    static EngineState state;
    return state;
}

/// Owned by us or by root, and writable by nobody else: code from anywhere else could be anyone's.
bool IsTrusted(const struct stat& info) {
    if (info.st_uid != 0 && info.st_uid != geteuid()) return false;
    // Group write counts as well as world write: mode 0755 passes, 0775 does not.
    return (info.st_mode & (S_IWOTH | S_IWGRP)) == 0;
}

bool IsTrustedFolder(const std::filesystem::path& folder) {
    struct stat info {};
    // A relative path would depend on the working directory, so it is refused before stat. stat
    // follows links, so a linked folder is judged by its target.
    if (!folder.is_absolute() || stat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && IsTrusted(info);
}

bool IsTrustedFile(const std::filesystem::path& file) {
    struct stat info {};
    // lstat: a link could lead out of the folder.
    if (lstat(file.c_str(), &info) != 0) return false;
    return S_ISREG(info.st_mode) && IsTrusted(info);
}

std::optional<std::filesystem::path> FindLibrary() {
    const auto folder = ConfiguredEngineFolder();
    if (!folder || !IsTrustedFolder(*folder)) return std::nullopt;
    for (const char* name : kEngineFileNames) {
        const auto file = *folder / name;
        // The limit is on the whole path in bytes. The names get longer down the list, so once one
        // path is over it the rest would be too.
        if (file.native().size() > kMaxPathLength) return std::nullopt;
        if (IsTrustedFile(file)) return file;
    }
    return std::nullopt;
}

bool HasSupportedVersion(void* library) {
    const auto* version = static_cast<const uint32_t*>(dlsym(library, kFileVersionSymbol));
    if (version == nullptr) return false;
    // The minor number is a lower bound within major 1: 1.8 and 1.12 pass, 1.7 and 2.0 do not.
    return version[0] == kMinMajor && version[1] >= kMinMinor;
}

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Stops at the first missing name and leaves the later entries null, so a table is usable only
// when this returns true.
bool ResolveAll(void* library, EntryPoints& e) {
    return Resolve(library, "RWDOpenImp", e.open) && Resolve(library, "RWDIsCloseOKImp", e.isCloseOk) &&
           Resolve(library, "RWDCloseImp", e.close) &&
           Resolve(library, "RWIsReWireMixerAppRunningImp", e.isMixerRunning) &&
           Resolve(library, "RWDComCreateImp", e.create) &&
           Resolve(library, "RWDComCheckConnectionImp", e.checkConnection) &&
           Resolve(library, "RWDComDestroyImp", e.destroy) &&
           Resolve(library, "RWDComDoesMessageFitImp", e.doesMessageFit) &&
           Resolve(library, "RWDComSendImp", e.send) && Resolve(library, "RWDComReadImp", e.read) &&
           Resolve(library, "RWDComBytesAvailableImp", e.bytesAvailable);
}

// Clears the table before the count drops, so Engine answers null by the time dlclose may unmap
// the code its pointers lead to.
void ReleaseUser() {
    EngineState& s = State();
    s.resolved = false;
    s.entry = {};
    if (s.users > 0 && --s.users == 0) {
        dlclose(s.library);
        s.library = nullptr;
    }
}

}  // namespace

void SetEngineFolder(std::optional<std::filesystem::path> folder) {
    // A nullopt argument fills the outer optional with an empty inner one, so the answer is then
    // "no folder" and the environment is not asked.
    State().folderSetting = std::move(folder);
}

std::optional<std::filesystem::path> ConfiguredEngineFolder() {
    const EngineState& s = State();
    if (s.folderSetting) return *s.folderSetting;
    const char* variable = std::getenv(kEngineFolderVariable);
    if (variable == nullptr || *variable == '\0') return std::nullopt;
    return std::filesystem::path(variable);
}

int32_t OpenEngine() {
    EngineState& s = State();
    if (s.resolved) return kEngineAlreadyResolved;
    if (s.users > 0) {
        ++s.users;
    } else {
        const auto file = FindLibrary();
        if (!file) return kEngineNotFound;
        // RTLD_NOW binds all functions at load, so an unresolved one fails here and not at its
        // first call; RTLD_LOCAL keeps the library's symbols out of later lookups.
        void* library = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return kEngineNotFound;
        if (!HasSupportedVersion(library)) {
            dlclose(library);
            return kEngineWrongVersion;
        }
        s.library = library;
        s.users = 1;
    }
    EntryPoints entry;
    if (!ResolveAll(s.library, entry)) {
        ReleaseUser();
        return kEngineWrongVersion;
    }
    const int32_t opened = entry.open(kReWireVersion);
    if (opened != kEngineOk) {
        ReleaseUser();
        return opened;
    }
    s.entry = entry;
    s.resolved = true;
    return kEngineOk;
}

// Points into the static record, whose entries go null in ReleaseUser, so callers fetch it anew
// instead of keeping it across a close.
const EntryPoints* Engine() noexcept {
    const EngineState& s = State();
    return s.resolved ? &s.entry : nullptr;
}

void CloseEngine() {
    const EntryPoints* entry = Engine();
    // An answer other than 1 leaves the library loaded and the table published; the next
    // OpenEngine then returns kEngineAlreadyResolved.
    if (entry != nullptr && entry->close() == kEngineOk) ReleaseUser();
}

}  // namespace ReWire
