/*
 * Keeps typed key-value preferences in one SQLite table and holds in memory what the file refuses
 * to take. Opening checks the file first; outside Inspect mode an unusable one is moved aside or
 * replaced by a memory database for the run. A set or delete becomes a PendingOp that Write passes
 * to a prepared statement; on failure it lands in `pending`, which reads consult before the table.
 * The next write, transaction or RetryPending tries to store the waiting operations ahead of
 * anything newer. Calls on one store must not overlap between threads, because the connection is
 * opened without SQLite's own locking.
 */
#include "platform/sqlite/sqlite_prefs.h"

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "platform/core/clock.h"
#include "platform/core/log.h"

namespace sk {
namespace {

// Marks a database as one of our preference stores ("SKPR").
constexpr int kApplicationId = 0x534B5052;
// Written as user_version when a new store is created.
constexpr int kSchemaVersion = 1;
// How long a statement waits for another connection's lock before it fails; a write can block its
// calling thread this long.
constexpr int kBusyTimeoutMs = 2000;

// NotAStore lets OpenOrRecover rename the file. Unavailable leaves it in place, because the cause
// may lie outside it (a lock, permissions, no memory).
enum class OpenResult { Ok, NotAStore, Unavailable };

// Owns one prepared statement. sqlite3_finalize accepts null, so one that was never prepared, or
// that Close has already finalized, needs no check.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

// Resets the statement and clears its bindings when the caller is done with it.
class Use {
public:
    // Null is accepted, since a store that failed to open has no statements. The reset matters for
    // reads: a SELECT left standing on a row keeps its read transaction open.
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
        if (!s_) return;
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    sqlite3_stmt* s_;
};

// UTC time as YYYYMMDD-HHMMSS: 15 characters and the terminator, which fit the 32-byte buffer.
std::string TimeSuffix() {
    DateTime t = GetClock().Utc();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

}  // namespace

// A write kept in memory until the file takes it: a value, a deleted key (no value) or a
// cleared store (clearAll).
struct PendingOp {
    // Apply and Keep test this flag first; a clear carries an empty key and no value.
    bool clearAll = false;
    std::string key;
    std::optional<PrefEntry> value;
};

// The connection, its statements and the writes still waiting. When nothing could be opened, db
// and the statements are null: reads then give defaults or waiting values, and writes are kept in
// `pending`.
struct SqlitePrefs::Impl {
    std::filesystem::path path;
    std::filesystem::path movedAside;
    PrefsOpenMode mode = PrefsOpenMode::ReadWrite;
    std::string openProblem;
    sqlite3* db = nullptr;
    Stmt get, setInt, setFloat, setString, del, delAll, all;

    // Writes the file has not taken yet; reads see them first.
    std::map<std::string, std::optional<PrefEntry>, std::less<>> pending;
    // Set while a DeleteAll is waiting: `pending` then holds only writes made after it, and the
    // rows in the file count as deleted.
    bool pendingClearAll = false;
    SaveProblem problem = SaveProblem::None;
    // Indexed by SaveProblem, one flag for each of its three values.
    bool told[3] = {false, false, false};
    // 0 or 1: a nested Transaction joins the open one without raising it.
    int txDepth = 0;
    // Once true, the remaining writes of the transaction go to memory only and its end rolls back.
    bool txFailed = false;
    // The writes of the open transaction in call order, so that all of them can move to `pending`
    // if it does not commit.
    std::vector<PendingOp> txWrites;
    LogSink log;  // where the lines of writes go; empty: the console log

    ~Impl() { Close(); }

    void Say(LogLevel level, const std::string& line) const {
        if (log) log(level, line);
        else if (level == LogLevel::Error) LogError(line);
        else LogInfo(line);
    }

