#include "platform/registry/sqlite_database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace Platform::Registry::Detail {
namespace {

constexpr int64_t kSchemaVersion = 1;
// Long enough for another host process to finish a settings write; a settings write itself takes
// milliseconds.
constexpr int kBusyTimeoutMs = 5000;

// Names compare as the Windows registry compares them, without regard to case (NOCASE folds ASCII only).
// The root key has no parent; deleting a key takes its values and every key below it.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    UNIQUE(parent, name));
CREATE TABLE IF NOT EXISTS vals(
    key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(key, name));
INSERT OR IGNORE INTO keys(id, parent, name) VALUES(1, NULL, '');
PRAGMA user_version = 1;
)sql";

// The Error for a failed SQLite call on db, naming what was attempted.
Error SqliteError(sqlite3* db, int code, std::string_view what) {
    const int extended = db != nullptr ? sqlite3_extended_errcode(db) : code;
    std::string message(what);
    message += ": ";
    message += db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // A value written through a key that another process deleted meanwhile: the key is gone.
    if (extended == SQLITE_CONSTRAINT_FOREIGNKEY) return Error{ErrorCode::NotFound, std::move(message)};
    if ((code & 0xff) == SQLITE_READONLY) return Error{ErrorCode::AccessDenied, std::move(message)};
    return Error{ErrorCode::StoreFailure, std::move(message)};
}

// What SQLite's quick check finds: nothing (sound), the first finding when the file is damaged, or the
// error when the check cannot run at all (not a database, a lock held too long).
Result<std::optional<std::string>> FindDamage(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (rc == SQLITE_OK) rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        const std::string finding = text != nullptr ? text : "";
        if (finding == "ok") return std::nullopt;
        return finding;
    }
    // A header that survives over missing or garbled pages makes the check itself fail as corrupt.
    if ((rc & 0xff) == SQLITE_CORRUPT) return std::string(sqlite3_errmsg(db));
    return std::unexpected(SqliteError(db, rc, "cannot check the registry database"));
}

// Moves file, and the journal files SQLite keeps beside it, to a name that exists nowhere yet; link then
// unlink never replaces a file of that name. The path to keep it at, or why it stays where it is.
Result<std::filesystem::path> SetAside(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = file.string() + ".damaged-" + stamp;

    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (::link(file.c_str(), aside.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return std::unexpected(Error{ErrorCode::StoreFailure,
                                         "cannot keep " + file.string() + " aside: " + std::strerror(errno)});
        }
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const std::string companion = file.string() + suffix;
            if (::link(companion.c_str(), (aside + suffix).c_str()) == 0) ::unlink(companion.c_str());
        }
        ::unlink(file.c_str());
        return std::filesystem::path(aside);
    }
    return std::unexpected(
        Error{ErrorCode::StoreFailure, "no free name to keep " + file.string() + " aside"});
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

void Statement::Bind(int index, int64_t value) {
    sqlite3_bind_int64(statement.get(), index, value);
}

void Statement::Bind(int index, std::string_view text) {
    sqlite3_bind_text(statement.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::BindBlob(int index, std::span<const uint8_t> bytes) {
    // A null pointer would bind SQL NULL; an empty block must stay an empty blob.
    static constexpr uint8_t kNoBytes = 0;
    sqlite3_bind_blob(statement.get(), index, bytes.empty() ? &kNoBytes : bytes.data(),
                      static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void Statement::Reset() {
    sqlite3_reset(statement.get());
}

Result<bool> Statement::Step() {
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return std::unexpected(SqliteError(db, rc, "registry query"));
}

int64_t Statement::ColumnInt64(int column) const {
    return sqlite3_column_int64(statement.get(), column);
}

std::string Statement::ColumnText(int column) const {
    const auto* text = sqlite3_column_text(statement.get(), column);
    const int size = sqlite3_column_bytes(statement.get(), column);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), size);
}

std::vector<uint8_t> Statement::ColumnBlob(int column) const {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement.get(), column));
    const int size = sqlite3_column_bytes(statement.get(), column);
    return bytes == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(bytes, bytes + size);
}

