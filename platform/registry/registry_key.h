#pragma once
// An open key of the registry stand-in: a typed, hierarchical store with one SQLite database per hive.
// Key paths use "\" between segments and, as in the Windows registry, compare without regard to (ASCII)
// case; "/" is an ordinary character of a segment. A value's type and bytes are kept exactly as written.
//
// A Key owns its own database connection, so any thread may open and use its own keys; one Key is used by
// one thread at a time. Every write is one transaction: several processes may write the same hive at once
// and lose nothing (writers wait up to a few seconds for each other).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry_types.h"
#include "platform/registry/sqlite_database.h"

namespace Platform::Registry {

class Key {
public:
    enum class Mode {
        Read,    // reads and listings; writes through it are refused
        Write,   // an existing key, read and written
        Create,  // like Write, creating every missing key of the path first
    };

    /// Opens the key at path ("" is the hive's root; one trailing "\" is allowed, other empty segments are
    /// not). The machine hive is read-only: Write and Create on it are refused with AccessDenied.
    /// NotFound when the key (or the hive's database) does not exist; StoreFailure when the database cannot
    /// be used.
    [[nodiscard]] static Result<Key> Open(Hive hive, std::string_view path, Mode mode = Mode::Read);

    /// The same on a database file named directly, for tools that prepare a hive (a machine-wide seed, a
    /// test fixture). Such a database keeps SQLite's rollback journal, so it stays readable from a
    /// read-only folder.
    [[nodiscard]] static Result<Key> OpenDatabase(const std::filesystem::path& file, std::string_view path,
                                                  Mode mode);

    /// Creates every missing key of path and writes the value, both in one transaction, so that a failed
    /// write leaves the hive as it was. Refused with AccessDenied on the machine hive.
    [[nodiscard]] static Result<void> CreateAndWrite(Hive hive, std::string_view path, std::string_view name,
                                                     ValueType type, std::span<const uint8_t> data);

    /// The value named name ("" is the key's unnamed default value). NotFound when there is none.
    [[nodiscard]] Result<Value> Read(std::string_view name) const;
    /// Creates or replaces the value, type and bytes as given. A value keeps the spelling of its first name.
    [[nodiscard]] Result<void> Write(std::string_view name, ValueType type, std::span<const uint8_t> data);
    /// NotFound when there is no such value.
    [[nodiscard]] Result<void> DeleteValue(std::string_view name);

    /// Deletes the key at the relative path (not this key itself) with its values; HasSubKeys, and nothing
    /// deleted, while it still has sub-keys.
    [[nodiscard]] Result<void> DeleteSubKey(std::string_view path);
    /// Deletes the key at the relative path with everything below it; with an empty path, everything below
    /// this key and its values, keeping the key itself.
    [[nodiscard]] Result<void> DeleteTree(std::string_view path);

    /// Names of the sub-keys, sorted without regard to case.
    [[nodiscard]] Result<std::vector<std::string>> SubKeyNames() const;
    /// Names of the values in the order they were first written.
    [[nodiscard]] Result<std::vector<std::string>> ValueNames() const;

private:
    Key(Detail::Database database, int64_t id, bool writable)
        : database(std::move(database)), id(id), writable(writable) {}
    [[nodiscard]] static Result<Key> OpenIn(const std::filesystem::path& file, std::string_view path,
                                            Mode mode, bool useWal);
    /// The hive's database file; AccessDenied when mode would write the machine hive.
    [[nodiscard]] static Result<std::filesystem::path> HiveFile(Hive hive, Mode mode);
    [[nodiscard]] Result<void> RequireWritable() const;
    [[nodiscard]] Result<int64_t> FindBelow(std::string_view path) const;

    Detail::Database database;
    int64_t id = Detail::kRootKeyId;
    bool writable = false;
};

}  // namespace Platform::Registry