    // Statements go first, because sqlite3_close_v2 keeps the connection alive until its last
    // statement is finalized. The pointers are nulled so that the Stmt destructors, which run
    // after ~Impl, finalize nothing twice, and so that Open can be called again.
    void Close() {
        for (Stmt* st : {&get, &setInt, &setFloat, &setString, &del, &delAll, &all}) {
            sqlite3_finalize(st->s);
            st->s = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    // sqlite3_open_v2 leaves db null only when it cannot allocate the handle, hence the fixed
    // text. Close also nulls db, so the real message has to be read before it.
    std::string Err() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Query helper for the open-time checks: the first column of up to `maxRows` rows,
    // joined by "; "; nullopt when the query fails.
    std::optional<std::string> QueryText(const char* sql, int maxRows = 1) {
        Stmt st;
        if (sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr) != SQLITE_OK) return std::nullopt;
        std::string out;
        int rc, rows = 0;
        while (rows < maxRows && (rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st.s, 0);
            if (rows++ > 0) out += "; ";
            out += t ? reinterpret_cast<const char*>(t) : "";
        }
        // Stopping at maxRows leaves rc at SQLITE_ROW, so reaching the limit counts as success by
        // itself.
        if (rows == maxRows || rc == SQLITE_DONE) return out;
        return std::nullopt;
    }

    // Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267
    // & 0xff gives 11, SQLITE_CORRUPT.
    static bool IsDamage(int rc) {
        rc &= 0xff;
        return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT;
    }

    // Closes the connection so that the file can be renamed and Open tried again. `text` is taken
    // by value because callers build it from Err(), which needs the connection still open.
    OpenResult Fail(std::string& why, std::string text, OpenResult r) {
        why = std::move(text);
        Close();
        return r;
    }

    // A failed query on an existing file: damage means "not a store", anything else
    // (a lock held elsewhere, no memory) must not cost the file.
    OpenResult QueryFailed(std::string& why) {
        // Read straight after the failed query; another call on db could replace the code.
        int rc = sqlite3_errcode(db);
        return Fail(why, Err(), IsDamage(rc) ? OpenResult::NotAStore : OpenResult::Unavailable);
    }

    // Connects, identifies the file, checks it, switches the journal, creates the table if the
    // file is new and prepares the statements. Any result but Ok leaves db null and the reason in
    // `why`, so the caller may call it again.
    OpenResult Open(const std::string& file, std::string& why) {
        const bool inMemory = file == ":memory:";
        const bool inspect = mode == PrefsOpenMode::Inspect && !inMemory;
        const int flags = inspect ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        // NOMUTEX turns off SQLite's lock on the connection. WriteBehindPrefs fits this by leaving
        // the store to its writer thread once that runs.
        int rc = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        // Not proof of damage (no permission to read, a missing folder): the file stays.
        if (rc != SQLITE_OK) return Fail(why, "cannot open: " + Err(), OpenResult::Unavailable);
        // SQLite opens a file it may not write read-only. Such a store is still read; its
        // writes fail and are kept in memory (see Write).
        const bool readOnly = sqlite3_db_readonly(db, "main") == 1;
        // Result codes may be extended from here on, which is why IsDamage and NoteFailure mask
        // them.
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);

        // Checked before anything is written, so a foreign file is moved aside unchanged.
        // The first read of the file: a non-database fails here.
        std::optional<std::string> appId = QueryText("PRAGMA application_id");
        if (!appId) return QueryFailed(why);
        std::optional<std::string> tables = QueryText("SELECT count(*) FROM sqlite_schema");
        if (!tables) return QueryFailed(why);
        // A new or zero-byte file reads as id 0 with no tables. A foreign SQLite file with id 0
        // but, say, 3 tables is not fresh, and the id test below refuses it.
        const bool fresh = *appId == "0" && *tables == "0";
        if (fresh && readOnly) return Fail(why, "an empty file that cannot be written", OpenResult::Unavailable);
        if (!fresh && *appId != std::to_string(kApplicationId))
            return Fail(why, "not a preference store (application id " + *appId + ")", OpenResult::NotAStore);

        // Up to ten of the problems SQLite lists (the first line alone only names the database).
        std::optional<std::string> check = QueryText("PRAGMA integrity_check", 10);
        if (!check) return QueryFailed(why);
        if (*check != "ok") return Fail(why, "integrity check failed: " + *check, OpenResult::NotAStore);
        if (readOnly) {
            // Preparing the INSERT and DELETE statements works on a read-only connection; they
            // fail when stepped, which sends their values to `pending`.
            if (!Prepare(why)) return Fail(why, why, OpenResult::NotAStore);
            // Noted at open, so the player can be told before the first write. Inspect asked for
            // read-only access, so there it is no problem.
            if (!inspect) NoteFailure(SQLITE_READONLY, "the file is read-only");
            return OpenResult::Ok;
        }

        std::optional<std::string> mode = QueryText("PRAGMA journal_mode=WAL");
        if (!mode) return QueryFailed(why);
        if (*mode != "wal" && !(inMemory && *mode == "memory"))
            return Fail(why, "cannot switch to WAL journal (got '" + *mode + "')", OpenResult::Unavailable);
        // FULL: each commit syncs the WAL, which makes a returned set durable even across
        // a power cut, not only across a killed process.
        if (!Exec("PRAGMA synchronous=FULL")) return QueryFailed(why);

        if (fresh) {
            // One transaction, so a crash here leaves either an empty file or a complete store.
            std::string sql = "BEGIN IMMEDIATE;"
                              "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL,"
                              " type INTEGER NOT NULL CHECK(type IN (0, 1, 2)),"
                              " ival INTEGER, fval REAL, sval TEXT) WITHOUT ROWID;"
                              "PRAGMA application_id=" +
                              std::to_string(kApplicationId) + ";PRAGMA user_version=" +
                              std::to_string(kSchemaVersion) + ";COMMIT;";
            // If a statement failed inside the transaction, closing the connection rolls it back.
            if (!Exec(sql.c_str())) return Fail(why, "cannot create the store: " + Err(), OpenResult::Unavailable);
        }
        if (!Prepare(why)) {
            Close();
            return OpenResult::NotAStore;
        }
        return OpenResult::Ok;
    }