namespace {

// What identifies the file a shared read-only connection checked: a file put in its place, set aside,
// rewritten or checkpointed differs in one of these, and is opened and checked anew.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};

    [[nodiscard]] bool operator==(const FileIdentity& other) const noexcept {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& file) {
    struct stat now {};
    if (::stat(file.c_str(), &now) != 0) return std::nullopt;
    return FileIdentity{now.st_dev, now.st_ino, now.st_size, now.st_mtim};
}

// The read-only connections the process keeps, one per file (a process reads its two hives).
class ReadConnections {
public:
    std::shared_ptr<sqlite3> Find(const std::filesystem::path& file, const FileIdentity& identity) {
        const std::lock_guard lock(guard);
        for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
            if (entry->file != file) continue;
            if (entry->identity == identity) return entry->db;
            entries.erase(entry);
            break;
        }
        return nullptr;
    }

    void Keep(const std::filesystem::path& file, const FileIdentity& identity, std::shared_ptr<sqlite3> db) {
        const std::lock_guard lock(guard);
        std::erase_if(entries, [&](const Entry& entry) { return entry.file == file; });
        if (entries.size() == kMostFiles) entries.erase(entries.begin());
        entries.push_back({file, identity, std::move(db)});
    }

private:
    // More than the two hives only where tests make scratch ones; the oldest goes first.
    static constexpr std::size_t kMostFiles = 4;
    struct Entry {
        std::filesystem::path file;
        FileIdentity identity;
        std::shared_ptr<sqlite3> db;
    };
    std::mutex guard;
    std::vector<Entry> entries;
};

ReadConnections& SharedReadConnections() {
    // Closed with the module's statics, so that a host that unloads the module keeps no file open.
    static ReadConnections connections;
    return connections;
}

}  // namespace

Result<Database> Database::Open(const std::filesystem::path& file, Mode mode, bool useWal) {
    if (mode != Mode::ReadOnly) return OpenConnection(file, mode, useWal);
    const auto before = IdentityOf(file);
    if (before) {
        if (auto shared = SharedReadConnections().Find(file, *before)) return Database(std::move(shared));
    }
    auto opened = OpenConnection(file, mode, useWal);
    // Kept only when the file checked is still the one seen before the open.
    if (opened && before && IdentityOf(file) == before)
        SharedReadConnections().Keep(file, *before, opened->db);
    return opened;
}

Result<Database> Database::OpenConnection(const std::filesystem::path& file, Mode mode, bool useWal) {
    std::error_code ec;
    if (mode == Mode::Create) {
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            return std::unexpected(
                Error{ErrorCode::StoreFailure,
                      "cannot create " + file.parent_path().string() + ": " + ec.message()});
        }
    } else if (!std::filesystem::exists(file, ec)) {
        // A hive without a database is an empty hive.
        return std::unexpected(Error{ErrorCode::NotFound, "no database " + file.string()});
    }

    struct stat opened {};
    const bool existed = ::stat(file.c_str(), &opened) == 0;
    int flags = SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    if (mode == Mode::ReadOnly) flags = SQLITE_OPEN_READONLY;
    sqlite3* raw = nullptr;
    // Full mutex: a kept read-only connection serves every thread of the process.
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    Database database(
        std::shared_ptr<sqlite3>(raw, sqlite3_close_v2));  // owns the handle even when the open failed
    if (rc != SQLITE_OK) return std::unexpected(SqliteError(raw, rc, "cannot open " + file.string()));

    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    // The file is outside data: let no schema of its own run code or write around SQLite's checks.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

    // A damaged page can take writes that no read finds again, so a damaged file is never used.
    const auto damage = FindDamage(raw);
    if (!damage) return std::unexpected(damage.error());
    if (*damage) {
        database.db.reset();
        return std::unexpected(RefuseDamaged(file, mode, useWal, **damage, existed ? &opened : nullptr));
    }
    if (auto done = database.Exec("PRAGMA foreign_keys = ON"); !done) return std::unexpected(done.error());
    if (mode == Mode::Create && useWal) {
        // Only a speed-up for readers: a database that refuses keeps its journal and works the same.
        (void)database.Exec("PRAGMA journal_mode = WAL");
    }
    if (auto ready = database.PrepareSchema(mode); !ready) return std::unexpected(ready.error());
    return database;
}

