#pragma once
// Preference store in an SQLite file (WAL journal, synchronous=FULL): a set returns
// only after its transaction is on disk, so an acknowledged value survives a kill -9
// (or a power cut) at any instant.
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/core/log.h"
#include "platform/services/prefs.h"

namespace sk {

enum class PrefsOpenMode {
    ReadWrite,  // opens or creates, moves a damaged file aside (see the constructor)
    Inspect,    // opens read-only and changes nothing on disk, whatever it finds
};

enum class SaveProblem {
    None,
    ReadOnly,  // the file (or its folder) cannot be written: nothing will be saved this run
    Failing,   // writes fail (a full disk, an I/O error) or the store runs in memory
};

class SqlitePrefs final : public IPrefs {
public:
    // Opens or creates the store at `path`. A file that is not a store of this kind or
    // fails its integrity check is renamed to "<path>.bad-YYYYMMDD-HHMMSS" (with its -wal
    // and -shm files), an error line is logged and an empty store is created in its place.
    // A sound store that cannot be written (a read-only file) is kept and read; what is set
    // is kept in memory. When the file cannot be opened at all (or is locked by another
    // process), the store runs in memory and says so in the log. In Inspect mode nothing
    // is created, moved or written: a store that cannot be read as it is stays closed and
    // OpenProblem() says why.
    explicit SqlitePrefs(std::filesystem::path path, PrefsOpenMode mode = PrefsOpenMode::ReadWrite);
    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    // Ints are stored as 64-bit values; see ClampStoredInt. A set that cannot be written
    // (read-only file, full disk) returns false after one error line and keeps the value in
    // memory: reads return it, and it is written with the next set, transaction or
    // RetryPending once the store can take it again. What was stored before stays.
    [[nodiscard]] int GetInt(std::string_view key, int defaultValue = 0) override;
    [[nodiscard]] float GetFloat(std::string_view key, float defaultValue = 0.0f) override;
    [[nodiscard]] std::string GetString(std::string_view key, std::string_view defaultValue = {}) override;
    bool SetInt(std::string_view key, int value) override;
    bool SetFloat(std::string_view key, float value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    // One SQLite transaction (BEGIN IMMEDIATE ... COMMIT, synced once at the commit).
    [[nodiscard]] bool HasKey(std::string_view key) override;
    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;
    [[nodiscard]] std::vector<PrefEntry> AllEntries() override;
    // Every entry as a get would read it: a number that is stored as text (or as nothing) is
    // left out, so that a get of it gives the caller's default (with its error line).
    [[nodiscard]] std::vector<PrefEntry> ReadableEntries();
    // One SQLite transaction (BEGIN IMMEDIATE ... COMMIT).
    bool Transaction(std::function<void()> writes) override;

    // False when the store fell back to memory (nothing will persist).
    [[nodiscard]] bool IsPersistent() const;
    // Where a damaged file was moved at open; empty when nothing was moved.
    [[nodiscard]] const std::filesystem::path& MovedAsidePath() const;
    // Why the file could not be opened as a sound store; empty when it was.
    [[nodiscard]] const std::string& OpenProblem() const;

    [[nodiscard]] SaveProblem Problem() const;
    // The problem the player has not been told about yet, once per kind and run.
    [[nodiscard]] SaveProblem TakeNotice();
    // Writes what is waiting in memory; true when nothing is left waiting.
    bool RetryPending();
    // Sends the lines that writes log (a failure to save, saving working again) to `sink`
    // instead of the console: a store written from another thread hands them to the main one.
    void RouteWriteLog(LogSink sink);

private:
    [[nodiscard]] std::vector<PrefEntry> Entries(bool readableOnly);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sk