    // Preparing also tests the layout: a missing table or column fails here instead of at a later
    // read or write. Statements prepared before the failing one are finalized by Close.
    bool Prepare(std::string& why) {
        struct {
            Stmt* st;
            const char* sql;
        } list[] = {
            {&get, "SELECT type, ival, fval, sval FROM prefs WHERE key = ?1"},
            {&setInt, "INSERT OR REPLACE INTO prefs(key, type, ival, fval, sval) VALUES(?1, 0, ?2, NULL, NULL)"},
            {&setFloat, "INSERT OR REPLACE INTO prefs(key, type, ival, fval, sval) VALUES(?1, 1, NULL, ?2, NULL)"},
            {&setString, "INSERT OR REPLACE INTO prefs(key, type, ival, fval, sval) VALUES(?1, 2, NULL, NULL, ?2)"},
            {&del, "DELETE FROM prefs WHERE key = ?1"},
            {&delAll, "DELETE FROM prefs"},
            {&all, "SELECT key, type, ival, fval, sval FROM prefs ORDER BY key"},
        };
        for (auto& e : list) {
            if (sqlite3_prepare_v3(db, e.sql, -1, SQLITE_PREPARE_PERSISTENT, &e.st->s, nullptr) != SQLITE_OK) {
                why = "unexpected table layout: " + Err();
                return false;
            }
        }
        return true;
    }

