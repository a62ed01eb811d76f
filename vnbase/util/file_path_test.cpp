/*
 * Checks the text rules of FilePath and the few operations that ask the system. Most text rules
 * run from one table that pairs an operation and an argument with the expected result, while cases
 * that depend on HOME, the current directory or real folders have tests of their own. HomeVariable
 * puts the environment back after a test, and TempFolder supplies a scratch folder in which
 * directories can be made. Failed directory creations are checked through the message, code, errno
 * and path of the returned error.
 */
#include "vnbase/util/file_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "vnbase/util/file_error.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace {

// kNull stands for a null path, "" for an empty one.
constexpr const char* kNull = nullptr;

// One row of the table below. The tabled operations share one signature, so a plain function
// pointer can hold each of them; the operation text serves just the failure trace.
struct PathCase {
    const char* operation;
    FilePath (*function)(const FilePath&);
    const char* argument;
    const char* expected;
};

// Several rows give the same input to different operations to pin down where they part. "a/.."
// becomes null in Normalize, "/" in WithTrailingSlash and "." in LexicallyNormal. In "a/b/../../c"
// the first ".." removes "b" and the second removes "a", which leaves "c", while the ".." in
// "../a" has no name before it and stays.
const PathCase kPathCases[] = {
    {"Normalize", FilePath::Normalize, "\\\\?\\C:\\a\\\\b\\", "C:/a/b"},
    {"Normalize", FilePath::Normalize, "//server//share/x/", "//server/share/x"},
    {"Normalize", FilePath::Normalize, "a/b/../c", "a/c"},
    {"Normalize", FilePath::Normalize, "a/b/../../c", "c"},
    {"Normalize", FilePath::Normalize, "../a", "../a"},
    {"Normalize", FilePath::Normalize, "a/./b", "a/./b"},
    {"Normalize", FilePath::Normalize, "a/..", kNull},
    {"Normalize", FilePath::Normalize, "///", "/"},
    {"Normalize", FilePath::Normalize, "/home//u/x/", "/home/u/x"},
    {"Normalize", FilePath::Normalize, "/x/..", kNull},
    {"Normalize", FilePath::Normalize, "", ""},
    {"WithTrailingSlash", FilePath::WithTrailingSlash, "a/..", "/"},
    {"WithTrailingSlash", FilePath::WithTrailingSlash, "/home/u//", "/home/u/"},
    {"LexicallyNormal", FilePath::LexicallyNormal, "a/./b/../c/", "a/c/"},
    {"LexicallyNormal", FilePath::LexicallyNormal, "/../x", "/x"},
    {"LexicallyNormal", FilePath::LexicallyNormal, "", ""},
    {"LexicallyNormal", FilePath::LexicallyNormal, "C:\\a\\..\\b", "C:/b"},
    {"LexicallyNormal", FilePath::LexicallyNormal, "\\\\server\\share\\..\\x", "//server/x"},
    {"LexicallyNormal", FilePath::LexicallyNormal, "a/..", "."},
    {"LexicallyNormal", FilePath::LexicallyNormal, "a/.", "a/"},
    {"LexicallyNormal", FilePath::LexicallyNormal, "../../a/..", "../.."},
    {"LexicallyNormal", FilePath::LexicallyNormal, "/usr//./share/../lib", "/usr/lib"},
    {"LexicallyNormal", FilePath::LexicallyNormal, "~/a/../b/", "~/a/../b"},  // "~" goes the long-name way
    // The native form keeps "/" here; the drive rows still drop their final separator.
    {"ToNative", FilePath::ToNative, "C:/Programs/x/", "C:/Programs/x"},
    {"ToNative", FilePath::ToNative, "C:/", "C:"},
    {"ToNative", FilePath::ToNative, "/usr/share/../lib/", "/usr/lib"},
    {"ToNative", FilePath::ToNative, "/", "/"},  // the root stays the root
    {"ToNative", FilePath::ToNative, "", ""},    // and an empty path never becomes it
    {"ToNativeDirectory", FilePath::ToNativeDirectory, "/usr/share", "/usr/share/"},
    {"ToNativeDirectory", FilePath::ToNativeDirectory, "C:/Programs/x", "C:/Programs/x/"},
    {"ToDirectory", FilePath::ToDirectory, "/usr/share//", "/usr/share"},
    {"GetParent", FilePath::GetParent, "C:/a/b", "C:/a"},
    {"GetParent", FilePath::GetParent, "C:/a", "C:/"},
    {"GetParent", FilePath::GetParent, "C:/a/", "C:/"},
    {"GetParent", FilePath::GetParent, "/a", "/"},
    {"GetParent", FilePath::GetParent, "a", "."},
    {"GetParent", FilePath::GetParent, "C:", "C:/"},
    {"GetParent", FilePath::GetParent, "/usr/share/fonts/", "/usr/share"},
    {"GetParent", FilePath::GetParent, "/", "."},
    {"GetFileName", FilePath::GetFileName, "C:/a/b.txt", "b.txt"},
    {"GetFileName", FilePath::GetFileName, "C:/a/b/", "b"},
    {"GetFileName", FilePath::GetFileName, "C:x", "x"},
    {"GetFileName", FilePath::GetFileName, "C:", kNull},
    {"GetFileName", FilePath::GetFileName, "/usr/lib/x.so", "x.so"},
    {"GetFileName", FilePath::GetFileName, "//", ""},
    {"GetExtension", FilePath::GetExtension, "dir.d/file", "d/file"},
    {"GetExtension", FilePath::GetExtension, "a.", kNull},
    {"GetExtension", FilePath::GetExtension, "a", ""},
    {"GetExtension", FilePath::GetExtension, "/a/b.tar.gz", "gz"},
    {"GetBaseName", FilePath::GetBaseName, "C:/a/b.tar.gz", "b.tar"},
    {"GetBaseName", FilePath::GetBaseName, "C:/a/.profile", ""},
    {"GetBaseName", FilePath::GetBaseName, "/a/b", "b"},
    {"WithTrailingSeparator", FilePath::WithTrailingSeparator, "C:\\Windows\\Fonts", "C:\\Windows\\Fonts/"},
    {"WithTrailingSeparator", FilePath::WithTrailingSeparator, "   ", kNull},
    {"WithTrailingSeparator", FilePath::WithTrailingSeparator, "/usr/share/fonts", "/usr/share/fonts/"},
    {"WithTrailingSeparator", FilePath::WithTrailingSeparator, "/usr/", "/usr/"},
    {"Simplified", FilePath::Simplified, " \t", kNull},
    {"Simplified", FilePath::Simplified, "/a/../b", "/a/../b"},
    {"MakeAbsolute", FilePath::MakeAbsolute, "/etc/x", "/etc/x"},  // a "/" path is absolute here
    {"MakeAbsolute", FilePath::MakeAbsolute, "C:/x", "C:/x"},
};

