/*
 * Runs the platform helpers against the real system: the module folder is compared with the
 * running program's, and the font folder with a fixed path. For the opener, a small script written
 * to a scratch folder records what it was given, so the argument can be compared byte for byte.
 */
#include "vnbase/util/platform_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/shell/open_with_shell.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace {

TEST(PlatformFolders, ModuleFolderHoldsThisProgram) {
    const FilePath folder = Util::GetModuleFilePath();
    ASSERT_TRUE(folder.Utf8().ends_with('/'));
    const auto program = std::filesystem::read_symlink("/proc/self/exe");
    // Compares the folders themselves rather than their spelling, so a relative or linked path
    // passes as well.
    EXPECT_TRUE(std::filesystem::equivalent(folder.Utf8(), program.parent_path()));
}

TEST(PlatformFolders, OneFontFolderEndingInSlash) {
    const auto folders = Util::GetSystemFontFolders();
    // Asserted, not expected, because the next line reads the first element.
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0], "/usr/share/fonts/");
}

// The opener gets the target as one argument: a recording script shows what arrived.
TEST(PlatformFolders, OpenWithShellPassesTheTargetWhole) {
    const ScratchFolder scratch;
    const auto script = scratch.Root() / "opener";
    const auto record = scratch.Root() / "arrived";
    {
        // The inner block closes the stream, so the whole script is on disk before it is run.
        std::ofstream out(script);
        // The script writes its argument count, a bar and its first argument.
        out << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record.string() << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    Platform::Shell::SetOpenerProgram(script.string());
    // A shell would split this at the blanks and run what follows the semicolon; arriving whole,
    // it is recorded as "1|" and the full text.
    const String target("file:///tmp/a b.html --new-window; rm -rf x");
    const bool opened = Util::OpenWithShell(target);
    Platform::Shell::SetOpenerProgram("false");
    const bool refused = Util::OpenWithShell(String("https://example.invalid/"));
    // Cleared before the expectations, so their outcome cannot leave the replaced opener set.
    Platform::Shell::SetOpenerProgram("");

    EXPECT_TRUE(opened);
    EXPECT_FALSE(refused);
    std::ifstream in(record);
    const std::string arrived{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(arrived, "1|" + target.Utf8());
}

}  // namespace
