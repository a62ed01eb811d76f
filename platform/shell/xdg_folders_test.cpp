/*
 * Checks ApplicationDataFolder by rewriting HOME and XDG_DATA_HOME in the test process itself.
 * Read and Write carry the difference between an unset variable and an empty one through
 * optionals, both when saving and when restoring. Each case writes both variables, so no row
 * depends on the one before it.
 */
#include "platform/shell/xdg_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace Platform::Shell {
namespace {

// Sets HOME and XDG_DATA_HOME for one case and puts the test process's own values back afterwards.
class XdgFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedHome = Read("HOME");
        savedDataHome = Read("XDG_DATA_HOME");
    }
    void TearDown() override {
        Write("HOME", savedHome);
        Write("XDG_DATA_HOME", savedDataHome);
    }

    static std::optional<std::string> Read(const char* name) {
        const char* value = std::getenv(name);
        // Copied at once, because a later setenv or unsetenv may invalidate the pointer getenv
        // returned.
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Write(const char* name, const std::optional<std::string>& value) {
        if (value) {
            // The 1 asks setenv to overwrite; without it a row would keep the previous row's
            // value.
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    std::optional<std::string> savedHome;
    std::optional<std::string> savedDataHome;
};

struct DataFolderCase {
    const char* name;
    std::optional<std::string> home;
    std::optional<std::string> dataHome;
    std::string expected;
};

TEST_F(XdgFoldersTest, ApplicationDataFollowsTheXdgRules) {
    const DataFolderCase cases[] = {
        {"XDG_DATA_HOME set", "/home/ann", "/data/ann", "/data/ann"},
        {"trailing slash dropped", "/home/ann", "/data/ann/", "/data/ann"},
        {"unset falls back to HOME", "/home/ann", std::nullopt, "/home/ann/.local/share"},
        {"empty falls back", "/home/ann", "", "/home/ann/.local/share"},
        {"relative is ignored", "/home/ann", "data", "/home/ann/.local/share"},
        {"root home", "/", std::nullopt, "/.local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("HOME", c.home);
        Write("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(ApplicationDataFolder(), c.expected);
    }
}

TEST_F(XdgFoldersTest, WithoutHomeUsesThePasswordDatabase) {
    Write("HOME", std::nullopt);
    Write("XDG_DATA_HOME", std::nullopt);
    const std::string folder = ApplicationDataFolder();
    // An empty result is legitimate for an account without a home folder, and front() below must
    // not be called on an empty string.
    if (folder.empty()) GTEST_SKIP() << "this user has no home folder in the password database";
    // The folder depends on the account running the test, so only its shape is checked.
    EXPECT_EQ(folder.front(), '/');
    EXPECT_TRUE(folder.ends_with("/.local/share"));
}

}  // namespace
}  // namespace Platform::Shell
