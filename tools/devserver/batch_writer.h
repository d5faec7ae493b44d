#pragma once
// Group commit: inserts from many server threads are written by one writer thread, several
// to a transaction, and each caller returns only once its own record is committed.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "record_store.h"

namespace sk::devserver {

class BatchWriter {
public:
    // Writes the records in one transaction and returns their ids in the same order; throws
    // std::runtime_error when nothing of it was committed.
    using WriteBatch = std::function<std::vector<std::int64_t>(const std::vector<const NewRecord*>&)>;

    BatchWriter(WriteBatch write, BatchSettings settings);
    // Writes what is waiting, then stops the writer thread.
    ~BatchWriter();
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    // Blocks until the record is committed; throws std::runtime_error with the reason when
    // it could not be. A batch that fails is written again one record at a time, so one
    // record the database refuses does not cost the others theirs.
    [[nodiscard]] std::int64_t Insert(const NewRecord& record);

private:
    struct Waiting {
        const NewRecord* record = nullptr;
        std::int64_t id = 0;
        std::string error;
        bool done = false;
    };

    void Run();
    void Write(const std::vector<Waiting*>& batch);

    WriteBatch write;
    BatchSettings settings;
    std::mutex mutex;
    std::condition_variable arrived;
    std::condition_variable committed;
    std::deque<Waiting*> queue;
    bool stopping = false;
    std::thread writer;
};

}  // namespace sk::devserver
