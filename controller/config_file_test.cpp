/*
 * Checks the registry-backed settings store against raw registry contents. Values are seeded or
 * inspected as type and bytes through the key class, while the store under test handles the other
 * side, so a matching error in its reader and writer can't hide. The tests cover name resolution,
 * stored formats, the fallback from the user's hive to the machine's, listing, deletion, copying
 * and unusable databases. The fixture sets up scratch hives before the store, and each test starts
 * from them.
 */
#include "controller/config_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "platform/registry/registry_key.h"
#include "platform/registry/scratch_hives.h"

namespace Util {
namespace {

using Platform::Registry::Hive;
using Platform::Registry::Key;
using Platform::Registry::Value;
using Platform::Registry::ValueType;
using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

// The backslash form for raw key access; the fixture opens the store with "/" and expects the same
// key.
constexpr const char* kStorePath = "SOFTWARE\\Velnora";

// Both hives in a scratch folder, with raw access to what the store wrote and to the machine's seed.
class ConfigFileTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves just this helper, not the calling test, which goes on and reports its
    // own mismatches too.
    static void SeedUser(const std::string& path, const std::string& name, ValueType type,
                         const Bytes& bytes) {
        ASSERT_TRUE(Key::CreateAndWrite(Hive::CurrentUser, path, name, type, bytes).has_value());
    }
    // Opens the machine's database by its file, since the store itself writes to the user's hive.
    // Create mode makes the key if the test is the first to use it.
    void SeedMachine(const std::string& path, const std::string& name, ValueType type,
                     const Bytes& bytes) const {
        auto key = Key::OpenDatabase(hives.MachineDatabase(), path, Key::Mode::Create);
        ASSERT_TRUE(key.has_value()) << key.error().message;
        ASSERT_TRUE(key->Write(name, type, bytes).has_value());
    }
    // An absent key and an absent value both give nullopt. The machine's hive isn't consulted, so
    // a test can tell a user value from one that shows through the fallback.
    static std::optional<Value> UserValue(const std::string& path, const std::string& name) {
        const auto key = Key::Open(Hive::CurrentUser, path);
        if (!key) return std::nullopt;
        const auto value = key->Read(name);
        return value ? std::optional(*value) : std::nullopt;
    }

