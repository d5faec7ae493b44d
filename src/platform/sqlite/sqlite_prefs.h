#pragma once
// Preference store in an SQLite file (WAL journal, synchronous=FULL): a set returns
// only after its transaction is on disk, so an acknowledged value survives a kill -9
// (or a power cut) at any instant.
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/services/prefs.h"

namespace sk {

class SqlitePrefs final : public IPrefs {
public:
    // Opens or creates the store at `path`. A file that is not a store of this kind,
    // fails its integrity check or cannot be opened is renamed to
    // "<path>.bad-YYYYMMDD-HHMMSS" (with its -wal and -shm files), an error line is
    // logged and an empty store is created in its place. When even that fails (or the
    // file is locked by another process), the store runs in memory and says so in the log.
    explicit SqlitePrefs(std::filesystem::path path);
    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    [[nodiscard]] int GetInt(std::string_view key, int defaultValue = 0) override;
    [[nodiscard]] float GetFloat(std::string_view key, float defaultValue = 0.0f) override;
    [[nodiscard]] std::string GetString(std::string_view key, std::string_view defaultValue = {}) override;
    bool SetInt(std::string_view key, int value) override;
    bool SetFloat(std::string_view key, float value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    [[nodiscard]] bool HasKey(std::string_view key) override;
    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;
    [[nodiscard]] std::vector<PrefEntry> AllEntries() override;

    // False when the store fell back to memory (nothing will persist).
    [[nodiscard]] bool IsPersistent() const;
    // Where a damaged file was moved at open; empty when nothing was moved.
    [[nodiscard]] const std::filesystem::path& MovedAsidePath() const;
    // Runs `writes` (sets and deletes on this store, true when all went in) as one
    // transaction: on true every one of them is durable, on false none is kept.
    bool Batch(const std::function<bool()>& writes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sk
