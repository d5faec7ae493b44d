#include "sqlite_store.h"

#include <sqlite3.h>

#include <mutex>
#include <stdexcept>

#include "batch_writer.h"

namespace sk::devserver {

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 5000;  // another process (e.g. the sqlite3 shell) may hold the lock briefly

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : db(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, const std::string& text) {
        Check(sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    void BindBlob(int index, const std::string& bytes) {
        Check(sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
    }
    void Bind(int index, std::int64_t value) { Check(sqlite3_bind_int64(stmt, index, value)); }

    // True while a row is available.
    [[nodiscard]] bool Step() {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
    }
    void Reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    [[nodiscard]] std::int64_t Int(int col) const { return sqlite3_column_int64(stmt, col); }
    [[nodiscard]] std::string Text(int col) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, col));
        const int size = sqlite3_column_bytes(stmt, col);
        return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
    }

private:
    void Check(int rc) const {
        if (rc != SQLITE_OK) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db));
    }

    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
};

// `body` stands for the whole body (one record) or its first kListedBodyBytes (listings).
std::string Columns(bool cutBody) {
    return std::string("id, received_ms, received_at, path, kind, event, remote, content_type, ") +
           (cutBody ? "substr(body, 1, " + std::to_string(kListedBodyBytes) + ")" : std::string("body")) +
           ", is_json, length(body)";
}

// The game's version in a record: the event server's "gameVersion" or the game log's
// "GameVersion"; read only from bodies SQLite also takes for JSON (CASE keeps it from parsing others).
const std::string kVersion =
    "(CASE WHEN is_json = 1 AND json_valid(CAST(body AS TEXT)) THEN coalesce(json_extract(CAST(body AS TEXT), "
    "'$.gameVersion'), json_extract(CAST(body AS TEXT), '$.GameVersion')) END)";

Record ReadRecord(const Statement& row) {
    Record r;
    r.id = row.Int(0);
    r.receivedMs = row.Int(1);
    r.receivedAt = row.Text(2);
    r.path = row.Text(3);
    r.kind = row.Text(4);
    r.event = row.Text(5);
    r.remote = row.Text(6);
    r.contentType = row.Text(7);
    r.body = row.Text(8);
    r.isJson = row.Int(9) != 0;
    r.bodyBytes = row.Int(10);
    return r;
}

class SqliteRecordStore final : public RecordStore {
public:
    SqliteRecordStore(const std::filesystem::path& file, const BatchSettings& batching);
    ~SqliteRecordStore() override;
    SqliteRecordStore(const SqliteRecordStore&) = delete;
    SqliteRecordStore& operator=(const SqliteRecordStore&) = delete;

    [[nodiscard]] std::int64_t Insert(const NewRecord& record) override { return writer->Insert(record); }
    [[nodiscard]] std::vector<Record> After(const RecordFilter& filter, std::int64_t afterId, int limit) override;
    [[nodiscard]] std::vector<Record> Before(const RecordFilter& filter, std::int64_t beforeId, int limit) override;
    [[nodiscard]] std::optional<Record> Get(std::int64_t id) override;
    [[nodiscard]] StoreStats Stats() override;
    [[nodiscard]] std::vector<std::string> Versions() override;

private:
    void Exec(const char* sql);
    [[nodiscard]] std::vector<std::int64_t> WriteBatch(const std::vector<const NewRecord*>& records);
    [[nodiscard]] std::vector<Record> Select(const std::string& sql, const RecordFilter& filter,
                                             std::int64_t boundId, int limit);

    std::mutex mutex;  // one connection: readers and the writer take turns
    sqlite3* db = nullptr;
    std::unique_ptr<BatchWriter> writer;  // last: stopped before the connection closes
};

}  // namespace

SqliteRecordStore::SqliteRecordStore(const std::filesystem::path& file, const BatchSettings& batching) {
    const std::string name = file.string();
    if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        db = nullptr;
        throw std::runtime_error("cannot open database " + name + ": " + message);
    }
    try {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        {
            Statement mode(db, "PRAGMA journal_mode=WAL");
            if (!mode.Step() || mode.Text(0) != "wal") {
                throw std::runtime_error("database could not switch to WAL journal mode");
            }
        }
        // FULL: a record that was answered 200 survives a power cut too.
        Exec("PRAGMA synchronous=FULL");
        int version = 0;
        {
            Statement v(db, "PRAGMA user_version");
            if (v.Step()) version = static_cast<int>(v.Int(0));
        }
        if (version != 0 && version != kSchemaVersion) {
            throw std::runtime_error("schema version " + std::to_string(version) + " is not " +
                                     std::to_string(kSchemaVersion));
        }
        Exec("CREATE TABLE IF NOT EXISTS records ("
             " id INTEGER PRIMARY KEY AUTOINCREMENT,"
             " received_ms INTEGER NOT NULL,"
             " received_at TEXT NOT NULL,"
             " path TEXT NOT NULL,"
             " kind TEXT NOT NULL,"
             " event TEXT NOT NULL,"
             " remote TEXT NOT NULL,"
             " content_type TEXT NOT NULL,"
             " body BLOB NOT NULL,"
             " is_json INTEGER NOT NULL)");
        Exec("CREATE INDEX IF NOT EXISTS records_by_kind ON records(kind, id)");
        Exec("PRAGMA user_version=1");
    } catch (const std::runtime_error& e) {
        sqlite3_close(db);
        db = nullptr;
        throw std::runtime_error("database " + name + ": " + e.what());
    }
    writer = std::make_unique<BatchWriter>(
        [this](const std::vector<const NewRecord*>& records) { return WriteBatch(records); }, batching);
}