    // Needs the connection closed. When the rename fails, movedAside stays empty, the file stays
    // put and OpenOrRecover turns to memory.
    void MoveAside() {
        std::string suffix = ".bad-" + TimeSuffix();
        std::filesystem::path target = path;
        target += suffix;
        // Two moves within one second would share a name, so the second gets "-2" and the next
        // "-3".
        for (int n = 2; std::filesystem::exists(target); ++n) {
            target = path;
            target += suffix + "-" + std::to_string(n);
        }
        std::error_code ec;
        std::filesystem::rename(path, target, ec);
        if (ec) {
            LogError("Preferences: cannot move the damaged store aside: " + ec.message());
            return;
        }
        movedAside = target;
        // SQLite finds these two files by the database's name. They follow it so that the moved
        // copy keeps commits not yet merged into it and the new store does not meet an old log.
        for (const char* side : {"-wal", "-shm"}) {
            std::filesystem::path from = path;
            from += side;
            std::filesystem::path to = target;
            to += side;
            if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, to, ec);
        }
    }

    // Makes up to three attempts: the file, a new file once an unusable one was moved, and a
    // memory database. openProblem keeps the first reason even when the second attempt succeeds.
    void OpenOrRecover() {
        std::string why;
        OpenResult r = Open(path.string(), why);
        if (r != OpenResult::Ok) openProblem = why;
        if (mode == PrefsOpenMode::Inspect) return;
        if (r == OpenResult::NotAStore && std::filesystem::exists(path)) {
            MoveAside();
            if (!movedAside.empty()) {
                LogError("Preferences: the store " + path.string() + " is unusable (" + why + "); moved to " +
                         movedAside.string() + ", starting with an empty store");
                r = Open(path.string(), why);
            }
        }
        if (r != OpenResult::Ok) {
            LogError("Preferences: cannot open " + path.string() + " (" + why +
                     "); values are kept in memory only for this run");
            r = Open(":memory:", why);
            // Lets TakeNotice report that nothing is being saved. NoteFailure then stays silent,
            // as the error line above has already been logged.
            problem = SaveProblem::Failing;
        }
    }

    // --- writes that the file may not take -------------------------------------------

    bool Waiting() const { return pendingClearAll || !pending.empty(); }

    // The first failure of a run of them is logged and noted for the player.
    void NoteFailure(int rc, const std::string& what) {
        if (problem != SaveProblem::None) return;
        problem = (rc & 0xff) == SQLITE_READONLY ? SaveProblem::ReadOnly : SaveProblem::Failing;
        Say(LogLevel::Error, "Preferences: cannot save to " + path.string() + " (" + what +
                 "); values are kept in memory and written when the store can take them");
    }

    // Folds an operation into the waiting state, which holds one final value per key: set a,
    // clear, set b leaves pendingClearAll and b alone. Keeping the same sequence twice ends in the
    // same state, which Transaction relies on.
    void Keep(const PendingOp& op) {
        if (op.clearAll) {
            pending.clear();
            pendingClearAll = true;
        } else {
            pending.insert_or_assign(op.key, op.value);
        }
    }

    // The write itself; false (with the failure noted) when SQLite refused it.
    bool Apply(const PendingOp& op) {
        sqlite3_stmt* s = nullptr;
        if (op.clearAll) {
            s = delAll.s;
        } else if (!op.value) {
            s = del.s;
        } else {
            switch (op.value->type) {
                case PrefType::Int: s = setInt.s; break;
                case PrefType::Float: s = setFloat.s; break;
                case PrefType::String: s = setString.s; break;
            }
        }
        // Without a statement the store never opened; the callers keep the operation.
        if (!s) return false;
        Use use(s);
        if (!op.clearAll) sqlite3_bind_text(s, 1, op.key.data(), static_cast<int>(op.key.size()), SQLITE_TRANSIENT);
        if (op.value) {
            const PrefEntry& e = *op.value;
            if (e.type == PrefType::Int) sqlite3_bind_int64(s, 2, e.intValue);
            if (e.type == PrefType::Float) sqlite3_bind_double(s, 2, static_cast<double>(e.floatValue));
            if (e.type == PrefType::String)
                sqlite3_bind_text(s, 2, e.stringValue.data(), static_cast<int>(e.stringValue.size()), SQLITE_TRANSIENT);
        }
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
        NoteFailure(rc, Err());
        return false;
    }

