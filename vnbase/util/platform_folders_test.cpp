#include "vnbase/util/platform_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(PlatformFolders, ModuleFolderHoldsThisProgram) {
    const FilePath folder = Util::GetModuleFilePath();
    ASSERT_TRUE(folder.Utf8().ends_with('/'));
    const auto program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_TRUE(std::filesystem::equivalent(folder.Utf8(), program.parent_path()));
}

TEST(PlatformFolders, OneFontFolderEndingInSlash) {
    const auto folders = Util::GetSystemFontFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0], "/usr/share/fonts/");
}

}  // namespace
