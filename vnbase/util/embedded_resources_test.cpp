/*
 * Checks the resource reader end to end: a small packed archive in memory serves as the module's
 * data and a scratch folder on disk as the override folder. The fixture loads the archive before
 * each test body; the tests then write files, switch a folder on and compare what a lookup returns
 * as text. Results of earlier lookups are kept across rewrites and folder changes, because callers
 * may still hold those pointers. Tests of failed loading build a second reader, since the
 * fixture's own is already loaded and ignores further loads.
 */
#include "vnbase/util/embedded_resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "vnbase/util/scratch_folder_test_support.h"

namespace {

using Util::EmbeddedResources;
using Bytes = std::vector<uint8_t>;

// Null data becomes "(null)" while an entry of size zero would give "", so a comparison can tell a
// missing resource from an empty one.
std::string AsText(const EmbeddedResources::Resource& resource) {
    return resource.data == nullptr
               ? std::string("(null)")
               : std::string(reinterpret_cast<const char*>(resource.data), resource.size);
}

// A reader loaded with a small archive registered under a module of its own, and an override folder.
class EmbeddedResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto packed = Util::ResourceArchive::Pack({
            {String("DSP/Tessaly.txt"), {'m', 'a', 'p'}},
            {String("UI/png/knobs/knob.png"), {'k', 'n', 'o', 'b'}},
            {String("UI/Layout/.gitignore"), {}},
        });
        // A fatal failure here leaves SetUp before the dereference below, and gtest then skips the
        // test body.
        ASSERT_TRUE(packed.has_value());
        archive = std::move(*packed);
        // Lookups return pointers into these very bytes, so archive has its final contents before
        // it is registered and must not be resized afterwards.
        Platform::RegisterModuleResource(Module(), EmbeddedResources::kResourceType,
                                         EmbeddedResources::kResourceName, archive);
        ASSERT_TRUE(reader.Load(Module(), String(EmbeddedResources::kResourceName)));

        std::filesystem::create_directories(folder / "UI/png/knobs");
    }
    void TearDown() override {
        // Runs before the members are destroyed, so the name stops referring to archive while its
        // bytes still exist.
        Platform::RegisterModuleResource(Module(), EmbeddedResources::kResourceType,
                                         EmbeddedResources::kResourceName, {});
    }

    // Each test gets a module handle of its own, so registrations never meet.
    [[nodiscard]] Platform::ModuleHandle Module() const { return this; }

    // A negative secondsAhead puts the modification time in the past. The file's change time
    // cannot be set this way and stays at the moment of the call, so a version read at once is not
    // yet settled and the next lookup compares its bytes.
    void Put(const std::string& name, const std::string& bytes, int secondsAhead = 0) const {
        scratch.Put(name, bytes);
        // A time of its own for each rewrite, so that the test does not lean on the file's change time.
        std::filesystem::last_write_time(folder / name, std::filesystem::file_time_type::clock::now() +
                                                            std::chrono::seconds(secondsAhead));
    }
    void UseFolder() { reader.SetOverrideFolder(FilePath(folder.string())); }

    Bytes archive;
    EmbeddedResources reader;
    ScratchFolder scratch;
    // Refers into scratch, which therefore has to be declared first: members are built in
    // declaration order.
    const std::filesystem::path& folder = scratch.Root();
};

TEST_F(EmbeddedResourcesTest, ArchiveLookups) {
    EXPECT_TRUE(reader.IsLoaded());
    EXPECT_EQ(AsText(reader.GetResource(String("DSP/Tessaly.txt"))), "map");
    EXPECT_EQ(AsText(reader.GetResource(String("missing"))), "(null)");
    EXPECT_EQ(AsText(reader.GetResource(String(""))), "(null)");
    EXPECT_EQ(AsText(reader.GetResource(String())), "(null)");
    // Embedded bytes are never copied.
    const auto embedded = reader.GetEmbeddedResource(String("DSP/Tessaly.txt"));
    ASSERT_TRUE(embedded.has_value());
    EXPECT_GE(embedded->data, archive.data());
    EXPECT_LT(embedded->data, archive.data() + archive.size());
    // Byte order puts capitals before small letters: 'L' (0x4C) sorts before 'p' (0x70), so
    // .gitignore comes second although it was packed third. Its empty content does not keep it off
    // the list.
    const std::vector<String> names = reader.GetResourceNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "DSP/Tessaly.txt");
    EXPECT_EQ(names[1], "UI/Layout/.gitignore");
    EXPECT_EQ(names[2], "UI/png/knobs/knob.png");
}