// Runs each row on its own, and a failed expectation does not stop the rows after it.
TEST(FilePath, TableOfForms) {
    for (const auto& c : kPathCases) {
        // The argument is appended to a std::string, so it must not be a null pointer. Null input
        // therefore has its own test below instead of a row here.
        SCOPED_TRACE(std::string(c.operation) + "(\"" + c.argument + "\")");
        const FilePath result = c.function(FilePath(c.argument));
        // A null pointer is no text to compare with, so rows expecting null are handled here and
        // never reach the comparison.
        if (c.expected == nullptr) {
            EXPECT_TRUE(result.IsNull()) << result;
        } else {
            // Checked apart from the text because null and empty are different results:
            // GetFileName of "//" must give an empty text that is not null.
            EXPECT_FALSE(result.IsNull());
            EXPECT_EQ(result.Utf8(), c.expected);
        }
    }
}

// A default-constructed path is null, and the three operations answer it differently: Normalize
// keeps it null, WithTrailingSlash gives the root and LexicallyNormal gives empty text.
TEST(FilePath, NullStaysNullThroughNormalize) {
    EXPECT_TRUE(FilePath::Normalize(FilePath()).IsNull());
    EXPECT_EQ(FilePath::WithTrailingSlash(FilePath()), "/");
    EXPECT_EQ(FilePath::LexicallyNormal(FilePath()), "");
}

