/*
 * Implements registry keys as rows of a SQLite table that point to their parent, with values in a
 * second table that refer to their key's id. A path is split into segments and walked one row at a
 * time, from the root when a key is opened and from the key's own id for relative paths. The
 * resulting id, the connection and a writable flag are all a Key holds, so later calls go straight
 * to the id without walking the path again. Work that takes several dependent statements runs
 * inside one transaction, and errors are passed up as results.
 */
#include "platform/registry/registry_key.h"

#include <climits>
#include <optional>

#include "platform/registry/hive_location.h"

namespace Platform::Registry {
namespace {

using Detail::Database;
using Detail::Transaction;

Error Failure(ErrorCode code, std::string message) {
    return Error{code, std::move(message)};
}

// "a\b\c" -> {"a", "b", "c"}; "" and "\" are the key itself. One trailing "\" is tolerated because a name
// with an empty last segment resolves to one; any other empty segment names no key.
Result<std::vector<std::string_view>> SplitPath(std::string_view path) {
    // The segments are views into the caller's text, which must outlive them.
    std::vector<std::string_view> segments;
    // Removes one separator only: "a\b\" becomes "a\b" and "\" becomes empty, but "a" followed by
    // two separators still ends in one, so its last segment is empty and the path is refused.
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    if (path.empty()) return segments;
    for (size_t start = 0;;) {
        const size_t end = path.find('\\', start);
        // At the last segment end is npos, which substr takes as "up to the end of the text".
        const auto segment = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (segment.empty()) {
            return std::unexpected(Failure(ErrorCode::InvalidArgument, "empty segment in key path"));
        }
        segments.push_back(segment);
        if (end == std::string_view::npos) return segments;
        start = end + 1;
    }
}

// Follows segments down from key from; with create, adds the keys that are missing (the caller holds the
// write transaction).
Result<int64_t> Walk(const Database& database, int64_t from, const std::vector<std::string_view>& segments,
                     bool create) {
    auto find = database.Prepare("SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    if (!find) return std::unexpected(find.error());
    // Prepared at the first missing key: a read, which most walks are, never compiles it.
    std::optional<Detail::Statement> insert;
    // With no segments the loop does not run and the starting id is returned without checking that
    // its row still exists.
    int64_t id = from;
    for (const auto segment : segments) {
        // The one statement serves every segment, and SQLite accepts new bindings only after a
        // reset.
        find->Reset();
        find->Bind(1, id);
        find->Bind(2, segment);
        auto row = find->Step();
        if (!row) return std::unexpected(row.error());
        if (*row) {
            // The key found becomes the parent for the next segment: for "a\b", the second lookup
            // searches for "b" under the id of "a".
            id = find->ColumnInt64(0);
            continue;
        }
        if (!create) return std::unexpected(Failure(ErrorCode::NotFound, "no key " + std::string(segment)));
        if (!insert) {
            auto prepared = database.Prepare("INSERT INTO keys(parent, name) VALUES(?1, ?2) RETURNING id");
            if (!prepared) return std::unexpected(prepared.error());
            insert.emplace(std::move(*prepared));
        }
        insert->Reset();
        insert->Bind(1, id);
        insert->Bind(2, segment);
        auto inserted = insert->Step();
        if (!inserted) return std::unexpected(inserted.error());
        // RETURNING hands back the new row's id on the first step, so the next segment can be
        // placed under it without another query.
        id = insert->ColumnInt64(0);
    }
    return id;
}

// Runs one statement that returns no rows, binding the key id as ?1.
Result<void> RunForKey(const Database& database, std::string_view sql, int64_t id) {
    auto statement = database.Prepare(sql);
    if (!statement) return std::unexpected(statement.error());
    statement->Bind(1, id);
    if (auto done = statement->Step(); !done) return std::unexpected(done.error());
    return {};
}

// Collects column 0 of every row as text, with the key id bound as ?1. No rows give an empty list
// rather than an error; a failure part way discards the names read so far.
Result<std::vector<std::string>> Names(const Database& database, std::string_view sql, int64_t id) {
    auto query = database.Prepare(sql);
    if (!query) return std::unexpected(query.error());
    query->Bind(1, id);
    std::vector<std::string> names;
    for (;;) {
        auto row = query->Step();
        if (!row) return std::unexpected(row.error());
        if (!*row) return names;
        names.push_back(query->ColumnText(0));
    }
}

Result<void> Upsert(const Database& database, int64_t id, std::string_view name, ValueType type,
                    std::span<const uint8_t> data) {
    // SQLite's blob binding takes the length as an int, so a larger size could not be passed on
    // correctly.
    if (data.size() > INT_MAX) return std::unexpected(Failure(ErrorCode::InvalidArgument, "value too large"));
    // A key deleted meanwhile by another process fails the foreign key and reports NotFound.
    auto upsert = database.Prepare(
        "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    if (!upsert) return std::unexpected(upsert.error());
    upsert->Bind(1, id);
    upsert->Bind(2, name);
    // Going through uint32_t keeps the stored number from being negative: a type of 0xFFFFFFFF is
    // stored as 4294967295, not -1.
    upsert->Bind(3, static_cast<int64_t>(static_cast<uint32_t>(type)));
    upsert->BindBlob(4, data);
    if (auto done = upsert->Step(); !done) return std::unexpected(done.error());
    return {};
}

// Creates the missing keys of a path from the root and runs then(id of the last key) in the same
// transaction, so a failure of either leaves the database as it was.
template <class Then>
Result<int64_t> CreateKeys(const Database& database, const std::vector<std::string_view>& segments,
                           Then then) {
    // Begun before the walk, so that no other process can add the same key between the lookup that
    // misses it and the insert.
    auto transaction = Transaction::Begin(database);
    if (!transaction) return std::unexpected(transaction.error());
    const auto id = Walk(database, Detail::kRootKeyId, segments, true);
    if (!id) return std::unexpected(id.error());
    if (auto done = then(*id); !done) return std::unexpected(done.error());
    if (auto committed = transaction->Commit(); !committed) return std::unexpected(committed.error());
    return id;
}

}  // namespace

// Decides from hive and mode alone, so a refused write to the machine hive fails before a path is
// worked out or a database opened.
Result<std::filesystem::path> Key::HiveFile(Hive hive, Mode mode) {
    if (hive == Hive::LocalMachine && mode != Mode::Read) {
        return std::unexpected(Failure(ErrorCode::AccessDenied, "the machine hive is read-only"));
    }
    return HiveDatabasePath(hive);
}

// Only the user's hive asks for write-ahead logging; the machine hive is opened without it, like a
// file named directly.
Result<Key> Key::Open(Hive hive, std::string_view path, Mode mode) {
    const auto file = HiveFile(hive, mode);
    if (!file) return std::unexpected(file.error());
    return OpenIn(*file, path, mode, hive == Hive::CurrentUser);
}

// Does not go through Open and Write, since Open in Create mode commits the new keys in a
// transaction of its own, and they would remain if the write then failed.
Result<void> Key::CreateAndWrite(Hive hive, std::string_view path, std::string_view name, ValueType type,
                                 std::span<const uint8_t> data) {
    const auto file = HiveFile(hive, Mode::Create);
    if (!file) return std::unexpected(file.error());
    // The path is checked before the database is opened, so a malformed one fails without touching
    // the file.
    const auto segments = SplitPath(path);
    if (!segments) return std::unexpected(segments.error());
    auto database = Database::Open(*file, Database::Mode::Create, hive == Hive::CurrentUser);
    if (!database) return std::unexpected(database.error());
    const auto written =
        CreateKeys(*database, *segments, [&](int64_t id) { return Upsert(*database, id, name, type, data); });
    if (!written) return std::unexpected(written.error());
    return {};
}

// No hive is involved here, so the refusal of machine hive writes does not apply: this is how such
// a file can be filled.
Result<Key> Key::OpenDatabase(const std::filesystem::path& file, std::string_view path, Mode mode) {
    return OpenIn(file, path, mode, false);
}

// Shared by both ways of opening. The mode is used twice: it selects how the database is opened
// and whether missing keys are an error or are created.
Result<Key> Key::OpenIn(const std::filesystem::path& file, std::string_view path, Mode mode, bool useWal) {
    const auto segments = SplitPath(path);
    if (!segments) return std::unexpected(segments.error());
    Database::Mode databaseMode = Database::Mode::ReadOnly;
    switch (mode) {
        case Mode::Read:
            break;
        case Mode::Write:
            databaseMode = Database::Mode::ReadWrite;
            break;
        case Mode::Create:
            databaseMode = Database::Mode::Create;
            break;
    }
    auto database = Database::Open(file, databaseMode, useWal);
    if (!database) return std::unexpected(database.error());

    // Read and Write change nothing while opening, so a plain walk without a transaction is
    // enough; a missing segment ends in NotFound.
    if (mode != Mode::Create) {
        const auto id = Walk(*database, Detail::kRootKeyId, *segments, false);
        if (!id) return std::unexpected(id.error());
        return Key(std::move(*database), *id, mode == Mode::Write);
    }
    // There is no value to write, so the step after the walk does nothing and only the new keys
    // are committed. An empty path creates nothing and yields the root's id.
    const auto id = CreateKeys(*database, *segments, [](int64_t) { return Result<void>(); });
    if (!id) return std::unexpected(id.error());
    return Key(std::move(*database), *id, true);
}

// Tests the mode the key was opened with, so writes through a Read key are refused before any SQL
// is prepared.
Result<void> Key::RequireWritable() const {
    if (writable) return {};
    return std::unexpected(Failure(ErrorCode::AccessDenied, "key opened for reading"));
}

// Starts from this key rather than the root and never creates; an empty path gives this key's own
// id.
Result<int64_t> Key::FindBelow(std::string_view path) const {
    const auto segments = SplitPath(path);
    if (!segments) return std::unexpected(segments.error());
    return Walk(database, id, *segments, false);
}

Result<Value> Key::Read(std::string_view name) const {
    auto query = database.Prepare("SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
    if (!query) return std::unexpected(query.error());
    query->Bind(1, id);
    query->Bind(2, name);
    auto row = query->Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::unexpected(Failure(ErrorCode::NotFound, "no value " + std::string(name)));
    // The type number is cast back without a check, so a number that has no enumerator is still
    // returned as stored.
    return Value{static_cast<ValueType>(query->ColumnInt64(0)), query->ColumnBlob(1)};
}

Result<void> Key::Write(std::string_view name, ValueType type, std::span<const uint8_t> data) {
    if (auto allowed = RequireWritable(); !allowed) return allowed;
    // One statement, so SQLite commits it as one transaction.
    return Upsert(database, id, name, type, data);
}

Result<void> Key::DeleteValue(std::string_view name) {
    if (auto allowed = RequireWritable(); !allowed) return allowed;
    auto statement = database.Prepare("DELETE FROM vals WHERE key = ?1 AND name = ?2");
    if (!statement) return std::unexpected(statement.error());
    statement->Bind(1, id);
    statement->Bind(2, name);
    if (auto done = statement->Step(); !done) return std::unexpected(done.error());
    // A DELETE that matches no row still succeeds in SQLite, so only the change count shows that
    // the value was missing.
    if (database.Changes() == 0)
        return std::unexpected(Failure(ErrorCode::NotFound, "no value " + std::string(name)));
    return {};
}

Result<void> Key::DeleteSubKey(std::string_view path) {
    if (auto allowed = RequireWritable(); !allowed) return allowed;
    // Both "" and "\" split into no segments and would name this key itself, so they are refused
    // together with malformed paths.
    if (const auto segments = SplitPath(path); !segments || segments->empty()) {
        return std::unexpected(Failure(ErrorCode::InvalidArgument, "no sub-key named"));
    }
    // The lookup, the check for children and the delete share one transaction; otherwise another
    // process could add a sub-key after the check and lose it to the delete.
    auto transaction = Transaction::Begin(database);
    if (!transaction) return std::unexpected(transaction.error());
    const auto target = FindBelow(path);
    if (!target) return std::unexpected(target.error());
    // One child is enough to refuse, so the query stops at the first.
    const auto children = Names(database, "SELECT name FROM keys WHERE parent = ?1 LIMIT 1", *target);
    if (!children) return std::unexpected(children.error());
    if (!children->empty()) return std::unexpected(Failure(ErrorCode::HasSubKeys, "key has sub-keys"));
    // Names only the key's own row; removing its values is left to the database schema.
    if (auto done = RunForKey(database, "DELETE FROM keys WHERE id = ?1", *target); !done) return done;
    return transaction->Commit();
}

Result<void> Key::DeleteTree(std::string_view path) {
    if (auto allowed = RequireWritable(); !allowed) return allowed;
    const auto segments = SplitPath(path);
    if (!segments) return std::unexpected(segments.error());
    auto transaction = Transaction::Begin(database);
    if (!transaction) return std::unexpected(transaction.error());
    const auto target = FindBelow(path);
    if (!target) return std::unexpected(target.error());
    // A named key is removed by its own row, leaving what lies below to the schema. An empty path
    // must keep this key's row, so its direct children and its values are deleted separately, and
    // the shared transaction makes the two deletes take effect together.
    if (!segments->empty()) {
        if (auto done = RunForKey(database, "DELETE FROM keys WHERE id = ?1", *target); !done) return done;
    } else {
        if (auto done = RunForKey(database, "DELETE FROM keys WHERE parent = ?1", id); !done) return done;
        if (auto done = RunForKey(database, "DELETE FROM vals WHERE key = ?1", id); !done) return done;
    }
    return transaction->Commit();
}

Result<std::vector<std::string>> Key::SubKeyNames() const {
    return Names(database, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name", id);
}

// Replacing a value updates its row in place and so keeps its position: writing a, b and a again
// lists a, b. Deleting a before writing it again gives it a new row, and the list becomes b, a.
Result<std::vector<std::string>> Key::ValueNames() const {
    return Names(database, "SELECT name FROM vals WHERE key = ?1 ORDER BY rowid", id);
}

}  // namespace Platform::Registry