    // True means SQLite took the write. Outside a transaction it is then committed; inside one it
    // can still be rolled back.
    bool Write(PendingOp op) {
        if (txDepth > 0) {
            txWrites.push_back(op);
            // After one failure no further statement of this transaction runs, but each write is
            // kept at once so that reads inside the transaction see it.
            if (!txFailed && !Apply(op)) txFailed = true;
            if (txFailed) Keep(op);
            return !txFailed;
        }
        // Older waiting writes must go first. With volume=3 waiting, writing volume=5 straight to
        // the file would leave reads returning 3, and the next retry would overwrite the 5.
        if (Waiting() && !RetryPending()) {
            Keep(op);
            return false;
        }
        if (Apply(op)) return true;
        Keep(op);
        return false;
    }

    // Stores all waiting writes or none: `pending` is emptied only after COMMIT, so a failure
    // halfway loses nothing. Returns true when nothing waits. Inside an open transaction it fails,
    // because SQLite refuses a second BEGIN.
    bool RetryPending() {
        if (!Waiting()) return true;
        if (!db || !get.s || !Exec("BEGIN IMMEDIATE")) return false;
        // The clear comes first because `pending` holds what was set after it; the other order
        // would delete those values too.
        bool ok = !pendingClearAll || Apply(PendingOp{true, {}, {}});
        for (const auto& [key, value] : pending) ok = ok && Apply(PendingOp{false, key, value});
        if (ok && Exec("COMMIT")) {
            Say(LogLevel::Info, "Preferences: saving works again; the values kept in memory are stored");
            pending.clear();
            pendingClearAll = false;
            problem = SaveProblem::None;
            return true;
        }
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then be
        // refused.
        Exec("ROLLBACK");
        return false;
    }

    // `writes` runs even when the file cannot take a transaction; its values then land in
    // `pending`. A nested call joins the open transaction, and its result tells only whether that
    // has failed so far.
    bool Transaction(const std::function<void()>& writes) {
        if (txDepth > 0) {
            if (writes) writes();
            return !txFailed;
        }
        txWrites.clear();
        // Older waiting writes are committed first, in a transaction of their own. While they are
        // stuck, the newer ones have to wait behind them.
        txFailed = !RetryPending();
        bool began = false;
        if (!txFailed) {
            began = Exec("BEGIN IMMEDIATE");
            if (!began) {
                NoteFailure(sqlite3_errcode(db), Err());
                txFailed = true;
            }
        }
        ++txDepth;
        try {
            if (writes) writes();
        } catch (...) {
            --txDepth;
            if (began) Exec("ROLLBACK");
            throw;
        }
        --txDepth;
        if (!txFailed) {
            if (Exec("COMMIT")) return true;
            NoteFailure(sqlite3_errcode(db), Err());
        }
        if (began) Exec("ROLLBACK");
        // None of it is in the file: all of it is kept, in order.
        for (const PendingOp& op : txWrites) Keep(op);
        txWrites.clear();
        return false;
    }

    // The waiting write of a key, if any: a pointer to its value (empty: deleted).
    const std::optional<PrefEntry>* Waiting(std::string_view key) const {
        static const std::optional<PrefEntry> kDeleted;
        auto it = pending.find(key);
        if (it != pending.end()) return &it->second;
        return pendingClearAll ? &kDeleted : nullptr;
    }

