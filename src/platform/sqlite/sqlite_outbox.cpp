/*
 * Stores outgoing records in an SQLite table until the caller removes them by id, and falls back
 * to a store in memory when the database can't be used. The constructor settles which of the two
 * serves the whole run, and each operation checks impl_->db to pick it. Append and Remove reuse
 * statements prepared at opening, while Pending prepares its own for each call.
 */
#include "platform/sqlite/sqlite_outbox.h"

#include <sqlite3.h>

#include <string>
#include <system_error>

#include "platform/core/log.h"

namespace sk {
namespace {

// Runs on every opening, so it must be harmless on an existing database. AUTOINCREMENT keeps
// SQLite from reusing the id of a deleted row, so an old id can't remove a newer record, and
// ordering by id gives the order of appending.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    // A record must survive the process being killed, not the machine losing power: the
    // WAL's writes reach the operating system at each commit without an fsync per record.
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL,"
    " content_type TEXT NOT NULL, body BLOB NOT NULL, after_previous INTEGER NOT NULL);";

struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

// Takes the length from SQLite and not from a terminator, so zero bytes in a body survive. A
// zero-length blob comes back as a null pointer and becomes an empty string.
std::string Column(sqlite3_stmt* s, int i) {
    const void* p = sqlite3_column_blob(s, i);
    const int n = sqlite3_column_bytes(s, i);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

}  // namespace

// A null db means the memory store is in use; a non-null one after construction means both
// statements are ready.
struct SqliteOutboxStore::Impl {
    std::filesystem::path path;
    sqlite3* db = nullptr;
    Stmt insert, remove;
    MemoryOutboxStore memory;  // when there is no usable file

    ~Impl() { Close(); }

    void Close() {
        sqlite3_finalize(insert.s);
        sqlite3_finalize(remove.s);
        // Cleared because the Stmt destructors run after ~Impl's body and would otherwise finalize
        // the same statements twice. Finalizing null does nothing, so Close may be called
        // repeatedly.
        insert.s = remove.s = nullptr;
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string Err() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    bool Open(std::string& why) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            // The message is read before Close because it belongs to the handle, which SQLite
            // usually provides even when opening fails and which must still be closed.
            why = Err();
            Close();
            return false;
        }
        // Waits up to two seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db, 2000);
        char* msg = nullptr;
        if (sqlite3_exec(db, kSchema, nullptr, nullptr, &msg) != SQLITE_OK ||
            sqlite3_prepare_v2(db, "INSERT INTO outbox(url, content_type, body, after_previous) VALUES(?,?,?,?)", -1,
                               &insert.s, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, "DELETE FROM outbox WHERE id=?", -1, &remove.s, nullptr) != SQLITE_OK) {
            // Only sqlite3_exec sets msg; when a prepare fails it is still null and the text comes
            // from the handle.
            why = msg ? msg : Err();
            sqlite3_free(msg);
            Close();
            return false;
        }
        return true;
    }
};

SqliteOutboxStore::SqliteOutboxStore(std::filesystem::path path) : impl_(std::make_unique<Impl>()) {
    impl_->path = std::move(path);
    std::string why;
    if (impl_->Open(why)) return;
    std::error_code ec;
    std::filesystem::path aside = impl_->path;
    aside += ".bad";
    // Moving the unusable file aside frees its name for a new database and keeps the old content.
    // If the rename fails, no second opening is tried and the store stays in memory.
    std::filesystem::rename(impl_->path, aside, ec);
    LogError("Outbox: cannot use " + impl_->path.string() + " (" + why + ")" +
             (ec ? std::string() : "; moved to " + aside.string() + ", starting afresh"));
    if (!ec && impl_->Open(why)) return;
    // `why` holds the second opening's error if there was one, otherwise the first.
    LogError("Outbox: records are kept in memory only for this run (" + why + ")");
}

SqliteOutboxStore::~SqliteOutboxStore() = default;

bool SqliteOutboxStore::IsPersistent() const { return impl_->db != nullptr; }

std::optional<int64_t> SqliteOutboxStore::Append(const OutboxRecord& r) {
    if (!impl_->db) return impl_->memory.Append(r);
    sqlite3_stmt* s = impl_->insert.s;
    sqlite3_bind_text(s, 1, r.url.data(), static_cast<int>(r.url.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, r.contentType.data(), static_cast<int>(r.contentType.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 3, r.body.data(), static_cast<int>(r.body.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 4, r.afterPrevious ? 1 : 0);
    // The result is kept before the reset, which readies the statement for the next call. Clearing
    // the bindings then releases the copies SQLite made of the record's strings.
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) {
        LogError("Outbox: store write failed: " + impl_->Err());
        return std::nullopt;
    }
    // The id column is an INTEGER PRIMARY KEY, hence the same as the rowid, so this is the value
    // Remove expects.
    return sqlite3_last_insert_rowid(impl_->db);
}

void SqliteOutboxStore::Remove(int64_t id) {
    if (!impl_->db) {
        impl_->memory.Remove(id);
        return;
    }
    sqlite3_stmt* s = impl_->remove.s;
    sqlite3_bind_int64(s, 1, id);
    // Deleting an id that isn't in the table also ends in SQLITE_DONE, so removing a record twice
    // logs nothing.
    if (sqlite3_step(s) != SQLITE_DONE) LogError("Outbox: store delete failed: " + impl_->Err());
    sqlite3_reset(s);
}

// Reading leaves the rows in place, so a record is returned again by later calls, and by later
// runs when stored on disk, until Remove is called for it.
std::vector<OutboxRecord> SqliteOutboxStore::Pending() {
    if (!impl_->db) return impl_->memory.Pending();
    std::vector<OutboxRecord> out;
    Stmt st;
    if (sqlite3_prepare_v2(impl_->db, "SELECT id, url, content_type, body, after_previous FROM outbox ORDER BY id",
                           -1, &st.s, nullptr) != SQLITE_OK) {
        LogError("Outbox: store read failed: " + impl_->Err());
        return out;
    }
    while (sqlite3_step(st.s) == SQLITE_ROW)
        out.push_back(OutboxRecord{sqlite3_column_int64(st.s, 0), Column(st.s, 1), Column(st.s, 2), Column(st.s, 3),
                                   sqlite3_column_int(st.s, 4) != 0});
    return out;
}

}  // namespace sk
