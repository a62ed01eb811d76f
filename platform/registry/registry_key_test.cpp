/*
 * Tests the registry key store through its public calls, from opening paths and storing values up
 * to damaged files and competing processes. The fixture points both hives at a scratch folder
 * before a test body runs, so what one test stores is gone before the next. Most tests write
 * through one handle and check through a second one or a fresh lookup by path, which shows what
 * the store holds and not what a handle remembers. Later tests go around the store and alter the
 * database file itself, so there the handles have to be closed before the file is touched.
 */
#include "platform/registry/registry_key.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>

#include "platform/registry/scratch_hives.h"

namespace Platform::Registry {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

// GoogleTest builds a new fixture for each test, so a test starts with an empty scratch folder and
// no database file in it.
class RegistryKey : public ::testing::Test {
protected:
    // Opens the key and makes missing ones on the way, so it also serves to get another handle to
    // an existing key. The error text is only evaluated when the check fails.
    Key Create(std::string_view path) {
        auto key = Key::Open(Hive::CurrentUser, path, Key::Mode::Create);
        EXPECT_TRUE(key.has_value()) << key.error().message;
        return std::move(*key);
    }
    // Returns void because ASSERT_TRUE returns from the enclosing function; a failed write
    // therefore ends Put, while the calling test carries on.
    static void Put(Key& key, std::string_view name, ValueType type, const Bytes& data) {
        const auto written = key.Write(name, type, data);
        ASSERT_TRUE(written.has_value()) << written.error().message;
    }

    // Built before the test body and destroyed after it, so keys that are locals of a test are
    // closed before the folder is removed.
    ScratchHives hives;
};

TEST_F(RegistryKey, KeepsTypeAndBytes) {
    struct Case {
        const char* name;
        ValueType type;
        Bytes data;
    };
    // The data need not fit the type: a Dword of two bytes and a code outside the enumeration must
    // both come back unchanged. The cast is valid because ValueType has a fixed 32-bit underlying
    // type.
    const Case cases[] = {
        {"dword", ValueType::Dword, {7, 0, 0, 0}},
        {"qword", ValueType::Qword, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"float as binary", ValueType::Binary, {0x00, 0x00, 0xAA, 0x42}},
        {"empty binary", ValueType::Binary, {}},  // must stay an empty block, not turn into a missing value
        {"text", ValueType::Sz, {'h', 0, 'i', 0, 0, 0}},
        {"short dword kept short", ValueType::Dword, {1, 2}},
        {"unlisted type code", static_cast<ValueType>(0x4242), {9}},
        {"", ValueType::Sz, {0, 0}},  // the key's unnamed default value
    };
    auto key = Create("SOFTWARE\\Velnora");
    // All values go into one key before the first is read, so a write that disturbed an earlier
    // value would show up below.
    for (const auto& c : cases)
        Put(key, c.name, c.type, c.data);

    const auto reader = Key::Open(Hive::CurrentUser, "SOFTWARE\\Velnora");
    ASSERT_TRUE(reader.has_value());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto value = reader->Read(c.name);
        ASSERT_TRUE(value.has_value()) << value.error().message;
        // Value's defaulted comparison covers both type and bytes. The extra parentheses keep the
        // comma inside the braces from splitting the macro's arguments.
        EXPECT_EQ(*value, (Value{c.type, c.data}));
    }
    // A missing value is an error, which keeps it distinct from the stored empty block above.
    EXPECT_EQ(reader->Read("absent").error().code, ErrorCode::NotFound);
}

TEST_F(RegistryKey, RewriteReplacesTypeAndKeepsPlaceAndSpelling) {
    auto key = Create("k");
    Put(key, "First", ValueType::Dword, {1, 0, 0, 0});
    Put(key, "second", ValueType::Dword, {2, 0, 0, 0});
    // Differs from "First" only in case, so it addresses that value: three writes leave two
    // values, with the first spelling and position kept.
    Put(key, "FIRST", ValueType::Binary, {5});

    EXPECT_EQ(*key.Read("first"), (Value{ValueType::Binary, {5}}));
    EXPECT_THAT(*key.ValueNames(), ElementsAre("First", "second"));
}