TEST_F(EmbeddedResourcesTest, LoadIsFirstSuccessWins) {
    // Load returns true as soon as it sees the reader is loaded, so neither the null module nor
    // the unknown name is looked at.
    EXPECT_TRUE(reader.Load(nullptr, String("Other")));
    EXPECT_EQ(AsText(reader.GetResource(String("DSP/Tessaly.txt"))), "map");

    EmbeddedResources fresh;
    // A failed load is not final: data stays null, and the later call with a name that exists
    // succeeds and resets the error to null.
    EXPECT_FALSE(fresh.Load(Module(), String("Other")));
    EXPECT_FALSE(fresh.IsLoaded());
    EXPECT_FALSE(fresh.GetLoadError().IsNull());
    EXPECT_TRUE(fresh.GetResourceNames().empty());
    EXPECT_FALSE(fresh.GetEmbeddedResource(String("DSP/Tessaly.txt")).has_value());
    EXPECT_TRUE(fresh.Load(Module(), String("vnresembed")));  // resource names ignore case
    EXPECT_TRUE(fresh.GetLoadError().IsNull());
}

TEST_F(EmbeddedResourcesTest, CorruptArchiveLoadsAsNoArchive) {
    Bytes cut(archive.begin(), archive.begin() + 20);
    Platform::RegisterModuleResource(Module(), EmbeddedResources::kResourceType, "Cut", cut);
    EmbeddedResources fresh;
    // The directory cannot be read from the cut bytes, so Load returns before it stores the
    // directory or publishes data. Lookups then see the null pointer and find nothing.
    EXPECT_FALSE(fresh.Load(Module(), String("Cut")));
    EXPECT_FALSE(fresh.IsLoaded());
    EXPECT_FALSE(fresh.GetLoadError().IsEmpty());
    EXPECT_EQ(AsText(fresh.GetResource(String("DSP/Tessaly.txt"))), "(null)");
}

TEST_F(EmbeddedResourcesTest, OverrideFileReplacesAndIsReadAgainWhenChanged) {
    Put("UI/png/knobs/knob.png", "disk1", -100);
    UseFolder();
    EXPECT_TRUE(reader.IsOverrideEnabled());
    EXPECT_EQ(reader.GetOverrideFolder(), FilePath(folder.string() + "/"));

    const auto first = reader.GetResource(String("UI/png/knobs/knob.png"));
    EXPECT_EQ(AsText(first), "disk1");
    // Although the file's time lies 100 seconds back, its change time is recent, so the file is
    // read again. Equal stamp and equal bytes keep the known version, and with it the same
    // pointer.
    EXPECT_EQ(reader.GetResource(String("UI/png/knobs/knob.png")).data, first.data);  // served from the cache

    // The size alone, 8 bytes after 5, already gives a new stamp. The new version is added behind
    // the old one, whose buffer stays alive for first.
    Put("UI/png/knobs/knob.png", "disk two", -50);
    const auto second = reader.GetResource(String("UI/png/knobs/knob.png"));
    EXPECT_EQ(AsText(second), "disk two");
    EXPECT_EQ(AsText(first), "disk1");  // bytes handed out before stay readable

    // A file only on disk is found too; the archive's own entries still serve where the folder has nothing.
    Put("UI/new.json", "{}");
    EXPECT_EQ(AsText(reader.GetResource(String("UI/new.json"))), "{}");
    EXPECT_EQ(AsText(reader.GetResource(String("DSP/Tessaly.txt"))), "map");
}

// A layout saved and read back within one second, even one whose time is put back afterwards, and a file of
// the same name and time in a new folder, are read from disk again.
TEST_F(EmbeddedResourcesTest, AnyRewriteAndANewFolderAreReadAgain) {
    // One fixed time, an hour back, lets the test give different files the same modification time
    // on purpose.
    const auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    const auto put = [&](const std::filesystem::path& path, const std::string& bytes,
                         std::chrono::nanoseconds after) {
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement. The time is set after that,
        // since a later flush would overwrite it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        std::filesystem::last_write_time(path, stamp + after);
    };
    const String name("UI/Layout/Main.layout");
    put(folder / "a/UI/Layout/Main.layout", "first", {});
    reader.SetOverrideFolder(FilePath((folder / "a").string()));
    const auto first = reader.GetResource(name);
    EXPECT_EQ(AsText(first), "first");

    put(folder / "a/UI/Layout/Main.layout", "second", std::chrono::nanoseconds(300));
    EXPECT_EQ(AsText(reader.GetResource(name)), "second") << "the same second, a new size";
    // Both texts have 6 bytes and the same modification time, so only the change time can alter
    // the stamp. Should that fall into the same clock tick, the version is still younger than two
    // seconds and the byte comparison finds the difference.
    put(folder / "a/UI/Layout/Main.layout", "SECOND", std::chrono::nanoseconds(300));
    EXPECT_EQ(AsText(reader.GetResource(name)), "SECOND") << "the same size and time, rewritten";

    put(folder / "b/UI/Layout/Main.layout", "other", {});
    // The cache is keyed by relative name, and "other" matches "first" in name, length and time.
    // Changing the folder empties the cache, and the old bytes move to the retired list without
    // changing address.
    reader.SetOverrideFolder(FilePath((folder / "b").string()));
    EXPECT_EQ(AsText(reader.GetResource(name)), "other") << "the new folder's file";
    EXPECT_EQ(AsText(first), "first") << "bytes handed out before stay readable";
}

