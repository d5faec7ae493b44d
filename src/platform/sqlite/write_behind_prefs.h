#pragma once
// A preference store whose writes never wait for the disk on the calling (main) thread.
// Every value lives in memory, loaded from the SQLite store at open: gets are served from
// there. What the game writes during a frame is handed at the frame's end (EndFrame) to a
// writer thread, which commits it in one transaction of the SQLite store; the next EndFrame
// waits, when it has to, until that transaction is durable. So a value the game has seen
// stored survives a kill of the process once the frame after the one that stored it has
// ended, and every frame's writes reach the disk whole or not at all, in order. Sets return
// true: a write the store fails to commit is logged by the writer and kept in memory, and is
// tried again with the next frame's writes.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/prefs.h"

namespace sk {

class SqlitePrefs;

class WriteBehindPrefs final : public IPrefs {
public:
    explicit WriteBehindPrefs(std::unique_ptr<SqlitePrefs> store);
    // Commits everything written so far and stops the writer.
    ~WriteBehindPrefs() override;
    WriteBehindPrefs(const WriteBehindPrefs&) = delete;
    WriteBehindPrefs& operator=(const WriteBehindPrefs&) = delete;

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

    // The frame boundary: hands this frame's writes to the writer, then waits until the
    // writes handed over at the previous boundary are durable (usually long done).
    void EndFrame();
    // Hands everything over and waits until all of it is durable.
    void Flush();
    // Transactions committed so far (each holds one or more frames' writes).
    [[nodiscard]] uint64_t commits() const;

private:
    struct Write {
        enum class Kind : uint8_t { Set, Delete, DeleteAll };
        Kind kind = Kind::Set;
        PrefEntry entry;  // the key alone for Delete
    };
    void Record(Write w);
    void HandOver();  // with mu_ held
    void WaitFor(std::unique_lock<std::mutex>& lock, uint64_t batch);
    void WriterLoop();
    bool Commit(const std::vector<Write>& writes);

    std::unique_ptr<SqlitePrefs> store_;  // used by the writer thread only, once it runs
    std::map<std::string, PrefEntry, std::less<>> values_;
    std::vector<Write> frame_;  // this frame's writes, main thread only

    mutable std::mutex mu_;
    std::condition_variable wake_, done_;
    std::vector<Write> queued_;
    uint64_t handed_ = 0, committed_ = 0, commits_ = 0;
    bool stop_ = false;
    std::thread writer_;
};

}  // namespace sk
