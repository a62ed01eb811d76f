#pragma once
// Test support: moves both hives into a fresh scratch folder for the lifetime of the object and removes it
// afterwards. Tests that use it must not run in parallel threads of one process (it sets an environment
// variable); separate test processes are fine.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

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

private:
    std::filesystem::path folder;
    std::optional<std::string> previous;
};

}  // namespace Platform::Registry