TEST_F(EmbeddedResourcesTest, EmptyOverrideFileDoesNotHideTheEntry) {
    UseFolder();
    std::filesystem::create_directories(folder / "DSP");
    Put("DSP/Tessaly.txt", "");
    // The override step returns nothing for zero bytes, so GetResource goes on to the archive.
    EXPECT_EQ(AsText(reader.GetResource(String("DSP/Tessaly.txt"))), "map");
    EXPECT_FALSE(reader.GetOverrideResource(String("DSP/Tessaly.txt")).has_value());
}

TEST_F(EmbeddedResourcesTest, MissingFolderServesTheArchive) {
    // The path is no directory, so the override step itself answers from the archive, and a name
    // the archive lacks stays missing.
    reader.SetOverrideFolder(FilePath((folder / "nowhere").string()));
    EXPECT_EQ(AsText(reader.GetResource(String("UI/png/knobs/knob.png"))), "knob");
    EXPECT_EQ(AsText(reader.GetResource(String("UI/new.json"))), "(null)");
}

// Names come from layout and stylesheet files: none may read outside the folder.
TEST_F(EmbeddedResourcesTest, OverrideNamesNeverLeaveTheFolder) {
    std::filesystem::create_directories(folder / "inner/DSP");
    std::filesystem::create_directories(folder / "inner/UI");
    std::ofstream(folder / "secret.txt") << "outside";
    std::ofstream(folder / "DSP/Tessaly.txt") << "outside";
    reader.SetOverrideFolder(FilePath((folder / "inner").string()));

    const std::string absolute = (folder / "secret.txt").string();
    // Names are refused by their text, before the disk is touched: one part equal to ".." is
    // enough, and a backslash separates parts just as a slash does. The absolute name fails on its
    // leading slash.
    const std::string escapes[] = {"../secret.txt", "UI/../../secret.txt", "UI\\..\\..\\secret.txt", "..",
                                   absolute};
    for (const std::string& name : escapes) {
        SCOPED_TRACE(name);
        EXPECT_EQ(AsText(reader.GetResource(String(name))), "(null)");
    }
    // The embedded entry still serves a name whose disk lookup is refused.
    EXPECT_EQ(AsText(reader.GetResource(String("../DSP/Tessaly.txt"))), "(null)");
    // The folder inner/DSP exists but holds no such file, so this name passes the check and falls
    // back to the archive.
    EXPECT_EQ(AsText(reader.GetResource(String("DSP/Tessaly.txt"))), "map");
    std::ofstream(folder / "inner/UI/a..b.txt") << "inside";
    EXPECT_EQ(AsText(reader.GetResource(String("UI/a..b.txt"))),
              "inside");  // ".." inside a name is no step up
}

TEST_F(EmbeddedResourcesTest, BlankFolderFindsNothingOnDisk) {
    const auto cwd = std::filesystem::current_path();
    // With an empty folder prefix the relative name would resolve against the working directory,
    // so a file is placed exactly there to expose such a lookup.
    std::filesystem::current_path(folder);
    std::filesystem::create_directories(folder / "DSP");
    std::ofstream(folder / "DSP/Tessaly.txt") << "cwd";
    reader.SetOverrideFolder(FilePath(""));
    const String found = String(AsText(reader.GetResource(String("DSP/Tessaly.txt"))));
    // The working directory belongs to the whole process, so it is put back before the checks and
    // before the scratch folder goes away.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(found, "map");
    // A blank path must stay null; a separator added to it would name the root directory.
    EXPECT_TRUE(reader.GetOverrideFolder().IsNull());
}

}  // namespace
