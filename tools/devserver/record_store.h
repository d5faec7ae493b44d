#pragma once
// Received records in SQLite (WAL). Safe to call from several server threads.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace sk::devserver {

struct NewRecord {
    std::int64_t receivedMs = 0;  // Unix time, milliseconds
    std::string path;
    std::string kind;
    std::string event;  // log event type or menu name; empty when the record has none
    std::string remote;
    std::string contentType;
    std::string body;  // bytes exactly as received
    bool isJson = false;
};

// Listings hold at most this much of each body (a record of 1 MiB is whole only on its own).
inline constexpr std::int64_t kListedBodyBytes = 64 * 1024;

struct Record : NewRecord {
    std::int64_t id = 0;
    std::int64_t bodyBytes = 0;  // the whole body's size; `body` is cut to kListedBodyBytes in listings
    std::string receivedAt;  // UTC, "2024-05-01T12:00:00.123Z"
};

struct RecordFilter {
    std::string kind;   // empty: every kind
    std::string event;  // empty: every event
    std::string text;     // empty: any record; else its body, path or event contains these bytes
    std::string version;  // empty: any; else the body's "gameVersion" or "GameVersion"
    std::int64_t fromMs = 0;  // received at or after (Unix ms); 0: no bound
    std::int64_t toMs = 0;    // received before (Unix ms); 0: no bound
};

struct StoreStats {
    std::int64_t count = 0;
    std::int64_t lastId = 0;
};

class RecordStore {
public:
    // Opens or creates the database; throws std::runtime_error with a readable message.
    explicit RecordStore(const std::filesystem::path& file);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Returns the new record's id; throws std::runtime_error when it could not be stored.
    [[nodiscard]] std::int64_t Insert(const NewRecord& record);
    // Records with id > afterId in arrival order (bodies cut, as in every listing).
    [[nodiscard]] std::vector<Record> After(const RecordFilter& filter, std::int64_t afterId, int limit);
    // Records with id < beforeId (0: from the newest), newest first.
    [[nodiscard]] std::vector<Record> Before(const RecordFilter& filter, std::int64_t beforeId, int limit);
    [[nodiscard]] std::optional<Record> Get(std::int64_t id);
    [[nodiscard]] StoreStats Stats();
    // Every game version the stored records carry, sorted.
    [[nodiscard]] std::vector<std::string> Versions();

private:
    void Exec(const char* sql);
    [[nodiscard]] std::vector<Record> Select(const std::string& sql, const RecordFilter& filter,
                                             std::int64_t boundId, int limit);

    std::mutex mutex;
    sqlite3* db = nullptr;
};

[[nodiscard]] std::string FormatUtcMillis(std::int64_t unixMillis);

}  // namespace sk::devserver