TEST_F(RegistryKey, CreateAndWriteIsOneTransaction) {
    ASSERT_TRUE(Key::CreateAndWrite(Hive::CurrentUser, "a\\b", "v", ValueType::Dword, Bytes{4, 0, 0, 0}));
    // Both the path and the value name are looked up in another case than they were written in.
    EXPECT_EQ(Key::Open(Hive::CurrentUser, "A\\B")->Read("V")->data, (Bytes{4, 0, 0, 0}));
    EXPECT_EQ(Key::CreateAndWrite(Hive::LocalMachine, "a", "v", ValueType::Dword, Bytes{}).error().code,
              ErrorCode::AccessDenied);

    // A value too large for the store fails after the keys were made: they must go again. The block is
    // reserved address space, never touched.
    const size_t tooLarge = size_t{INT_MAX} + 1;
    // The size is 2147483648, one more than an int holds, while Statement::BindBlob hands sizes to
    // SQLite as int. Reserving address space gives a valid span of that length without using the
    // memory.
    void* block = mmap(nullptr, tooLarge, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    const auto failed = Key::CreateAndWrite(Hive::CurrentUser, "a\\new\\deep", "v", ValueType::Binary,
                                            std::span(static_cast<const uint8_t*>(block), tooLarge));
    // Unmapped before the assertions, since a failing ASSERT would return and leave the mapping
    // behind.
    munmap(block, tooLarge);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().code, ErrorCode::InvalidArgument);
    // The upper of the two new keys is looked up: if "new" is gone, "deep" below it is gone too.
    // "a" existed before the call.
    EXPECT_EQ(Key::Open(Hive::CurrentUser, "a\\new").error().code, ErrorCode::NotFound);
}

TEST_F(RegistryKey, PathsIgnoreCaseAndOnlyBackslashSeparates) {
    auto created = Create("Software\\Velnora\\a/b");
    Put(created, "v", ValueType::Dword, {1, 0, 0, 0});

    EXPECT_TRUE(Key::Open(Hive::CurrentUser, "SOFTWARE\\velnora\\A/B").has_value());
    // Sub-key names come back as first spelled, even when the parent is reached in another case.
    // The slash is part of the one name "a/b".
    EXPECT_EQ(*Key::Open(Hive::CurrentUser, "software\\VELNORA")->SubKeyNames(),
              std::vector<std::string>{"a/b"});
    // Had the slash separated names, a key "a" would exist here.
    EXPECT_EQ(Key::Open(Hive::CurrentUser, "Software\\Velnora\\a").error().code, ErrorCode::NotFound);
}

