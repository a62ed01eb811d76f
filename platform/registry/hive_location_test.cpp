/*
 * Checks the hive path lookup against a table of environments. For each row the variables are set,
 * both hives are looked up and the results compared, and the variables return to their former
 * state before the next row starts. The process environment is shared state, so no other thread
 * may read or change it while a row runs.
 */
#include "platform/registry/hive_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace Platform::Registry {
namespace {

// Sets or clears the three variables for one row and puts them back afterwards.
class Environment {
public:
    // A null argument clears the variable and "" sets it to an empty string; the table has rows
    // for both, since the lookup must treat them alike.
    Environment(const char* registryDir, const char* xdgConfigHome, const char* home) {
        Set(kRegistryDirVariable, registryDir);
        Set("XDG_CONFIG_HOME", xdgConfigHome);
        Set("HOME", home);
    }
    ~Environment() {
        for (auto& [name, value] : saved) {
            // No saved value means the variable was unset before, which must not come back as an
            // empty string.
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied before the change, because setenv and unsetenv may invalidate
        // the pointer getenv returned.
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

struct LocationCase {
    const char* name;
    const char* registryDir;
    const char* xdgConfigHome;
    const char* home;
    const char* user;  // nullptr: no path
    const char* machine;
};

constexpr LocationCase kLocationCases[] = {
    {"xdg config home", nullptr, "/cfg", "/home/u", "/cfg/Velnora/registry.sqlite3",
     "/etc/xdg/Velnora/registry.sqlite3"},
    {"home default", nullptr, nullptr, "/home/u", "/home/u/.config/Velnora/registry.sqlite3",
     "/etc/xdg/Velnora/registry.sqlite3"},
    {"empty xdg means unset", nullptr, "", "/home/u", "/home/u/.config/Velnora/registry.sqlite3",
     "/etc/xdg/Velnora/registry.sqlite3"},
    // A relative value would make the settings follow the working folder.
    {"relative xdg ignored", nullptr, "cfg", "/home/u", "/home/u/.config/Velnora/registry.sqlite3",
     "/etc/xdg/Velnora/registry.sqlite3"},
    {"override moves both", "/tmp/r", "/cfg", "/home/u", "/tmp/r/user.sqlite3", "/tmp/r/machine.sqlite3"},
    {"empty override ignored", "", "/cfg", "/home/u", "/cfg/Velnora/registry.sqlite3",
     "/etc/xdg/Velnora/registry.sqlite3"},
    {"no home", nullptr, nullptr, nullptr, nullptr, "/etc/xdg/Velnora/registry.sqlite3"},
};

TEST(HiveDatabasePath, FollowsEnvironment) {
    for (const auto& c : kLocationCases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop; its destructor also runs when an ASSERT leaves the test
        // early.
        const Environment environment(c.registryDir, c.xdgConfigHome, c.home);
        const auto user = HiveDatabasePath(Hive::CurrentUser);
        if (c.user) {
            // ASSERT rather than EXPECT, since the next line reads a path that a failed result
            // does not hold.
            ASSERT_TRUE(user.has_value());
            EXPECT_EQ(user->string(), c.user);
        } else {
            ASSERT_FALSE(user.has_value());
            EXPECT_EQ(user.error().code, ErrorCode::StoreFailure);
        }
        const auto machine = HiveDatabasePath(Hive::LocalMachine);
        ASSERT_TRUE(machine.has_value());
        EXPECT_EQ(machine->string(), c.machine);
    }
}

}  // namespace
}  // namespace Platform::Registry
