#pragma once
// Where each hive's database lives. Read from the environment on every call, so that tests can move both
// hives to a scratch folder by setting one variable.

#include <filesystem>

#include "platform/registry/registry_types.h"

namespace Platform::Registry {

/// When set and not empty, both hives live in this folder: "user.sqlite3" and "machine.sqlite3".
inline constexpr const char* kRegistryDirVariable = "VN_REGISTRY_DIR";

/// The database file of a hive:
/// - current user: $XDG_CONFIG_HOME/Velnora/registry.sqlite3 ($HOME/.config when XDG_CONFIG_HOME is unset,
///   empty or relative, as the XDG base-directory rules say);
/// - local machine: /etc/xdg/Velnora/registry.sqlite3.
/// StoreFailure when no home folder is known.
[[nodiscard]] Result<std::filesystem::path> HiveDatabasePath(Hive hive);

}  // namespace Platform::Registry