TEST_F(RegistryKey, PathForms) {
    struct Case {
        const char* path;
        bool valid;
    };
    // One trailing separator is accepted, and a lone one means the root. A leading, doubled or
    // second trailing separator would leave an empty name in the path and is refused.
    constexpr Case cases[] = {
        {"", true},    // the hive's root
        {"\\", true},  // a name ending in "/" resolves to a trailing separator
        {"a\\b\\", true}, {"a\\b", true}, {"\\a", false}, {"a\\\\b", false}, {"a\\b\\\\", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Create mode makes missing keys, so a refusal can only concern the form of the path and
        // is not mixed up with NotFound.
        const auto key = Key::Open(Hive::CurrentUser, c.path, Key::Mode::Create);
        if (c.valid) {
            EXPECT_TRUE(key.has_value());
        } else {
            ASSERT_FALSE(key.has_value());
            EXPECT_EQ(key.error().code, ErrorCode::InvalidArgument);
        }
    }
    // The valid paths all led to the root, a or a\b, and the refused ones left nothing behind, so
    // "a" is the root's only child.
    EXPECT_THAT(*Key::Open(Hive::CurrentUser, "")->SubKeyNames(), ElementsAre("a"));
}

TEST_F(RegistryKey, MissingDatabaseIsEmptyAndReadingCreatesNothing) {
    EXPECT_EQ(Key::Open(Hive::CurrentUser, "SOFTWARE").error().code, ErrorCode::NotFound);
    // Write mode needs an existing database as well; only Create may make the file.
    EXPECT_EQ(Key::Open(Hive::CurrentUser, "SOFTWARE", Key::Mode::Write).error().code, ErrorCode::NotFound);
    EXPECT_EQ(Key::Open(Hive::LocalMachine, "SOFTWARE").error().code, ErrorCode::NotFound);
    // SQLite can create a file merely by opening it, so the absence of the file is checked and not
    // just the returned errors.
    EXPECT_FALSE(std::filesystem::exists(hives.UserDatabase()));
}

TEST_F(RegistryKey, MachineHiveIsReadOnly) {
    {
        // Opening by file path goes around the machine hive's write ban, which is how the test
        // gets content into it. The block closes the handle before the hive is opened below.
        auto seed = Key::OpenDatabase(hives.MachineDatabase(), "SOFTWARE\\Velnora", Key::Mode::Create);
        ASSERT_TRUE(seed.has_value()) << seed.error().message;
        Put(*seed, "Seeded", ValueType::Dword, {3, 0, 0, 0});
    }
    // SOFTWARE exists at this point, so AccessDenied comes from the hive being read-only and not
    // from a missing key.
    EXPECT_EQ(Key::Open(Hive::LocalMachine, "SOFTWARE", Key::Mode::Create).error().code,
              ErrorCode::AccessDenied);
    EXPECT_EQ(Key::Open(Hive::LocalMachine, "SOFTWARE", Key::Mode::Write).error().code,
              ErrorCode::AccessDenied);

    auto machine = Key::Open(Hive::LocalMachine, "SOFTWARE\\Velnora");
    ASSERT_TRUE(machine.has_value()) << machine.error().message;
    EXPECT_EQ(machine->Read("Seeded")->data, (Bytes{3, 0, 0, 0}));
    EXPECT_EQ(machine->Write("x", ValueType::Dword, Bytes{1, 0, 0, 0}).error().code, ErrorCode::AccessDenied);
    EXPECT_EQ(machine->DeleteValue("Seeded").error().code, ErrorCode::AccessDenied);
    EXPECT_EQ(machine->DeleteTree("").error().code, ErrorCode::AccessDenied);
    // The refused deletes must also have had no effect.
    EXPECT_TRUE(machine->Read("Seeded").has_value());
}

TEST_F(RegistryKey, ListsSubKeysSortedWithoutCase) {
    auto root = Create("r");
    // Created out of order and in mixed case. Sorting by bytes would put "ALPHA2" before "Alpha",
    // because 'L' is lower than 'l'; without case, "alpha" is a prefix of "alpha2" and comes
    // first.
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2"})
        Create(std::string("r\\") + name);
    EXPECT_THAT(*root.SubKeyNames(), ElementsAre("Alpha", "ALPHA2", "beta", "gamma"));
    // Creating a key that exists just opens it, and a key without children gives an empty list,
    // not an error.
    EXPECT_TRUE(Create("r\\gamma").SubKeyNames()->empty());
}

TEST_F(RegistryKey, DeletesValuesAndKeys) {
    auto root = Create("r");
    Put(root, "v", ValueType::Dword, {1, 0, 0, 0});
    auto leaf = Create("r\\parent\\leaf");
    Put(leaf, "x", ValueType::Dword, {1, 0, 0, 0});

    EXPECT_TRUE(root.DeleteValue("V").has_value());
    EXPECT_EQ(root.DeleteValue("v").error().code, ErrorCode::NotFound);

    // A single-key delete refuses a key with sub-keys and changes nothing.
    EXPECT_EQ(root.DeleteSubKey("parent").error().code, ErrorCode::HasSubKeys);
    EXPECT_TRUE(Key::Open(Hive::CurrentUser, "r\\parent\\leaf").has_value());
    // An empty path would mean the key itself, which this call refuses, whereas DeleteTree takes
    // it as a request to clear the key.
    EXPECT_EQ(root.DeleteSubKey("").error().code, ErrorCode::InvalidArgument);
    EXPECT_EQ(root.DeleteSubKey("nothing").error().code, ErrorCode::NotFound);

    // The path may span several levels. The leaf still holds the value "x": sub-keys block a
    // single-key delete, values do not.
    EXPECT_TRUE(root.DeleteSubKey("parent\\leaf").has_value());
    EXPECT_EQ(Key::Open(Hive::CurrentUser, "r\\parent\\leaf").error().code, ErrorCode::NotFound);
    // The same call that failed above now succeeds, because the leaf is gone.
    EXPECT_TRUE(root.DeleteSubKey("parent").has_value());
    EXPECT_TRUE(root.SubKeyNames()->empty());
}

TEST_F(RegistryKey, DeleteTreeTakesEverythingBelow) {
    auto root = Create("r");
    Put(root, "kept?", ValueType::Dword, {1, 0, 0, 0});
    auto deep = Create("r\\a\\b\\c");
    Put(deep, "deep", ValueType::Dword, {1, 0, 0, 0});
    // A sibling of "a", there to show that deleting one tree leaves its neighbour alone.
    Create("r\\d");

    EXPECT_TRUE(root.DeleteTree("a").has_value());
    EXPECT_THAT(*root.SubKeyNames(), ElementsAre("d"));
    EXPECT_EQ(root.DeleteTree("a").error().code, ErrorCode::NotFound);

    // Empty path: the key's contents go, the key stays.
    EXPECT_TRUE(root.DeleteTree("").has_value());
    EXPECT_TRUE(root.SubKeyNames()->empty());
    EXPECT_TRUE(root.ValueNames()->empty());
    EXPECT_TRUE(Key::Open(Hive::CurrentUser, "r").has_value());
}

TEST_F(RegistryKey, KeyDeletedByAnotherWriterStaysDeleted) {
    auto stale = Create("r\\gone");
    // The delete goes through a different handle, so "stale" is not told about it.
    ASSERT_TRUE(Create("r").DeleteTree("gone").has_value());

    EXPECT_EQ(stale.Write("v", ValueType::Dword, Bytes{1, 0, 0, 0}).error().code, ErrorCode::NotFound);
    // A key made again under the same path is a new key: the old handle does not reach it.
    auto again = Create("r\\gone");
    Put(again, "new", ValueType::Dword, {1, 0, 0, 0});
    // The keys table numbers its rows with AUTOINCREMENT, so the new key never receives the id of
    // the deleted one, even though the path is the same.
    EXPECT_EQ(stale.Read("new").error().code, ErrorCode::NotFound);
}

TEST_F(RegistryKey, UnusableDatabaseFailsCleanly) {
    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path& file);
    };
    // None of these counts as damage to set aside: the first two cannot be opened or checked as a
    // database, and the third passes the check but not the version test. Its lambda closes the key
    // before patching byte 60, where SQLite's header keeps user_version, so the stored version is
    // no longer 1.
    const Case cases[] = {
        {"not a database",
         [](const std::filesystem::path& file) { std::ofstream(file) << std::string(4096, 'x'); }},
        {"folder in its place",
         [](const std::filesystem::path& file) { std::filesystem::create_directories(file); }},
        {"newer schema",
         [](const std::filesystem::path& file) {
             { auto key = Key::OpenDatabase(file, "a", Key::Mode::Create); }
             // Written by a later build: this one must neither read nor change it.
             std::ofstream(file, std::ios::in | std::ios::out | std::ios::binary).seekp(60).put(9);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nested inside the fixture's own scratch hives; its destructor puts the fixture's folder
        // back, so every case starts with a clean one.
        const ScratchHives scratch;
        std::filesystem::create_directories(scratch.UserDatabase().parent_path());
        c.make(scratch.UserDatabase());
        // The modes run in turn on the same file. If one of them moved the file away, the next
        // would see NotFound or succeed, and the check would fail.
        for (const auto mode : {Key::Mode::Read, Key::Mode::Write, Key::Mode::Create}) {
            const auto key = Key::Open(Hive::CurrentUser, "a", mode);
            ASSERT_FALSE(key.has_value());
            EXPECT_EQ(key.error().code, ErrorCode::StoreFailure) << key.error().message;
        }
    }
}

// Reads the raw file without SQLite, so looking at it changes nothing. A file that cannot be
// opened gives an empty string.
std::string BytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A user hive with a few values, closed again.
void WriteSomeSettings() {
    auto key = Key::Open(Hive::CurrentUser, "SOFTWARE\\Velnora", Key::Mode::Create);
    ASSERT_TRUE(key.has_value()) << key.error().message;
    // Value number i holds i in its first byte, so "value3" is {3, 0, 0, 0}, which later tests
    // rely on. Twenty entries keep the index small, as DamageValueIndex expects.
    for (uint8_t i = 0; i < 20; ++i)
        ASSERT_TRUE(key->Write("value" + std::to_string(i), ValueType::Dword, Bytes{i, 0, 0, 0}).has_value());
}

// A damaged file once took writes that no read found again, and the write reported success. Now the open
// that finds the damage fails, the file is kept under a new name with its bytes, and new settings persist.
TEST_F(RegistryKey, DamagedDatabaseIsKeptAsideAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        bool (*damage)(const std::filesystem::path& file);
    };
    // The two cases reach FindDamage differently: the zeroed page is reported as a finding of the
    // quick check, while the cut file makes the check itself fail as corrupt.
    const Case cases[] = {
        {"malformed index page", DamageValueIndex},
        {"truncated",
         [](const std::filesystem::path& file) {
             std::filesystem::resize_file(file, 1000);  // header survives, pages do not
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case, so the count of kept files below is not raised by the previous case.
        const ScratchHives scratch;
        const std::filesystem::path file = scratch.UserDatabase();
        const std::string keptPrefix = file.filename().string() + ".damaged-";
        WriteSomeSettings();
        ASSERT_TRUE(c.damage(file));
        // Taken after the damage, because the kept file must match the file as it was found.
        const std::string damagedBytes = BytesOf(file);

        // Reading reports the damage and moves nothing.
        const auto reader = Key::Open(Hive::CurrentUser, "SOFTWARE\\Velnora", Key::Mode::Read);
        ASSERT_FALSE(reader.has_value());
        EXPECT_EQ(reader.error().code, ErrorCode::StoreFailure);
        EXPECT_TRUE(scratch.FilesStartingWith(keptPrefix).empty());

        const Bytes one{1, 0, 0, 0};
        // This open sets the damaged file aside and starts a fresh store, yet still returns the
        // failure, so the caller learns that the old settings are gone and where they are kept.
        const auto refused =
            Key::CreateAndWrite(Hive::CurrentUser, "SOFTWARE\\Velnora", "new", ValueType::Dword, one);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().code, ErrorCode::StoreFailure);
        const auto kept = scratch.FilesStartingWith(keptPrefix);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(BytesOf(kept[0]), damagedBytes);
        EXPECT_THAT(refused.error().message, ::testing::HasSubstr(kept[0].string()));

        ASSERT_TRUE(
            Key::CreateAndWrite(Hive::CurrentUser, "SOFTWARE\\Velnora", "new", ValueType::Dword, one));
        const auto key = Key::Open(Hive::CurrentUser, "SOFTWARE\\Velnora", Key::Mode::Read);
        ASSERT_TRUE(key.has_value()) << key.error().message;
        // Compares a Result with a plain Value, which is equal only if the read succeeded and the
        // value matches.
        EXPECT_EQ(key->Read("new"), (Value{ValueType::Dword, one}));
        EXPECT_EQ(key->Read("value3").error().code, ErrorCode::NotFound);  // the fresh store starts empty
    }
}

TEST_F(RegistryKey, KeptDamagedFileIsNeverReplaced) {
    const std::string keptPrefix = hives.UserDatabase().filename().string() + ".damaged-";
    std::vector<std::string> keptBytes;
    // Write mode moves the damaged file away without starting a new store, so the second round's
    // WriteSomeSettings creates one. If both moves fall in the same second, SetAside finds the
    // name taken and adds "-2".
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        WriteSomeSettings();
        ASSERT_TRUE(DamageValueIndex(hives.UserDatabase()));
        keptBytes.push_back(BytesOf(hives.UserDatabase()));
        // Within one second both get the same time in their names.
        EXPECT_FALSE(Key::Open(Hive::CurrentUser, "SOFTWARE", Key::Mode::Write).has_value());
    }
    const auto kept = hives.FilesStartingWith(keptPrefix);
    ASSERT_EQ(kept.size(), 2u);
    std::vector<std::string> found{BytesOf(kept[0]), BytesOf(kept[1])};
    // Directory order is unspecified, so both lists are sorted before they are compared.
    std::ranges::sort(found);
    std::ranges::sort(keptBytes);
    EXPECT_EQ(found, keptBytes);
}