SqliteRecordStore::~SqliteRecordStore() {
    writer.reset();
    sqlite3_close(db);
}

void SqliteRecordStore::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

std::vector<std::int64_t> SqliteRecordStore::WriteBatch(const std::vector<const NewRecord*>& records) {
    std::lock_guard lock(mutex);
    Exec("BEGIN IMMEDIATE");
    try {
        Statement insert(db,
                         "INSERT INTO records (received_ms, received_at, path, kind, event, remote, content_type,"
                         " body, is_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        std::vector<std::int64_t> ids;
        ids.reserve(records.size());
        for (const NewRecord* record : records) {
            insert.Reset();
            insert.Bind(1, record->receivedMs);
            insert.Bind(2, FormatUtcMillis(record->receivedMs));
            insert.Bind(3, record->path);
            insert.Bind(4, record->kind);
            insert.Bind(5, record->event);
            insert.Bind(6, record->remote);
            insert.Bind(7, record->contentType);
            insert.BindBlob(8, record->body);
            insert.Bind(9, std::int64_t{record->isJson ? 1 : 0});
            (void)insert.Step();
            ids.push_back(sqlite3_last_insert_rowid(db));
        }
        Exec("COMMIT");
        return ids;
    } catch (const std::runtime_error&) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<Record> SqliteRecordStore::Select(const std::string& where, const RecordFilter& filter, std::int64_t boundId,
                                        int limit) {
    std::lock_guard lock(mutex);
    // Empty filter values match everything, so one statement serves every combination.
    Statement select(db, "SELECT " + Columns(true) +
                             " FROM records WHERE (?1 = '' OR kind = ?1) AND (?2 = '' OR event = ?2)"
                             " AND (?5 = '' OR instr(CAST(body AS TEXT), ?5) > 0 OR instr(path, ?5) > 0"
                             " OR instr(event, ?5) > 0)"
                             " AND (?6 <= 0 OR received_ms >= ?6) AND (?7 <= 0 OR received_ms < ?7)"
                             " AND (?8 = '' OR " + kVersion + " = ?8) AND " + where);
    select.Bind(1, filter.kind);
    select.Bind(2, filter.event);
    select.Bind(5, filter.text);
    select.Bind(6, filter.fromMs);
    select.Bind(7, filter.toMs);
    select.Bind(8, filter.version);
    select.Bind(3, boundId);
    select.Bind(4, std::int64_t{limit});
    std::vector<Record> out;
    while (select.Step()) out.push_back(ReadRecord(select));
    return out;
}

std::vector<Record> SqliteRecordStore::After(const RecordFilter& filter, std::int64_t afterId, int limit) {
    return Select("id > ?3 ORDER BY id ASC LIMIT ?4", filter, afterId, limit);
}

std::vector<Record> SqliteRecordStore::Before(const RecordFilter& filter, std::int64_t beforeId, int limit) {
    return Select("(?3 <= 0 OR id < ?3) ORDER BY id DESC LIMIT ?4", filter, beforeId, limit);
}

std::optional<Record> SqliteRecordStore::Get(std::int64_t id) {
    std::lock_guard lock(mutex);
    Statement select(db, "SELECT " + Columns(false) + " FROM records WHERE id = ?");
    select.Bind(1, id);
    if (!select.Step()) return std::nullopt;
    return ReadRecord(select);
}

std::vector<std::string> SqliteRecordStore::Versions() {
    std::lock_guard lock(mutex);
    Statement select(db, "SELECT DISTINCT " + kVersion + " AS v FROM records WHERE v IS NOT NULL ORDER BY v");
    std::vector<std::string> out;
    while (select.Step()) out.push_back(select.Text(0));
    return out;
}

StoreStats SqliteRecordStore::Stats() {
    std::lock_guard lock(mutex);
    Statement stats(db, "SELECT COUNT(*), COALESCE(MAX(id), 0) FROM records");
    StoreStats out;
    if (stats.Step()) {
        out.count = stats.Int(0);
        out.lastId = stats.Int(1);
    }
    return out;
}

std::unique_ptr<RecordStore> OpenSqliteStore(const std::filesystem::path& file, const BatchSettings& batching) {
    return std::make_unique<SqliteRecordStore>(file, batching);
}

}  // namespace sk::devserver
