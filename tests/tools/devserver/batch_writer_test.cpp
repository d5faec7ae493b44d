// Group commit: records that arrive while the writer is busy go out together, never more
// than the batch limit, each caller gets its own record's id, and a batch the database
// refuses is written again record by record so only the refused record fails.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "batch_writer.h"

namespace sk::devserver::test {
namespace {

// A database in memory: ids in commit order, a batch that holds a "refused" body fails whole.
class FakeDatabase {
public:
    std::vector<std::int64_t> Write(const std::vector<const NewRecord*>& records) {
        {
            std::unique_lock lock(mutex);
            batches.push_back(records.size());
            // The first batch waits until the test lets it go, so the others queue behind it.
            if (batches.size() == 1) released.wait(lock, [&] { return release; });
        }
        for (const NewRecord* r : records) {
            if (r->body == "refused") throw std::runtime_error("value refused");
        }
        std::lock_guard lock(mutex);
        std::vector<std::int64_t> ids;
        for (const NewRecord* r : records) {
            ids.push_back(++lastId);
            stored[lastId] = r->body;
        }
        return ids;
    }
    void Release() {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    }

    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::vector<std::size_t> batches;
    std::map<std::int64_t, std::string> stored;
    std::int64_t lastId = 0;
};

struct Outcome {
    std::int64_t id = 0;
    std::string error;
};

// Sends `bodies` from one thread each while the first record's batch is held, then lets it go.
std::vector<Outcome> InsertTogether(FakeDatabase& db, BatchWriter& writer, const std::vector<std::string>& bodies,
                                    std::atomic<int>& entered) {
    std::vector<Outcome> out(bodies.size());
    std::vector<NewRecord> records(bodies.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        records[i].body = bodies[i];
        threads.emplace_back([&, i] {
            ++entered;
            try {
                out[i].id = writer.Insert(records[i]);
            } catch (const std::runtime_error& e) {
                out[i].error = e.what();
            }
        });
        if (i == 0) {
            // The first record is in the writer's hands before the others arrive.
            while (true) {
                std::lock_guard lock(db.mutex);
                if (!db.batches.empty()) break;
            }
        }
    }
    while (entered < static_cast<int>(bodies.size())) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let them reach the queue
    db.Release();
    for (auto& t : threads) t.join();
    return out;
}

TEST(BatchWriter, RecordsThatWaitTogetherAreOneBatchWithinTheLimit) {
    FakeDatabase db;
    BatchWriter writer([&](const auto& records) { return db.Write(records); },
                       BatchSettings{.maxRecords = 4, .window = std::chrono::microseconds(0)});
    std::vector<std::string> bodies;
    for (int i = 0; i < 9; ++i) bodies.push_back("r" + std::to_string(i));
    std::atomic<int> entered{0};
    const auto out = InsertTogether(db, writer, bodies, entered);

    // One alone, then the eight that queued behind it in batches of at most four.
    EXPECT_EQ(db.batches, (std::vector<std::size_t>{1, 4, 4}));
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(out[i].error.empty()) << out[i].error;
        EXPECT_EQ(db.stored.at(out[i].id), bodies[i]) << "each caller gets its own record's id";
    }
}

TEST(BatchWriter, ARefusedRecordFailsAloneAndTheOthersAreStored) {
    FakeDatabase db;
    BatchWriter writer([&](const auto& records) { return db.Write(records); }, BatchSettings{});
    const std::vector<std::string> bodies = {"first", "a", "refused", "b", "c"};
    std::atomic<int> entered{0};
    const auto out = InsertTogether(db, writer, bodies, entered);

    for (std::size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(bodies[i]);
        if (bodies[i] == "refused") {
            EXPECT_EQ(out[i].id, 0);
            EXPECT_EQ(out[i].error, "value refused");
        } else {
            ASSERT_TRUE(out[i].error.empty()) << out[i].error;
            EXPECT_EQ(db.stored.at(out[i].id), bodies[i]);
        }
    }
    EXPECT_EQ(db.stored.size(), 4u);
}

TEST(BatchWriter, ALoneRecordDoesNotWaitForTheWindow) {
    FakeDatabase db;
    db.Release();
    std::int64_t id = 0;
    {
        BatchWriter writer([&](const auto& records) { return db.Write(records); },
                           BatchSettings{.maxRecords = 500, .window = std::chrono::seconds(10)});
        NewRecord r;
        r.body = "alone";
        const auto start = std::chrono::steady_clock::now();
        id = writer.Insert(r);
        // Far less than the window: a record with nobody else waiting does not wait for company.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    EXPECT_EQ(db.stored.at(id), "alone");
}

}  // namespace
}  // namespace sk::devserver::test
