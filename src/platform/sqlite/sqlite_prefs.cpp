#include "platform/sqlite/sqlite_prefs.h"

#include <sqlite3.h>

#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "platform/core/clock.h"
#include "platform/core/log.h"

namespace sk {
namespace {

// Marks a database as one of our preference stores ("SKPR").
constexpr int kApplicationId = 0x534B5052;
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 2000;

enum class OpenResult { Ok, NotAStore, Unavailable };

struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

// Resets the statement and clears its bindings when the caller is done with it.
class Use {
public:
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

std::string TimeSuffix() {
    DateTime t = GetClock().Utc();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

}  // namespace

struct SqlitePrefs::Impl {
    std::filesystem::path path;
    std::filesystem::path movedAside;
    sqlite3* db = nullptr;
    Stmt get, setInt, setFloat, setString, del, delAll, all;

    ~Impl() { Close(); }

    void Close() {
        for (Stmt* st : {&get, &setInt, &setFloat, &setString, &del, &delAll, &all}) {
            sqlite3_finalize(st->s);
            st->s = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string Err() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Single-value query helper for the open-time checks; nullopt when the query fails.
    std::optional<std::string> QueryText(const char* sql) {
        Stmt st;
        if (sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr) != SQLITE_OK) return std::nullopt;
        int rc = sqlite3_step(st.s);
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st.s, 0);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        }
        if (rc == SQLITE_DONE) return std::string();
        return std::nullopt;
    }

    static bool IsDamage(int rc) {
        rc &= 0xff;
        return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT;
    }

    OpenResult Fail(std::string& why, std::string text, OpenResult r) {
        why = std::move(text);
        Close();
        return r;
    }

    // A failed query on an existing file: damage means "not a store", anything else
    // (a lock held elsewhere, no memory) must not cost the file.
    OpenResult QueryFailed(std::string& why) {
        int rc = sqlite3_errcode(db);
        return Fail(why, Err(), IsDamage(rc) ? OpenResult::NotAStore : OpenResult::Unavailable);
    }

    OpenResult Open(const std::string& file, std::string& why) {
        const bool inMemory = file == ":memory:";
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) return Fail(why, "cannot open: " + Err(), OpenResult::NotAStore);
        // SQLite silently opens a file it may not write read-only; every set would then fail.
        if (sqlite3_db_readonly(db, "main") == 1) return Fail(why, "the file is read-only", OpenResult::NotAStore);
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);

        // Checked before anything is written, so a foreign file is moved aside unchanged.
        // The first read of the file: a non-database fails here.
        std::optional<std::string> appId = QueryText("PRAGMA application_id");
        if (!appId) return QueryFailed(why);
        std::optional<std::string> tables = QueryText("SELECT count(*) FROM sqlite_schema");
        if (!tables) return QueryFailed(why);
        const bool fresh = *appId == "0" && *tables == "0";
        if (!fresh && *appId != std::to_string(kApplicationId))
            return Fail(why, "not a preference store (application id " + *appId + ")", OpenResult::NotAStore);

        std::optional<std::string> check = QueryText("PRAGMA integrity_check");
        if (!check) return QueryFailed(why);
        if (*check != "ok") return Fail(why, "integrity check failed: " + *check, OpenResult::NotAStore);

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
            if (!Exec(sql.c_str())) return Fail(why, "cannot create the store: " + Err(), OpenResult::Unavailable);
        }
        if (!Prepare(why)) {
            Close();
            return OpenResult::NotAStore;
        }
        return OpenResult::Ok;
    }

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

    void MoveAside() {
        std::string suffix = ".bad-" + TimeSuffix();
        std::filesystem::path target = path;
        target += suffix;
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
        for (const char* side : {"-wal", "-shm"}) {
            std::filesystem::path from = path;
            from += side;
            std::filesystem::path to = target;
            to += side;
            if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, to, ec);
        }
    }

    void OpenOrRecover() {
        std::string why;
        OpenResult r = Open(path.string(), why);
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
        }
    }

    bool Step(sqlite3_stmt* s, const char* what) {
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
        LogError(std::string("Preferences: ") + what + " failed: " + Err());
        return false;
    }

    // Returns the stored type of key, leaving the row on `get` for the caller; nullopt if absent.
    std::optional<PrefType> Find(std::string_view key) {
        if (!get.s) return std::nullopt;
        sqlite3_bind_text(get.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(get.s);
        if (rc == SQLITE_ROW) return static_cast<PrefType>(sqlite3_column_int(get.s, 0));
        if (rc != SQLITE_DONE) LogError("Preferences: read failed: " + Err());
        return std::nullopt;
    }

    bool Set(sqlite3_stmt* s, std::string_view key) {
        if (!s) return false;
        Use use(s);
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        return Step(s, "write");
    }
};