    // Returns the stored type of key, leaving the row on `get` for the caller; nullopt if absent.
    std::optional<PrefType> Find(std::string_view key) {
        // Callers create a Use first and read the columns before it ends, since the reset drops
        // the row.
        if (!get.s) return std::nullopt;
        sqlite3_bind_text(get.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(get.s);
        if (rc == SQLITE_ROW) return static_cast<PrefType>(sqlite3_column_int(get.s, 0));
        if (rc != SQLITE_DONE) LogError("Preferences: read failed: " + Err());
        return std::nullopt;
    }
};

SqlitePrefs::SqlitePrefs(std::filesystem::path path, PrefsOpenMode mode) : impl_(std::make_unique<Impl>()) {
    impl_->path = std::move(path);
    impl_->mode = mode;
    impl_->OpenOrRecover();
}

SqlitePrefs::~SqlitePrefs() = default;

// A memory database has no file name. A read-only file still counts as persistent here; Problem()
// tells that case.
bool SqlitePrefs::IsPersistent() const {
    if (!impl_->db) return false;
    const char* file = sqlite3_db_filename(impl_->db, "main");
    return file && *file;
}

const std::filesystem::path& SqlitePrefs::MovedAsidePath() const { return impl_->movedAside; }
const std::string& SqlitePrefs::OpenProblem() const { return impl_->openProblem; }
SaveProblem SqlitePrefs::Problem() const { return impl_->problem; }

// `told` is not reset, so a problem that clears and comes back is not reported a second time.
SaveProblem SqlitePrefs::TakeNotice() {
    const SaveProblem p = impl_->problem;
    bool& told = impl_->told[static_cast<int>(p)];
    if (p == SaveProblem::None || told) return SaveProblem::None;
    told = true;
    return p;
}

bool SqlitePrefs::RetryPending() { return impl_->RetryPending(); }

// The sink runs inside the write that logs, on that write's thread. Error lines from opening and
// reading bypass it.
void SqlitePrefs::RouteWriteLog(LogSink sink) { impl_->log = std::move(sink); }

namespace {
// A column read as a number must hold one: text there (a store edited by hand) is logged.
bool IsNumber(sqlite3_stmt* s, int col, std::string_view key) {
    // Column affinity turns numeric text such as '12' into a number on storing, while 'abc' stays
    // text. An INTEGER column can also hold 1.5 as a float, so both numeric types pass.
    const int t = sqlite3_column_type(s, col);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return true;
    ReportStoredValue(key, std::string("holds ") + (t == SQLITE_NULL ? "nothing" : "text") +
                               " where a number belongs; read as the default");
    return false;
}
}  // namespace

int SqlitePrefs::GetInt(std::string_view key, int defaultValue) {
    // A waiting delete, or a waiting value of another type, gives the default: the row in the file
    // is out of date by then.
    if (auto* w = impl_->Waiting(key)) return *w && (*w)->type == PrefType::Int ? (*w)->intValue : defaultValue;
    Use use(impl_->get.s);
    auto t = impl_->Find(key);
    // An absent key takes this path too, since nullopt compares unequal to Int.
    if (t != PrefType::Int || !IsNumber(impl_->get.s, 1, key)) return defaultValue;
    return ClampStoredInt(key, sqlite3_column_int64(impl_->get.s, 1));
}

float SqlitePrefs::GetFloat(std::string_view key, float defaultValue) {
    if (auto* w = impl_->Waiting(key)) return *w && (*w)->type == PrefType::Float ? (*w)->floatValue : defaultValue;
    Use use(impl_->get.s);
    auto t = impl_->Find(key);
    if (t != PrefType::Float || !IsNumber(impl_->get.s, 2, key)) return defaultValue;
    // Stored as a double widened from a float, so the cast back is exact: 0.1f returns as 0.1f.
    return static_cast<float>(sqlite3_column_double(impl_->get.s, 2));
}

std::string SqlitePrefs::GetString(std::string_view key, std::string_view defaultValue) {
    if (auto* w = impl_->Waiting(key))
        return *w && (*w)->type == PrefType::String ? (*w)->stringValue : std::string(defaultValue);
    Use use(impl_->get.s);
    auto t = impl_->Find(key);
    if (t != PrefType::String) return std::string(defaultValue);
    const void* p = sqlite3_column_blob(impl_->get.s, 3);
    int n = sqlite3_column_bytes(impl_->get.s, 3);
    // The type matched, so a null pointer (an empty blob or a NULL) reads as an empty string, not
    // as the default.
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// The key is given twice: PendingOp's copy names the row, and the entry's copy is what Entries
// returns while the write waits.
bool SqlitePrefs::SetInt(std::string_view key, int value) {
    return impl_->Write({false, std::string(key), PrefEntry{std::string(key), PrefType::Int, value, 0.0f, {}}});
}

bool SqlitePrefs::SetFloat(std::string_view key, float value) {
    return impl_->Write({false, std::string(key), PrefEntry{std::string(key), PrefType::Float, 0, value, {}}});
}

bool SqlitePrefs::SetString(std::string_view key, std::string_view value) {
    return impl_->Write(
        {false, std::string(key), PrefEntry{std::string(key), PrefType::String, 0, 0.0f, std::string(value)}});
}

// Asks for presence only: a key whose stored number is unreadable still counts.
bool SqlitePrefs::HasKey(std::string_view key) {
    if (auto* w = impl_->Waiting(key)) return w->has_value();
    Use use(impl_->get.s);
    return impl_->Find(key).has_value();
}

bool SqlitePrefs::DeleteKey(std::string_view key) { return impl_->Write({false, std::string(key), std::nullopt}); }

bool SqlitePrefs::DeleteAll() { return impl_->Write({true, {}, std::nullopt}); }

bool SqlitePrefs::Transaction(std::function<void()> writes) { return impl_->Transaction(writes); }

std::vector<PrefEntry> SqlitePrefs::AllEntries() { return Entries(false); }

std::vector<PrefEntry> SqlitePrefs::ReadableEntries() { return Entries(true); }

// Merges the table and the waiting writes in a map sorted by key. `pending` is applied last so
// that it wins, and a waiting delete removes its row. While a DeleteAll waits, the table is
// skipped.
std::vector<PrefEntry> SqlitePrefs::Entries(bool readableOnly) {
    std::map<std::string, PrefEntry, std::less<>> merged;
    sqlite3_stmt* s = impl_->all.s;
    if (s && !impl_->pendingClearAll) {
        Use use(s);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            PrefEntry e;
            const void* k = sqlite3_column_blob(s, 0);
            e.key.assign(k ? static_cast<const char*>(k) : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
            e.type = static_cast<PrefType>(sqlite3_column_int(s, 1));
            bool readable = true;
            switch (e.type) {
                case PrefType::Int:
                    readable = IsNumber(s, 2, e.key);
                    e.intValue = readable ? ClampStoredInt(e.key, sqlite3_column_int64(s, 2)) : 0;
                    break;
                case PrefType::Float:
                    readable = IsNumber(s, 3, e.key);
                    e.floatValue = readable ? static_cast<float>(sqlite3_column_double(s, 3)) : 0.0f;
                    break;
                case PrefType::String: {
                    const void* v = sqlite3_column_blob(s, 4);
                    e.stringValue.assign(v ? static_cast<const char*>(v) : "",
                                         static_cast<size_t>(sqlite3_column_bytes(s, 4)));
                    break;
                }
            }
            if (!readable && readableOnly) continue;
            // Copied first, because `e` is moved into the map by the same call.
            std::string key = e.key;
            merged.emplace(std::move(key), std::move(e));
        }
        // A listing that breaks off still returns the rows read so far.
        if (rc != SQLITE_DONE) LogError("Preferences: listing failed: " + impl_->Err());
    }
    for (const auto& [key, value] : impl_->pending) {
        if (value) merged.insert_or_assign(key, *value);
        else merged.erase(key);
    }
    std::vector<PrefEntry> out;
    out.reserve(merged.size());
    for (auto& [key, e] : merged) out.push_back(std::move(e));
    return out;
}

}  // namespace sk
