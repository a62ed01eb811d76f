#pragma once
// Thin RAII layer over one SQLite connection of the registry stand-in: opening in the three modes a key
// needs, statements, and write transactions. Every failure becomes a registry Error; nothing throws.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry/registry_types.h"

struct sqlite3;
struct sqlite3_stmt;
struct stat;

namespace Platform::Registry::Detail {

/// Id of the hive's root key; every database has it once its schema exists.
inline constexpr int64_t kRootKeyId = 1;

class Statement {
public:
    /// Binds are 1-based as in SQLite. Text and blobs are copied.
    void Bind(int index, int64_t value);
    void Bind(int index, std::string_view text);
    void BindBlob(int index, std::span<const uint8_t> bytes);

    /// Back to the first step, bindings kept for rebinding.
    void Reset();
    /// True with a row to read, false when done.
    [[nodiscard]] Result<bool> Step();

    [[nodiscard]] int64_t ColumnInt64(int column) const;
    [[nodiscard]] std::string ColumnText(int column) const;
    [[nodiscard]] std::vector<uint8_t> ColumnBlob(int column) const;

private:
    friend class Database;
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    Statement(sqlite3* db, sqlite3_stmt* statement) : db(db), statement(statement) {}

    sqlite3* db = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement;
};

class Database {
public:
    enum class Mode {
        ReadOnly,   // an existing file, never written
        ReadWrite,  // an existing file with its schema
        Create,     // creates the file, its folder and its schema when missing
    };

    /// NotFound when the file (or, outside Create, its schema) does not exist; StoreFailure when it cannot be
    /// opened, is no database, is damaged or comes from a newer schema. useWal asks a created database for
    /// write-ahead logging, so that readers never wait for a writer.
    ///
    /// Every open runs SQLite's quick check first. A damaged file opened for writing is kept beside its
    /// place under a new name ("<file>.damaged-<UTC time>", never replacing a file) and, in Create mode, a
    /// fresh store is started in its place; the open itself still fails with StoreFailure, saying where the
    /// damaged file went, so the caller learns that the settings it had are gone. A read-only open only
    /// reports the damage.
    ///
    /// A read-only open shares the process's connection to the file from an earlier read-only open while
    /// the file is the one that was checked then (the same file, size and modification time): reading
    /// settings opens a hive many times, and each new connection parsed the schema and checked the file
    /// again. The shared connection sees what writers commit, as a new one would.
    [[nodiscard]] static Result<Database> Open(const std::filesystem::path& file, Mode mode, bool useWal);

    [[nodiscard]] Result<Statement> Prepare(std::string_view sql) const;
    /// Runs statements that return no rows.
    [[nodiscard]] Result<void> Exec(const char* sql) const;
    /// Rows changed by the last statement.
    [[nodiscard]] int64_t Changes() const;

    Database(Database&&) noexcept = default;
    Database& operator=(Database&&) noexcept = default;
    // A copy would share the connection without the open's checks having said it may.
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

private:
    explicit Database(std::shared_ptr<sqlite3> db) : db(std::move(db)) {}
    [[nodiscard]] static Result<Database> OpenConnection(const std::filesystem::path& file, Mode mode,
                                                         bool useWal);
    [[nodiscard]] Result<void> PrepareSchema(Mode mode) const;
    /// The error for a damaged file, after setting it aside when mode writes. opened is the file as it was
    /// before the open (null when it did not exist), so that a file another process put in its place stays.
    [[nodiscard]] static Error RefuseDamaged(const std::filesystem::path& file, Mode mode, bool useWal,
                                             const std::string& finding, const struct stat* opened);

    std::shared_ptr<sqlite3> db;  // SQLite serialises the calls of threads that share it
};

/// A write transaction taken at once (BEGIN IMMEDIATE), so two writers wait on the busy timeout instead of
/// failing half-way; rolled back unless committed.
class Transaction {
public:
    [[nodiscard]] static Result<Transaction> Begin(const Database& database);
    [[nodiscard]] Result<void> Commit();
    ~Transaction();

    Transaction(Transaction&& other) noexcept : database(std::exchange(other.database, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;

private:
    explicit Transaction(const Database* database) : database(database) {}
    const Database* database = nullptr;
};

}  // namespace Platform::Registry::Detail