// Reads share one connection to a hive; what happens to the file after a read must reach the next one.
TEST_F(RegistryKey, AReadSeesWhatHappenedToTheFileSinceTheLastRead) {
    // Opens the key anew on each call, which makes every read pass through the lookup of the
    // shared connection.
    const auto read = [](std::string_view name) {
        const auto key = Key::Open(Hive::CurrentUser, "SOFTWARE\\Velnora", Key::Mode::Read);
        if (!key) return Result<Value>(std::unexpected(key.error()));
        return key->Read(name);
    };
    WriteSomeSettings();
    // This first read also leaves a connection behind for the later steps to find out of date.
    ASSERT_EQ(read("value3"), (Value{ValueType::Dword, Bytes{3, 0, 0, 0}}));

    // A write committed through another connection.
    {
        auto writer = Create("SOFTWARE\\Velnora");
        Put(writer, "value3", ValueType::Dword, {42, 0, 0, 0});
    }
    EXPECT_EQ(read("value3"), (Value{ValueType::Dword, Bytes{42, 0, 0, 0}}));

    // The settings removed and a new store started in their place.
    const std::filesystem::path file = hives.UserDatabase();
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix);
    // With the file gone IdentityOf returns nothing, so the kept connection is not consulted,
    // although it could still read the deleted file.
    EXPECT_EQ(read("value3").error().code, ErrorCode::NotFound);
    {
        auto key = Create("SOFTWARE\\Velnora");
        Put(key, "value3", ValueType::Dword, {7, 0, 0, 0});
    }
    // Find compares device, inode, size and modification time, so the connection to the removed
    // file is not taken for one to its successor.
    const auto fresh = read("value3");
    ASSERT_TRUE(fresh.has_value()) << fresh.error().message;
    EXPECT_EQ(*fresh, (Value{ValueType::Dword, Bytes{7, 0, 0, 0}}));

    // The file cut short: the damage is found, not read past.
    std::filesystem::resize_file(file, 1000);
    // The new size of 1000 bytes no longer matches the kept identity, so the file is opened and
    // checked again, and that check finds the damage.
    const auto damaged = read("value3");
    ASSERT_FALSE(damaged.has_value());
    EXPECT_EQ(damaged.error().code, ErrorCode::StoreFailure) << damaged.error().message;
}