struct RelativeCase {
    const char* path;
    bool relative;
};

// "~/x" counts as relative because its "~" is not expanded here; MakeAbsolute does that. "C:" is
// not relative on account of its second character, even with no separator after it, and the empty
// path is not relative either.
TEST(FilePath, IsRelative) {
    const RelativeCase cases[] = {
        {"", false},   {"/usr", false}, {"\\x", false}, {"C:", false},    {"C:/x", false},
        {"a/b", true}, {".", true},     {"~/x", true},  {"//s/h", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilePath::IsRelative(FilePath(c.path)), c.relative) << c.path;
}

// HOME set or unset for one test; the previous value comes back afterwards.
class HomeVariable : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string at once, since the pointer from getenv may stop being
        // valid when a test calls setenv.
        if (const char* home = std::getenv("HOME")) saved = home;
    }
    void TearDown() override {
        // A variable that was unset must be removed again, as setting it to "" would leave a
        // different environment for later tests.
        if (saved)
            setenv("HOME", saved->c_str(), 1);
        else
            unsetenv("HOME");
    }
    // Empty when HOME was not set, which is distinct from a HOME set to "".
    std::optional<std::string> saved;
};

TEST_F(HomeVariable, TildeExpandsFromHome) {
    // A drive-like HOME shows that its text is taken as it stands: "~" becomes "H:" and the rest
    // follows, giving "H:/x" with no current directory put before it.
    setenv("HOME", "H:", 1);
    EXPECT_EQ(FilePath::MakeAbsolute(FilePath("~/x")), "H:/x");
    setenv("HOME", "/home/u", 1);
    // A bare "~" comes back with a final "/", although neither the argument nor HOME has one.
    EXPECT_EQ(FilePath::MakeAbsolute(FilePath("~")), "/home/u/");
    // A backslash after "~" also ends the home part and comes out as "/".
    EXPECT_EQ(FilePath::MakeAbsolute(FilePath("~\\x")), "/home/u/x");
    EXPECT_EQ(FilePath::WithTrailingSeparator(FilePath("~/cfg")), "/home/u/cfg/");
    // Without HOME the root stands in for it, and the join must give "/x", not "//x".
    unsetenv("HOME");
    EXPECT_EQ(FilePath::MakeAbsolute(FilePath("~/x")), "/x");
}

TEST(FilePath, RelativePathsGetTheCurrentDirectory) {
    const FilePath current = FilePath::GetCurrentDirectory();
    EXPECT_EQ(current.Utf8(), std::filesystem::current_path().string() + "/");
    // The current directory already ends in "/", so the relative text is appended without another
    // separator.
    EXPECT_EQ(FilePath::MakeAbsolute(FilePath("a/b")), current + "a/b");
    EXPECT_EQ(FilePath::Simplified(FilePath(" a")), current + " a");  // trimmed only to test for blank
}

class TempFolder : public ::testing::Test {
protected:
    [[nodiscard]] FilePath Under(const std::string& relative) const { return scratch.PathOf(relative); }

    ScratchFolder scratch;
    // Bound to what scratch returns, so scratch must stay declared before it: members are
    // initialised in declaration order.
    const std::filesystem::path& root = scratch.Root();
};

TEST_F(TempFolder, IsDirectoryOnlyForExistingDirectories) {
    std::filesystem::create_directories(root / "d");
    scratch.Put("f", "");
    EXPECT_TRUE(FilePath::IsDirectory(Under("d")));
    EXPECT_TRUE(FilePath::IsDirectory(Under("d/")));
    // The ".." leads back out of "d" and into it again, so the path still names an existing
    // directory.
    EXPECT_TRUE(FilePath::IsDirectory(Under("d/../d")));
    EXPECT_FALSE(FilePath::IsDirectory(Under("f")));
    EXPECT_FALSE(FilePath::IsDirectory(Under("missing")));
    // An empty path must not be taken for the root, which the next line shows to be a directory.
    EXPECT_FALSE(FilePath::IsDirectory(FilePath("")));
    EXPECT_TRUE(FilePath::IsDirectory(FilePath("/")));
}

