/*
 * Gathers blocking inserts from many threads into grouped calls of one write function. Insert
 * queues a pointer to an entry on its own stack and sleeps; the writer thread takes entries in
 * arrival order, writes them with the mutex released, then marks them done and wakes the callers.
 * The mutex guards the queue, the stop flag and the done flags.
 */
#include "batch_writer.h"

#include <algorithm>
#include <stdexcept>

namespace sk::devserver {

BatchWriter::BatchWriter(WriteBatch writeBatch, BatchSettings batchSettings)
    : write(std::move(writeBatch)), settings(batchSettings) {
    // With a limit of 0, Run would take empty batches forever while the queue stayed full.
    settings.maxRecords = std::max(1, settings.maxRecords);
    // Started last, since Run uses the other members at once.
    writer = std::thread([this] { Run(); });
}

BatchWriter::~BatchWriter() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    arrived.notify_all();
    writer.join();
}

std::int64_t BatchWriter::Insert(const NewRecord& record) {
    Waiting waiting;
    waiting.record = &record;
    std::unique_lock lock(mutex);
    if (stopping) throw std::runtime_error("the store is closing");
    queue.push_back(&waiting);
    arrived.notify_one();
    // The wait also keeps the entry and the caller's record alive while the writer holds pointers
    // to them.
    committed.wait(lock, [&] { return waiting.done; });
    if (!waiting.error.empty()) throw std::runtime_error(waiting.error);
    return waiting.id;
}

void BatchWriter::Run() {
    const auto max = static_cast<std::size_t>(settings.maxRecords);
    bool busy = false;  // the last batch held more than one record: more are likely on the way
    std::unique_lock lock(mutex);
    for (;;) {
        arrived.wait(lock, [&] { return stopping || !queue.empty(); });
        if (queue.empty()) return;  // stopping, nothing left
        // A lone insert is not delayed. After a shared batch, with a limit of 8 and 3 queued, the
        // writer waits up to the window for 5 more.
        if (busy && queue.size() < max && settings.window.count() > 0 && !stopping) {
            arrived.wait_for(lock, settings.window, [&] { return stopping || queue.size() >= max; });
        }
        std::vector<Waiting*> batch;
        while (!queue.empty() && batch.size() < max) {
            batch.push_back(queue.front());
            queue.pop_front();
        }
        busy = batch.size() > 1;
        // New inserts can queue during the write. Ids and errors are filled in unlocked, as
        // callers read them only after done is set under the lock.
        lock.unlock();
        Write(batch);
        lock.lock();
        for (Waiting* w : batch) w->done = true;
        committed.notify_all();
    }
}

void BatchWriter::Write(const std::vector<Waiting*>& batch) {
    std::vector<const NewRecord*> records;
    records.reserve(batch.size());
    for (const Waiting* w : batch) records.push_back(w->record);
    try {
        const std::vector<std::int64_t> ids = write(records);
        if (ids.size() != batch.size()) throw std::runtime_error("the database returned a wrong number of ids");
        for (std::size_t i = 0; i < batch.size(); ++i) batch[i]->id = ids[i];
        return;
    } catch (const std::exception& e) {
        if (batch.size() == 1) {
            batch[0]->error = e.what();
            return;
        }
    }
    for (Waiting* w : batch) {
        try {
            const std::vector<std::int64_t> ids = write({w->record});
            if (ids.size() != 1) throw std::runtime_error("the database returned a wrong number of ids");
            w->id = ids[0];
        } catch (const std::exception& e) {
            w->error = e.what();
        }
    }
}

}  // namespace sk::devserver
