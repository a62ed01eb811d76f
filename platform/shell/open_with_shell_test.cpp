#include "platform/shell/open_with_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Platform::Shell {
namespace {

// Restores xdg-open after each case so that no later test can launch something else by accident.
class OpenWithShellTest : public ::testing::Test {
protected:
    void TearDown() override { SetOpenerProgram({}); }
};

struct OpenCase {
    const char* name;
    const char* program;
    std::string target;
    bool expected;
};

TEST_F(OpenWithShellTest, ReportsTheOpenersOutcome) {
    const OpenCase cases[] = {
        {"opener succeeds", "true", "https://example.invalid/", true},
        {"opener fails", "false", "https://example.invalid/", false},
        {"opener missing", "vn-no-such-opener-program", "file:///tmp/x", false},
        {"empty target", "true", "", false},
        {"target with NUL", "true", std::string("a\0b", 3), false},  // would be cut short in argv
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetOpenerProgram(c.program);
        EXPECT_EQ(OpenWithShell(c.target), c.expected);
    }
}

TEST_F(OpenWithShellTest, EmptyProgramRestoresXdgOpen) {
    SetOpenerProgram("true");
    SetOpenerProgram("");
    EXPECT_EQ(OpenerProgram(), "xdg-open");
}

// The target must arrive as one argument, untouched: a shell string would split it at blanks and run the
// command substitution.
TEST_F(OpenWithShellTest, PassesTheTargetAsOneVerbatimArgument) {
    char folderTemplate[] = "/tmp/vn_open_with_shell_XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::filesystem::path folder = folderTemplate;
    const std::filesystem::path script = folder / "record";
    const std::filesystem::path record = folder / "record.out";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.out\"\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    SetOpenerProgram(script.string());

    const std::string target = "file:///tmp/My Manual.html#a b; $(touch " + (folder / "pwned").string() + ")";
    EXPECT_TRUE(OpenWithShell(target));

    std::ifstream in(record);
    std::stringstream recorded;
    recorded << in.rdbuf();
    EXPECT_EQ(recorded.str(), "1\n" + target + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace Platform::Shell