TEST_F(TempFolder, CreateDirectoryWithoutParents) {
    const auto created = FilePath::CreateDirectory(Under("new"), false);
    ASSERT_TRUE(created.has_value());
    EXPECT_TRUE(*created);
    EXPECT_TRUE(std::filesystem::is_directory(root / "new"));

    // The folder exists now, so the call succeeds but holds false. Both has_value and the value
    // need checking, because an existing directory is not an error.
    const auto again = FilePath::CreateDirectory(Under("new/"), false);
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(*again);

    // Without parents the absent "missing" folder is not made first, so creating "child" in it
    // fails with ENOENT.
    const auto failed = FilePath::CreateDirectory(Under("missing/child"), false);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().GetCode(), 4);
    EXPECT_EQ(failed.error().GetMessage(), "_wmkdir() failed");
    EXPECT_EQ(failed.error().GetErrno(), ENOENT);
    // The error names the directory form of the path, with a final "/" that the argument did not
    // have.
    EXPECT_EQ(failed.error().GetPath(), Under("missing/child/"));
}

TEST_F(TempFolder, CreateDirectoryWithParentsCreatesWhatASeparatorFollows) {
    // A separator follows both "a" and "b", so both folders are made.
    const auto withSlash = FilePath::CreateDirectory(Under("a/b/"), true);
    ASSERT_TRUE(withSlash.has_value());
    EXPECT_TRUE(*withSlash);
    EXPECT_TRUE(std::filesystem::is_directory(root / "a/b"));

    // Here just "c" is followed by a separator. It is created and the result is true, yet "d" does
    // not exist afterwards; a caller who wants the last folder must end the path with a separator.
    const auto withoutSlash = FilePath::CreateDirectory(Under("c/d"), true);
    ASSERT_TRUE(withoutSlash.has_value());
    EXPECT_TRUE(*withoutSlash);
    EXPECT_TRUE(std::filesystem::is_directory(root / "c"));
    EXPECT_FALSE(std::filesystem::exists(root / "c/d"));

    // Each folder on the path is already there, so nothing is created and the result is false.
    const auto existing = FilePath::CreateDirectory(Under("a/b/"), true);
    ASSERT_TRUE(existing.has_value());
    EXPECT_FALSE(*existing);

    // Backslashes count as separators too, and the final one is what gets "f" created.
    const auto backslashes = FilePath::CreateDirectory(FilePath(root.string() + "\\e\\f\\"), true);
    ASSERT_TRUE(backslashes.has_value());
    EXPECT_TRUE(std::filesystem::is_directory(root / "e/f"));
}

TEST_F(TempFolder, CreateDirectoryWithParentsFailsOnAFileInTheWay) {
    scratch.Put("file", "");
    // "file" is a regular file, so it cannot serve as the folder that holds "sub"; the system
    // reports that as ENOTDIR.
    const auto failed = FilePath::CreateDirectory(Under("file/sub/"), true);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().GetMessage(), "_wmkdir() failed");
    EXPECT_EQ(failed.error().GetErrno(), ENOTDIR);
}

struct CreateFailureCase {
    const char* path;
    const char* message;
};

// With parents, these paths are rejected for their form. The first three start like a network path
// but have nothing after the share name, and "folder" has no separator that could end a prefix to
// create.
TEST(FilePath, CreateDirectoryWithParentsRejectsUnparseablePaths) {
    const CreateFailureCase cases[] = {
        {"\\\\server\\share", "Create(true) failed.  Input looks like a malformed UNC path"},
        {"\\\\server", "Create(true) failed.  Input looks like a malformed UNC path"},
        {"\\\\", "Create(true) failed.  Input looks like a malformed UNC path"},
        {"folder", "path parsing failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = FilePath::CreateDirectory(FilePath(c.path), true);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().GetMessage(), c.message);
        EXPECT_EQ(result.error().GetCode(), 4);
        // The code is the same 4 as for a failed system call, so the absent errno is what marks a
        // failure in parsing the path.
        EXPECT_FALSE(result.error().GetErrno().has_value());
    }
}

}  // namespace