SqlitePrefs::SqlitePrefs(std::filesystem::path path) : impl_(std::make_unique<Impl>()) {
    impl_->path = std::move(path);
    impl_->OpenOrRecover();
}

SqlitePrefs::~SqlitePrefs() = default;

bool SqlitePrefs::IsPersistent() const {
    if (!impl_->db) return false;
    const char* file = sqlite3_db_filename(impl_->db, "main");
    return file && *file;
}

const std::filesystem::path& SqlitePrefs::MovedAsidePath() const { return impl_->movedAside; }

int SqlitePrefs::GetInt(std::string_view key, int defaultValue) {
    Use use(impl_->get.s);
    auto t = impl_->Find(key);
    return t == PrefType::Int ? sqlite3_column_int(impl_->get.s, 1) : defaultValue;
}

float SqlitePrefs::GetFloat(std::string_view key, float defaultValue) {
    Use use(impl_->get.s);
    auto t = impl_->Find(key);
    return t == PrefType::Float ? static_cast<float>(sqlite3_column_double(impl_->get.s, 2)) : defaultValue;
}

std::string SqlitePrefs::GetString(std::string_view key, std::string_view defaultValue) {
    Use use(impl_->get.s);
    auto t = impl_->Find(key);
    if (t != PrefType::String) return std::string(defaultValue);
    const void* p = sqlite3_column_blob(impl_->get.s, 3);
    int n = sqlite3_column_bytes(impl_->get.s, 3);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

bool SqlitePrefs::SetInt(std::string_view key, int value) {
    if (impl_->setInt.s) sqlite3_bind_int(impl_->setInt.s, 2, value);
    return impl_->Set(impl_->setInt.s, key);
}

bool SqlitePrefs::SetFloat(std::string_view key, float value) {
    if (impl_->setFloat.s) sqlite3_bind_double(impl_->setFloat.s, 2, static_cast<double>(value));
    return impl_->Set(impl_->setFloat.s, key);
}

bool SqlitePrefs::SetString(std::string_view key, std::string_view value) {
    if (impl_->setString.s)
        sqlite3_bind_text(impl_->setString.s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return impl_->Set(impl_->setString.s, key);
}

bool SqlitePrefs::HasKey(std::string_view key) {
    Use use(impl_->get.s);
    return impl_->Find(key).has_value();
}

bool SqlitePrefs::DeleteKey(std::string_view key) { return impl_->Set(impl_->del.s, key); }

bool SqlitePrefs::DeleteAll() {
    if (!impl_->delAll.s) return false;
    Use use(impl_->delAll.s);
    return impl_->Step(impl_->delAll.s, "delete");
}

std::vector<PrefEntry> SqlitePrefs::AllEntries() {
    std::vector<PrefEntry> out;
    sqlite3_stmt* s = impl_->all.s;
    if (!s) return out;
    Use use(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        PrefEntry e;
        const void* k = sqlite3_column_blob(s, 0);
        e.key.assign(k ? static_cast<const char*>(k) : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        e.type = static_cast<PrefType>(sqlite3_column_int(s, 1));
        switch (e.type) {
            case PrefType::Int: e.intValue = sqlite3_column_int(s, 2); break;
            case PrefType::Float: e.floatValue = static_cast<float>(sqlite3_column_double(s, 3)); break;
            case PrefType::String: {
                const void* v = sqlite3_column_blob(s, 4);
                e.stringValue.assign(v ? static_cast<const char*>(v) : "",
                                     static_cast<size_t>(sqlite3_column_bytes(s, 4)));
                break;
            }
        }
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) LogError("Preferences: listing failed: " + impl_->Err());
    return out;
}

bool SqlitePrefs::Batch(const std::function<bool()>& writes) {
    if (!impl_->db) return false;
    if (!impl_->Exec("BEGIN IMMEDIATE")) {
        LogError("Preferences: cannot begin a write: " + impl_->Err());
        return false;
    }
    if (writes() && impl_->Exec("COMMIT")) return true;
    LogError("Preferences: a batch of writes was not stored: " + impl_->Err());
    (void)impl_->Exec("ROLLBACK");
    return false;
}

}  // namespace sk
