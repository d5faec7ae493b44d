#pragma once
// The telemetry outbox's records in an SQLite file of their own (WAL): an append has reached
// the operating system when it returns, so it survives a kill of the process. A file that
// cannot be opened or is damaged is moved aside and started afresh (records are telemetry,
// not progress); when even that fails the records are kept in memory for this run.
#include <filesystem>
#include <memory>

#include "platform/services/outbox.h"

namespace sk {

class SqliteOutboxStore final : public IOutboxStore {
public:
    explicit SqliteOutboxStore(std::filesystem::path path);
    ~SqliteOutboxStore() override;
    SqliteOutboxStore(const SqliteOutboxStore&) = delete;
    SqliteOutboxStore& operator=(const SqliteOutboxStore&) = delete;

    [[nodiscard]] std::optional<int64_t> Append(const OutboxRecord& record) override;
    void Remove(int64_t id) override;
    [[nodiscard]] std::vector<OutboxRecord> Pending() override;

    // False when the records live in memory only.
    [[nodiscard]] bool IsPersistent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sk
