/*
 * Builds the path of a hive's database file from environment variables and fixed names, without
 * touching the disk, so a returned path may name a file that does not exist yet. The override
 * folder is tried first; without it, the user's hive goes by the configuration folder, while the
 * machine's hive has a fixed place.
 */
#include "platform/registry/hive_location.h"

#include <cstdlib>

namespace Platform::Registry {
namespace {

constexpr const char* kVendorFolder = "Velnora";
constexpr const char* kDatabaseName = "registry.sqlite3";

// An unset variable and an empty one both give an empty path, so callers need only one test.
std::filesystem::path EnvPath(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::filesystem::path() : std::filesystem::path(value);
}

}  // namespace

Result<std::filesystem::path> HiveDatabasePath(Hive hive) {
    if (const auto dir = EnvPath(kRegistryDirVariable); !dir.empty()) {
        switch (hive) {
            case Hive::CurrentUser:
                return dir / "user.sqlite3";
            case Hive::LocalMachine:
                return dir / "machine.sqlite3";
        }
    }
    switch (hive) {
        case Hive::CurrentUser: {
            // A relative XDG_CONFIG_HOME is invalid and must be ignored, else the settings would follow the
            // host's working folder.
            auto base = EnvPath("XDG_CONFIG_HOME");
            if (base.empty() || base.is_relative()) {
                const auto home = EnvPath("HOME");
                if (home.empty() || home.is_relative()) {
                    return std::unexpected(
                        Error{ErrorCode::StoreFailure, "no home folder for the user settings"});
                }
                base = home / ".config";
            }
            return base / kVendorFolder / kDatabaseName;
        }
        case Hive::LocalMachine:
            return std::filesystem::path("/etc/xdg") / kVendorFolder / kDatabaseName;
    }
    // Reached, with or without the override, only by a hive value that matches no case above.
    return std::unexpected(Error{ErrorCode::InvalidArgument, "unknown hive"});
}

}  // namespace Platform::Registry