Error Database::RefuseDamaged(const std::filesystem::path& file, Mode mode, bool useWal,
                              const std::string& finding, const struct stat* opened) {
    std::string message = "registry database " + file.string() + " is damaged (" + finding + ")";
    if (mode == Mode::ReadOnly) return Error{ErrorCode::StoreFailure, std::move(message)};

    // Another process may have set it aside and started a fresh store since this one opened it.
    struct stat now {};
    if (opened == nullptr || ::stat(file.c_str(), &now) != 0 || !SameFile(*opened, now))
        return Error{ErrorCode::StoreFailure, std::move(message) + "; it is no longer in its place"};
    const auto aside = SetAside(file);
    if (!aside) return Error{ErrorCode::StoreFailure, std::move(message) + "; " + aside.error().message};
    message += "; kept as " + aside->string() + ", a fresh store starts in its place";
    if (mode == Mode::Create) (void)Open(file, mode, useWal);
    return Error{ErrorCode::StoreFailure, std::move(message)};
}

Result<void> Database::PrepareSchema(Mode mode) const {
    auto readVersion = [this]() -> Result<int64_t> {
        auto query = Prepare("PRAGMA user_version");
        if (!query) return std::unexpected(query.error());
        auto row = query->Step();
        if (!row) return std::unexpected(row.error());
        return *row ? query->ColumnInt64(0) : 0;
    };
    auto checkVersion = [](int64_t version) -> Result<void> {
        if (version == kSchemaVersion) return {};
        return std::unexpected(
            Error{ErrorCode::StoreFailure, "registry database has schema " + std::to_string(version) +
                                               ", this build reads " + std::to_string(kSchemaVersion)});
    };

    if (mode != Mode::Create) {
        const auto version = readVersion();
        if (!version) return std::unexpected(version.error());
        if (*version == 0) return std::unexpected(Error{ErrorCode::NotFound, "empty registry database"});
        return checkVersion(*version);
    }
    auto transaction = Transaction::Begin(*this);
    if (!transaction) return std::unexpected(transaction.error());
    const auto version = readVersion();
    if (!version) return std::unexpected(version.error());
    if (*version == 0) {
        if (auto created = Exec(kSchema); !created) return created;
    } else if (auto checked = checkVersion(*version); !checked) {
        return checked;
    }
    return transaction->Commit();
}

Result<Statement> Database::Prepare(std::string_view sql) const {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    Statement statement(db.get(), raw);
    if (rc != SQLITE_OK) return std::unexpected(SqliteError(db.get(), rc, "registry statement"));
    return statement;
}

Result<void> Database::Exec(const char* sql) const {
    const int rc = sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return std::unexpected(SqliteError(db.get(), rc, "registry statement"));
    return {};
}

int64_t Database::Changes() const {
    return sqlite3_changes64(db.get());
}

Result<Transaction> Transaction::Begin(const Database& database) {
    if (auto begun = database.Exec("BEGIN IMMEDIATE"); !begun) return std::unexpected(begun.error());
    return Transaction(&database);
}

Result<void> Transaction::Commit() {
    auto committed = database->Exec("COMMIT");
    if (committed) database = nullptr;
    return committed;
}

Transaction::~Transaction() {
    if (database != nullptr) (void)database->Exec("ROLLBACK");
}

}  // namespace Platform::Registry::Detail
