#pragma once
// The game's preference store: its writes never wait for the disk on the calling (main)
// thread. Every value lives in memory, loaded from the SQLite store at open, and gets are
// served from there. What the game writes during a frame is handed at the frame's end
// (EndFrame) to a writer thread, which commits it as one transaction of the SQLite store; the
// next EndFrame waits, only when it has to, until that transaction is durable. So a value the
// game has seen stored survives a kill of the process once the frame after the one that
// stored it has ended; a frame's writes reach the disk whole or not at all, in order, and a
// Transaction, which never spans frames, is never split.
//
// Sets return true. A commit the file refuses (a read-only file, a full disk) keeps the
// values in memory as the SQLite store does; they are written with the next frame's writes or
// at RetryPending once the file takes them again. What the writer logs and the save problem
// it meets reach the main thread: the lines at the next EndFrame, the problem through
// TakeNotice, once per kind and run.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/services/prefs.h"
#include "platform/sqlite/sqlite_prefs.h"

namespace sk {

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
    // The writes land in the same commit (they are in one frame). An exception out of
    // `writes` takes back what it had written, in memory and on the way to the disk.
    bool Transaction(std::function<void()> writes) override;

    // The frame boundary: hands this frame's writes to the writer, then waits until the
    // writes handed over at the previous boundary are durable (usually long done). Passes on
    // the lines the writer logged.
    void EndFrame();
    // Hands everything over and waits until all of it has been committed (or refused), and
    // until a retry asked for has been made.
    void Flush();
    // Asks the writer to try again to write what the file refused (returns at once).
    void RetryPending();
    // The save problem the player has not been told about yet, once per kind and run.
    [[nodiscard]] SaveProblem TakeNotice();

    // Transactions committed so far (each holds one or more frames' writes).
    [[nodiscard]] uint64_t commits() const;
    // Frame ends that had to wait for the writer (its previous commit was not done yet).
    [[nodiscard]] uint64_t waits() const;

private:
    struct Write {
        enum class Kind : uint8_t { Set, Delete, DeleteAll };
        Kind kind = Kind::Set;
        PrefEntry entry;  // the key alone for Delete
    };
    // What a write inside a Transaction replaced, to take it back: the key's old value (none:
    // absent), or every value for a DeleteAll.
    struct Undo {
        std::string key;
        std::optional<PrefEntry> before;
        std::optional<std::map<std::string, PrefEntry, std::less<>>> all;
    };
    void Record(Write w);
    void HandOver();  // with mu_ held
    void PassOnLog();
    void WriterLoop();
    bool Commit(const std::vector<Write>& writes);

    std::unique_ptr<SqlitePrefs> store_;  // used by the writer thread only, once it runs
    // Main thread only.
    std::map<std::string, PrefEntry, std::less<>> values_;
    std::vector<Write> frame_;
    int txDepth_ = 0;
    size_t txMark_ = 0;
    std::vector<Undo> txUndo_;

    mutable std::mutex mu_;
    std::condition_variable wake_, done_;
    std::vector<Write> queued_;
    std::vector<std::pair<LogLevel, std::string>> lines_;
    std::vector<SaveProblem> notices_;  // oldest first
    uint64_t handed_ = 0, committed_ = 0, commits_ = 0, waits_ = 0;
    uint64_t retryAsked_ = 0, retryDone_ = 0;
    bool stop_ = false;
    std::thread writer_;
};

}  // namespace sk
