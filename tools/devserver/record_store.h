#pragma once
// Received records: the store interface the server, the pages and the dashboard read through,
// and the choice of backend by the --db value (an SQLite file, or a postgresql:// address).
// Every implementation is safe to call from several server threads.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// How inserts that arrive together are written: one transaction holds up to `maxRecords`
// of those waiting; records that arrive while a transaction is being written form the next
// one. With a `window`, a writer whose last batch held more than one record also waits that
// long for more before it writes (0 by default: on this machine waiting cost more than it
// gained, see docs/telemetry.md). A lone record is written at once.
struct BatchSettings {
    int maxRecords = 500;
    std::chrono::microseconds window{0};
};

class RecordStore {
public:
    virtual ~RecordStore() = default;

    // Returns the new record's id once it is committed; throws std::runtime_error when it
    // could not be stored.
    [[nodiscard]] virtual std::int64_t Insert(const NewRecord& record) = 0;
    // Records with id > afterId in arrival order (bodies cut, as in every listing).
    [[nodiscard]] virtual std::vector<Record> After(const RecordFilter& filter, std::int64_t afterId, int limit) = 0;
    // Records with id < beforeId (0: from the newest), newest first.
    [[nodiscard]] virtual std::vector<Record> Before(const RecordFilter& filter, std::int64_t beforeId, int limit) = 0;
    [[nodiscard]] virtual std::optional<Record> Get(std::int64_t id) = 0;
    [[nodiscard]] virtual StoreStats Stats() = 0;
    // Every game version the stored records carry, sorted.
    [[nodiscard]] virtual std::vector<std::string> Versions() = 0;
};

// True for "postgresql://..." and "postgres://..." (any other value names an SQLite file).
[[nodiscard]] bool IsPostgresLocation(const std::string& location);
// The location as it may be shown: a database address with its password replaced by "***".
[[nodiscard]] std::string MaskedLocation(const std::string& location);
// `text` (an error message, say) with the password of the database address `location`
// replaced by "***" wherever it appears.
[[nodiscard]] std::string MaskSecret(std::string text, const std::string& location);

// Opens (and creates when missing) the store `location` names. Throws std::runtime_error with
// a readable message, in which a password never appears, when it cannot be opened or reached.
[[nodiscard]] std::unique_ptr<RecordStore> OpenRecordStore(const std::string& location,
                                                           const BatchSettings& batching = {});

[[nodiscard]] std::string FormatUtcMillis(std::int64_t unixMillis);

}  // namespace sk::devserver
