#pragma once
// Test support: moves both hives into a fresh scratch folder for the lifetime of the object and removes it
// afterwards. Tests that use it must not run in parallel threads of one process (it sets an environment
// variable); separate test processes are fine. DamageValueIndex damages a database as a failing disk does.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/hive_location.h"

namespace Platform::Registry {

class ScratchHives {
public:
    ScratchHives() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vn-registry-XXXXXX").string();
        // Without a scratch folder the tests would write the real user's settings: stop instead.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("ScratchHives: mkdtemp");
            std::abort();
        }
        folder = pattern;
        if (const char* old = std::getenv(kRegistryDirVariable)) previous = old;
        setenv(kRegistryDirVariable, folder.c_str(), 1);
    }
    ~ScratchHives() {
        if (previous) {
            setenv(kRegistryDirVariable, previous->c_str(), 1);
        } else {
            unsetenv(kRegistryDirVariable);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ScratchHives(const ScratchHives&) = delete;  // two owners would remove the folder twice
    ScratchHives& operator=(const ScratchHives&) = delete;

    [[nodiscard]] std::filesystem::path UserDatabase() const { return *HiveDatabasePath(Hive::CurrentUser); }
    [[nodiscard]] std::filesystem::path MachineDatabase() const {
        return *HiveDatabasePath(Hive::LocalMachine);
    }

    /// The files of the scratch folder whose names start with prefix.
    [[nodiscard]] std::vector<std::filesystem::path> FilesStartingWith(const std::string& prefix) const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
        return found;
    }

private:
    std::filesystem::path folder;
    std::optional<std::string> previous;
};

/// Zeroes the second half of the root page of the value index of a closed database: the cells of a small
/// index live there, so SQLite's quick check reports the page as malformed while the header and the value
/// table stay intact. False when the database has no such index.
inline bool DamageValueIndex(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    int64_t page = 0;
    int64_t pageSize = 0;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                               "WHERE name = 'sqlite_autoindex_vals_1'",
                               -1, &query, nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW) {
            page = sqlite3_column_int64(query, 0);
            pageSize = sqlite3_column_int64(query, 1);
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    if (page <= 0 || pageSize <= 0) return false;
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp((page - 1) * pageSize + pageSize / 2);
    bytes << std::string(static_cast<size_t>(pageSize / 2), '\0');
    return static_cast<bool>(bytes);
}

}  // namespace Platform::Registry