// Two processes create keys and write values into one hive at the same moment; neither write may be lost.
TEST_F(RegistryKey, ConcurrentProcessesLoseNothing) {
    constexpr int kProcesses = 2;
    constexpr int kValuesEach = 100;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            // The pipe reports its end only when no process holds the write end, so a child that
            // kept its own copy would wait forever.
            close(gate[1]);
            char start;
            (void)!read(gate[0], &start, 1);  // returns when the parent closes the pipe
            // Failures are counted and passed on through the exit status, because a test assertion
            // in the child would not reach the parent's results.
            int failures = 0;
            for (int i = 0; i < kValuesEach; ++i) {
                const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
                // Both processes share five keys, and each key is written in both ways: key 2 gets
                // i = 2 through an open handle and i = 7 through CreateAndWrite.
                const std::string path = "SOFTWARE\\Shared\\" + std::to_string(i % 5);
                const uint8_t bytes[4] = {static_cast<uint8_t>(p), static_cast<uint8_t>(i), 0, 0};
                // Both ways of writing: through an open key, and creating and writing at once.
                if (i % 2 == 0) {
                    auto shared = Key::Open(Hive::CurrentUser, path, Key::Mode::Create);
                    if (!shared || !shared->Write(name, ValueType::Dword, bytes)) ++failures;
                } else if (!Key::CreateAndWrite(Hive::CurrentUser, path, name, ValueType::Dword, bytes)) {
                    ++failures;
                }
            }
            // Ends the child at once: returning would destroy the fixture, removing the folder the
            // others still use, and run the remaining tests a second time.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    close(gate[0]);
    // Closing the last write end releases all children together, so that their writes overlap.
    close(gate[1]);
    for (const pid_t child : children) {
        int status = 0;
        // Every child has to finish before the values are read back, or a value not yet written
        // would look lost.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }

    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kValuesEach; ++i) {
            const auto key = Key::Open(Hive::CurrentUser, "SOFTWARE\\Shared\\" + std::to_string(i % 5));
            ASSERT_TRUE(key.has_value());
            const auto value = key->Read("p" + std::to_string(p) + "_" + std::to_string(i));
            ASSERT_TRUE(value.has_value()) << "lost p" << p << "_" << i;
            // The bytes carry both p and i, so a value stored under the wrong name is caught as
            // well as a missing one.
            EXPECT_EQ(value->data, (Bytes{static_cast<uint8_t>(p), static_cast<uint8_t>(i), 0, 0}));
        }
    }
}

}  // namespace
}  // namespace Platform::Registry