    // Must come before the store: members are built in this order and destroyed in reverse.
    Platform::Registry::ScratchHives hives;
    ConfigFile store{"SOFTWARE/Velnora"};
};

// UTF-16LE with the terminating NUL, as a REG_SZ holds it.
Bytes Utf16(std::u16string_view text) {
    Bytes bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Selects the typed getter a table row goes through, so one table can read the same bytes in
// different ways.
enum class Getter { Bool, Int, UInt, Int64, Float, String, Binary };

// The value a getter reads as text, or "default" when two different defaults both come back (the value
// counts as missing).
std::string ReadAs(const ConfigFile& store, const String& name, Getter getter) {
    // Reading twice with different defaults tells a stored value from a missing one even if it
    // equals a default. A stored int -1 comes back as -1 both times and shows as "-1"; a missing
    // one gives -1 and then -2, so it shows as "default".
    auto either = [](auto first, auto second, auto show) {
        return first == second ? show(first) : std::string("default");
    };
    switch (getter) {
        case Getter::Bool:
            // The two defaults cover both bool values, so agreement between the reads can only
            // come from a stored value.
            return either(store.GetBool(name, false), store.GetBool(name, true),
                          [](bool v) { return std::string(v ? "true" : "false"); });
        case Getter::Int:
            return either(store.GetInt(name, -1), store.GetInt(name, -2),
                          [](int32_t v) { return std::to_string(v); });
        case Getter::UInt:
            return either(store.GetUInt(name, 1), store.GetUInt(name, 2),
                          [](uint32_t v) { return std::to_string(v); });
        case Getter::Int64:
            return either(store.GetInt64(name, -1), store.GetInt64(name, -2),
                          [](int64_t v) { return std::to_string(v); });
        case Getter::Float:
            // Bits, not a rounded decimal: a zero-filled short block is a tiny number.
            return either(store.GetFloat(name, -1.0f), store.GetFloat(name, -2.0f), [](float v) {
                char bits[9] = {};
                std::snprintf(bits, sizeof bits, "%08x", std::bit_cast<uint32_t>(v));
                return std::string(bits);
            });
        case Getter::String:
            // An empty result that came from the default also shows as "default", because the two
            // default texts differ.
            return either(store.GetString(name, "d1").ToStdString(),
                          store.GetString(name, "d2").ToStdString(),
                          [](const std::string& v) { return "'" + v + "'"; });
        // This getter takes no default, so the size and bytes left in the vector are shown
        // instead. A rejected value and an empty block both give "0 bytes".
        case Getter::Binary: {
            std::vector<uint8_t> bytes{0xEE};  // must be replaced, not appended to
            store.GetBinary(name, bytes);
            std::string shown = std::to_string(bytes.size()) + " bytes";
            for (const uint8_t b : bytes)
                shown += " " + std::to_string(b);
            return shown;
        }
    }
    // Each enumerator returns above; this covers a value outside the enum and gives every path a
    // result.
    return "?";
}

TEST_F(ConfigFileTest, StoresPathWithBackslashes) {
    EXPECT_EQ(store.GetPath(), String(kStorePath));
    EXPECT_EQ(store.GetRootKey(), Hive::CurrentUser);
    EXPECT_EQ(store.GetAccessFlags(), 0u);
}

// The two functions are static and are called without a store, so this test needs no fixture. The
// last unescaped separator divides the key from the value name: "x\/y/z" gives the subkey "x/y"
// and the value "z", with the escape removed from the key part as well.
TEST(ConfigFileNames, ResolveSubPathsAndEscapes) {
    struct Case {
        const char* base;
        const char* name;
        const char* key;
        const char* value;  // nullptr: the null name, the key's default value
    };
    constexpr Case cases[] = {
        {"SOFTWARE\\Velnora", "Usage", "SOFTWARE\\Velnora", "Usage"},
        {"SOFTWARE\\Velnora", "Palette/CustomPaletteEnable", "SOFTWARE\\Velnora\\Palette",
         "CustomPaletteEnable"},
        {"SOFTWARE\\Velnora", "a/b/c", "SOFTWARE\\Velnora\\a\\b", "c"},
        {"SOFTWARE\\Velnora", "a\\b", "SOFTWARE\\Velnora\\a", "b"},  // "\" separates like "/"
        {"SOFTWARE\\Velnora", "a\\/b", "SOFTWARE\\Velnora", "a/b"},  // escaped slash stays in the name
        {"SOFTWARE\\Velnora", "x\\/y/z", "SOFTWARE\\Velnora\\x/y", "z"},
        {"SOFTWARE\\Velnora", "Palette/", "SOFTWARE\\Velnora\\Palette", nullptr},
        {"SOFTWARE\\Velnora\\", "a/b", "SOFTWARE\\Velnora\\a", "b"},  // no doubled separator
        {"", "a/b", "a", "b"},  // no leading separator, which would address no key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.name);
        EXPECT_EQ(ConfigFile::SplitKeyPath(c.base, c.name), String(c.key));
        const String value = ConfigFile::ValueNameOf(c.name);
        // Nullness is checked on its own, so an empty but non-null name would fail the "Palette/"
        // row.
        EXPECT_EQ(value.IsNull(), c.value == nullptr);
        if (c.value) {
            EXPECT_EQ(value, String(c.value));
        }
    }
}

TEST_F(ConfigFileTest, WritesTypesAndBytes) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Setters that
        // report success are checked inside the lambda, the others by the stored bytes alone.
        void (*write)(ConfigFile&);
        Value stored;
    };
    // Numbers are expected low byte first. 85.0f has the bits 42AA0000 and is stored as 00 00 AA
    // 42 in a binary value, and -2 is FFFFFFFE, stored as FE FF FF FF. An empty text still holds
    // its two-byte terminator, while an empty block holds nothing.
    const Case cases[] = {
        {"float",
         [](ConfigFile& s) { s.SetFloat("float", 85.0f); },
         {ValueType::Binary, {0x00, 0x00, 0xAA, 0x42}}},
        {"true",
         [](ConfigFile& s) { EXPECT_TRUE(s.SetBool("true", true)); },
         {ValueType::Dword, {1, 0, 0, 0}}},
        {"false",
         [](ConfigFile& s) { EXPECT_TRUE(s.SetBool("false", false)); },
         {ValueType::Dword, {0, 0, 0, 0}}},
        {"int",
         [](ConfigFile& s) { EXPECT_TRUE(s.SetInt("int", -2)); },
         {ValueType::Dword, {0xFE, 0xFF, 0xFF, 0xFF}}},
        {"uint",
         [](ConfigFile& s) { EXPECT_TRUE(s.SetUInt("uint", 0x12345678u)); },
         {ValueType::Dword, {0x78, 0x56, 0x34, 0x12}}},
        {"int64",
         [](ConfigFile& s) { s.SetInt64("int64", -0x0102030405060708); },
         {ValueType::Qword, {0xF8, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE}}},
        {"text", [](ConfigFile& s) { s.SetString("text", "h\xC3\xA9"); }, {ValueType::Sz, Utf16(u"h\u00E9")}},
        {"empty text", [](ConfigFile& s) { s.SetString("empty text", ""); }, {ValueType::Sz, {0, 0}}},
        {"bytes",
         [](ConfigFile& s) {
             EXPECT_TRUE(s.SetBinary("bytes", {1, 2, 3}));
         },
         {ValueType::Binary, {1, 2, 3}}},
        {"no bytes",
         [](ConfigFile& s) { EXPECT_TRUE(s.SetBinary("no bytes", {})); },
         {ValueType::Binary, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write(store);
        // The row's label is also its value name, so rows don't overwrite one another. The
        // comparison covers both type and bytes, and an absent value fails it.
        EXPECT_EQ(UserValue(kStorePath, c.name), c.stored);
    }
}

TEST_F(ConfigFileTest, ReadsOnlyAcceptableValues) {
    struct Case {
        const char* name;
        ValueType type;
        Bytes bytes;
        Getter getter;
        const char* expected;
    };
    // Integers need their exact type and length, so a three-byte dword counts as missing. A float
    // is looser about length: 01 02 80 is padded with a zero byte and read as 00800201, and an
    // empty block reads as zero, not as the default. Bits that form a NaN or an infinity are
    // rejected. Text does without its terminator, and an odd last byte is dropped.
    const Case cases[] = {
        {"dword 7 is true", ValueType::Dword, {7, 0, 0, 0}, Getter::Bool, "true"},
        {"dword 0 is false", ValueType::Dword, {0, 0, 0, 0}, Getter::Bool, "false"},
        {"dword as int", ValueType::Dword, {0xFE, 0xFF, 0xFF, 0xFF}, Getter::Int, "-2"},
        {"dword as uint", ValueType::Dword, {0xFE, 0xFF, 0xFF, 0xFF}, Getter::UInt, "4294967294"},
        {"short dword", ValueType::Dword, {7, 0, 0}, Getter::Int, "default"},
        {"long dword", ValueType::Dword, {7, 0, 0, 0, 0}, Getter::Bool, "default"},
        {"dword via int64", ValueType::Dword, {7, 0, 0, 0}, Getter::Int64, "default"},
        {"qword via int", ValueType::Qword, {7, 0, 0, 0, 0, 0, 0, 0}, Getter::Int, "default"},
        {"qword", ValueType::Qword, {0, 0, 0, 0, 1, 0, 0, 0}, Getter::Int64, "4294967296"},
        {"binary via int", ValueType::Binary, {7, 0, 0, 0}, Getter::Int, "default"},
        {"dword via float", ValueType::Dword, {0x00, 0x00, 0xAA, 0x42}, Getter::Float, "default"},
        {"float", ValueType::Binary, {0x00, 0x00, 0xAA, 0x42}, Getter::Float, "42aa0000"},
        {"long block gives first four",
         ValueType::Binary,
         {0x00, 0x00, 0xAA, 0x42, 0xFF},
         Getter::Float,
         "42aa0000"},
        {"short block zero-filled", ValueType::Binary, {0x01, 0x02, 0x80}, Getter::Float, "00800201"},
        {"empty block is zero", ValueType::Binary, {}, Getter::Float, "00000000"},
        {"stored NaN", ValueType::Binary, {0x00, 0x00, 0xC0, 0x7F}, Getter::Float, "default"},
        {"stored infinity", ValueType::Binary, {0x00, 0x00, 0x80, 0x7F}, Getter::Float, "default"},
        {"text", ValueType::Sz, Utf16(u"h\u00E9"), Getter::String, "'h\xC3\xA9'"},
        {"text without NUL", ValueType::Sz, {'a', 0, 'b', 0}, Getter::String, "'ab'"},
        {"odd byte dropped", ValueType::Sz, {'a', 0, 'b'}, Getter::String, "'a'"},
        {"empty SZ", ValueType::Sz, {}, Getter::String, "default"},
        {"expandable text", ValueType::ExpandSz, Utf16(u"x"), Getter::String, "default"},
        {"text list", ValueType::MultiSz, Utf16(u"x"), Getter::String, "default"},
        {"bytes", ValueType::Binary, {1, 2}, Getter::Binary, "2 bytes 1 2"},
        {"no bytes", ValueType::Binary, {}, Getter::Binary, "0 bytes"},
        {"dword via binary", ValueType::Dword, {1, 0, 0, 0}, Getter::Binary, "0 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded raw, because the rows need wrong lengths and mismatched types that the typed
        // setters wouldn't produce.
        SeedUser(kStorePath, c.name, c.type, c.bytes);
        EXPECT_EQ(ReadAs(store, c.name, c.getter), c.expected);
    }
    // Nothing was seeded under this name in either hive, so this is the plain missing case beside
    // the rejected ones.
    EXPECT_EQ(ReadAs(store, "absent", Getter::Int), "default");
}

TEST_F(ConfigFileTest, FallsBackFromUserToMachine) {
    struct Case {
        const char* name;
        std::optional<Value> user;
        std::optional<Value> machine;
        Getter getter;
        const char* expected;
    };
    // A user value that fails the type or length check doesn't end the lookup. With a two-byte
    // dword in the user's hive and 9 in the machine's, the read gives 9. The machine's value must
    // pass the same checks, so a qword there leaves an int read at its default.
    const Case cases[] = {
        {"machine only", std::nullopt, Value{ValueType::Sz, Utf16(u"machine")}, Getter::String, "'machine'"},
        {"user wins", Value{ValueType::Sz, Utf16(u"user")}, Value{ValueType::Sz, Utf16(u"machine")},
         Getter::String, "'user'"},
        // An empty user text is a value: it hides the machine's and reads as the default.
        {"empty user text", Value{ValueType::Sz, {0, 0}}, Value{ValueType::Sz, Utf16(u"machine")},
         Getter::String, "default"},
        {"user of wrong type", Value{ValueType::Dword, {1, 0, 0, 0}},
         Value{ValueType::Binary, {0, 0, 0xAA, 0x42}}, Getter::Float, "42aa0000"},
        {"user of wrong length", Value{ValueType::Dword, {1, 0}}, Value{ValueType::Dword, {9, 0, 0, 0}},
         Getter::Int, "9"},
        {"machine of wrong type", std::nullopt, Value{ValueType::Qword, {9, 0, 0, 0, 0, 0, 0, 0}},
         Getter::Int, "default"},
        {"neither", std::nullopt, std::nullopt, Getter::Bool, "default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw path spells the subkey with a backslash and the store's name spells it with "/";
        // both must reach the same key, in both hives.
        const std::string path = std::string(kStorePath) + "\\Sub";
        if (c.user) SeedUser(path, c.name, c.user->type, c.user->data);
        if (c.machine) SeedMachine(path, c.name, c.machine->type, c.machine->data);
        EXPECT_EQ(ReadAs(store, String("Sub/") + c.name, c.getter), c.expected);
    }
}

TEST_F(ConfigFileTest, NamesReachSubKeysEscapesAndDefaultValue) {
    EXPECT_TRUE(store.SetInt("a/b/c/v", 5));  // creates every missing key on the way
    // The extra parentheses around the Value keep the commas in its braces from splitting the
    // macro's arguments.
    EXPECT_EQ(UserValue("SOFTWARE\\Velnora\\a\\b\\c", "v"), (Value{ValueType::Dword, {5, 0, 0, 0}}));

    EXPECT_TRUE(store.SetInt("x\\/y", 6));
    EXPECT_EQ(UserValue(kStorePath, "x/y"), (Value{ValueType::Dword, {6, 0, 0, 0}}));
    // The getter must undo the same escape as the setter, or it would look for "y" in a subkey
    // "x".
    EXPECT_EQ(store.GetInt("x\\/y", 0), 6);

    store.SetString("Palette/", "unnamed");
    // An empty name in raw access addresses the key's default value, the one a trailing "/"
    // selects in the store.
    EXPECT_EQ(UserValue("SOFTWARE\\Velnora\\Palette", ""), (Value{ValueType::Sz, Utf16(u"unnamed")}));
    EXPECT_EQ(store.GetString("Palette/", "d"), "unnamed");
    EXPECT_EQ(store.GetString("Palette", "d"), "d");  // the name without "/" is a value of the store's key
}

TEST_F(ConfigFileTest, ListingFallsBackWhenUserHasNone) {
    SeedMachine("SOFTWARE\\Velnora\\M1", "m", ValueType::Dword, {1, 0, 0, 0});
    // Creating Deep also creates M2, which is how M2 gets listed although it has no value of its
    // own.
    SeedMachine("SOFTWARE\\Velnora\\M2\\Deep", "", ValueType::Dword, {1, 0, 0, 0});
    SeedMachine(kStorePath, "machineValue", ValueType::Dword, {1, 0, 0, 0});
    // Starts filled to show that a listing replaces the vector's contents instead of adding to
    // them.
    std::vector<String> names{"stale"};

    store.GetSubKeyNames(names);
    EXPECT_THAT(names, ElementsAre("M1", "M2"));
    store.GetSubKeyNames(names, "M2");
    EXPECT_THAT(names, ElementsAre("Deep"));
    store.GetValueNames(names);
    EXPECT_THAT(names, ElementsAre("machineValue"));
    store.GetValueNames(names, "M2/Deep");
    ASSERT_EQ(names.size(), 1u);  // the unnamed default value lists as an empty name
    EXPECT_TRUE(names[0].IsEmpty());

    // Once the user has names of their own, the machine's are not mixed in.
    store.SetBool("U1/flag", true);
    // Written out of alphabetical order, so the listing below shows that names come back in the
    // order they were created.
    store.SetBool("second", true);
    store.SetBool("first", true);
    store.GetSubKeyNames(names);
    // The fallback is decided for the whole list, not name by name: one user subkey is enough to
    // hide M1 and M2.
    EXPECT_THAT(names, ElementsAre("U1"));
    store.GetValueNames(names);
    EXPECT_THAT(names, ElementsAre("second", "first"));

    // The key exists in neither hive, and the names of the previous listing must be gone.
    store.GetSubKeyNames(names, "Nowhere");
    EXPECT_TRUE(names.empty());
}

TEST_F(ConfigFileTest, DeletesOnlyInUserHive) {
    SeedMachine(kStorePath, "v", ValueType::Dword, {9, 0, 0, 0});
    EXPECT_TRUE(store.SetInt("v", 1));
    store.DeleteValue("v");
    EXPECT_EQ(store.GetInt("v", 0), 9);  // the machine's seed shows again
    store.DeleteValue("v");              // nothing left to delete in the user's hive
    EXPECT_EQ(store.GetInt("v", 0), 9);

    EXPECT_TRUE(store.SetInt("a/b/c/v", 1));
    // Deletion doesn't descend, so a key with subkeys is left whole, values included.
    store.DeleteKey("a/b");  // b still has c below it: it stays
    EXPECT_EQ(store.GetInt("a/b/c/v", 0), 1);
    store.DeleteKey("a/b/c");
    // The machine's hive has no such value, so a 0 here means the user's one went with its key.
    EXPECT_EQ(store.GetInt("a/b/c/v", 0), 0);
    std::vector<String> names;
    store.GetSubKeyNames(names, "a");
    // Removing c leaves its now empty parent b in place; deletion doesn't climb either.
    EXPECT_THAT(names, ElementsAre("b"));
}

TEST_F(ConfigFileTest, CopiesTypeAndBytesFromSourceHiveOnly) {
    const ConfigFile source("SOFTWARE/Other");
    // A type the store has no getter for in these tests: the copy must carry the raw type and
    // bytes without interpreting them.
    SeedUser("SOFTWARE\\Other", "list", ValueType::MultiSz, {'a', 0, 0, 0, 0, 0});
    // Two bytes are too few for a dword, and the int getter would reject them. The copy must still
    // bring them over as they are.
    SeedUser("SOFTWARE\\Other\\Sub", "short", ValueType::Dword, {1, 2});
    SeedMachine("SOFTWARE\\Other", "machineOnly", ValueType::Dword, {1, 0, 0, 0});

    store.CopyValueFrom("list", source);
    EXPECT_EQ(UserValue(kStorePath, "list"), (Value{ValueType::MultiSz, {'a', 0, 0, 0, 0, 0}}));
    // The name is resolved against both stores, so the value is read from Sub under the source and
    // lands in Sub under the target.
    store.CopyValueFrom("Sub/short", source);
    EXPECT_EQ(UserValue("SOFTWARE\\Velnora\\Sub", "short"), (Value{ValueType::Dword, {1, 2}}));
    // A getter would fall back to the machine's hive here. The copy doesn't, so machine defaults
    // aren't turned into user settings.
    store.CopyValueFrom("machineOnly", source);
    EXPECT_EQ(UserValue(kStorePath, "machineOnly"), std::nullopt);
}

TEST_F(ConfigFileTest, RefusesNullDataWithCount) {
    // A null pointer is refused when the count claims four bytes, and no value may be created.
    // With a count of zero it is a valid empty block, which is stored as such.
    EXPECT_FALSE(store.SetBinaryData("bytes", nullptr, 4));
    EXPECT_EQ(UserValue(kStorePath, "bytes"), std::nullopt);
    EXPECT_TRUE(store.SetBinaryData("bytes", nullptr, 0));
    EXPECT_EQ(UserValue(kStorePath, "bytes"), (Value{ValueType::Binary, {}}));
}

TEST_F(ConfigFileTest, UnusableUserDatabaseFallsBackAndFailsWrites) {
    SeedMachine(kStorePath, "v", ValueType::Dword, {9, 0, 0, 0});
    SeedMachine("SOFTWARE\\Velnora\\Machine", "m", ValueType::Dword, {1, 0, 0, 0});
    // Nothing has been written to the user's hive yet, so the folder may not exist and the stream
    // below would fail to open its file.
    std::filesystem::create_directories(hives.UserDatabase().parent_path());
    // The temporary stream closes at the end of the statement, so the filler is on disk before the
    // store opens the file.
    std::ofstream(hives.UserDatabase()) << std::string(8192, '\x5A');

    EXPECT_EQ(store.GetInt("v", 0), 9);
    EXPECT_EQ(store.GetInt("absent", 3), 3);
    // Reads can turn to the machine's hive, but writes can't: they report failure instead of
    // landing there.
    EXPECT_FALSE(store.SetInt("v", 1));
    EXPECT_FALSE(store.SetBool("b", true));
    store.SetString("s", "text");  // no result to report, but no crash and no write
    std::vector<String> names;
    store.GetSubKeyNames(names);
    EXPECT_THAT(names, ElementsAre("Machine"));
    // Deletion concerns the user's hive, so the machine's key must still be listed afterwards.
    store.DeleteKey("Machine");
    store.GetSubKeyNames(names);
    EXPECT_THAT(names, ElementsAre("Machine"));
}

TEST_F(ConfigFileTest, DamagedUserDatabaseFailsOnceThenKeepsNewSettings) {
    // The damaged store once reported every write as done and lost it.
    ASSERT_TRUE(store.SetInt("old", 5));
    ASSERT_TRUE(Platform::Registry::DamageValueIndex(hives.UserDatabase()));
    // The write that meets the damage reports failure, and by then the damaged file has been set
    // aside under a new name. The following write goes to a fresh database and succeeds.
    EXPECT_FALSE(store.SetInt("v", 1));
    EXPECT_EQ(hives.FilesStartingWith(hives.UserDatabase().filename().string() + ".damaged-").size(), 1u);
    EXPECT_TRUE(store.SetInt("v", 2));
    EXPECT_EQ(store.GetInt("v", 0), 2);
    // Settings from the damaged database aren't carried over, so the old name reads as its
    // default.
    EXPECT_EQ(store.GetInt("old", 0), 0);
}

TEST_F(ConfigFileTest, UnusableMachineDatabaseReadsAsDefault) {
    std::filesystem::create_directories(hives.MachineDatabase().parent_path());
    std::ofstream(hives.MachineDatabase()) << std::string(8192, '\x5A');
    EXPECT_EQ(store.GetString("s", "d"), "d");
    // The two databases fail independently: with the machine's unreadable, the user's hive still
    // takes writes and answers reads.
    EXPECT_TRUE(store.SetInt("v", 4));
    EXPECT_EQ(store.GetInt("v", 0), 4);
}

}  // namespace
}  // namespace Util
