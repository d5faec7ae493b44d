#pragma once
// Records the game must deliver to a server (telemetry): each one is stored before Send
// returns and removed only once the server has taken it (a 2xx answer), so a slow or dead
// server, a closed app or a kill costs latency, not records. Records go out in the order
// they were sent, several at a time; network errors and 5xx answers are retried with
// exponential backoff and jitter, a 4xx answer drops the record (logged once). The store is
// capped by count and bytes: past either cap the oldest records go first, and the log counts
// them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sk {

class IHttp;
struct HttpResponse;

struct OutboxRecord {
    int64_t id = 0;
    std::string url;
    std::string contentType;
    std::string body;
    // Sent only once every record before it has been answered for good: the server then
    // sees the two in this order whatever else is in flight.
    bool afterPrevious = false;
};

// Where the records wait. Append must have made the record durable when it returns.
class IOutboxStore {
public:
    virtual ~IOutboxStore() = default;
    // Returns the new record's id (ids grow), or nullopt when it could not be stored.
    [[nodiscard]] virtual std::optional<int64_t> Append(const OutboxRecord& record) = 0;
    virtual void Remove(int64_t id) = 0;
    // Every stored record, oldest first.
    [[nodiscard]] virtual std::vector<OutboxRecord> Pending() = 0;
};

class MemoryOutboxStore final : public IOutboxStore {
public:
    [[nodiscard]] std::optional<int64_t> Append(const OutboxRecord& record) override;
    void Remove(int64_t id) override;
    [[nodiscard]] std::vector<OutboxRecord> Pending() override;

private:
    std::vector<OutboxRecord> records_;
    int64_t next_ = 1;
};

class Outbox {
public:
    struct Limits {
        size_t maxRecords = 20000;
        size_t maxBytes = 16u << 20;
        int maxInFlight = 4;
        float firstRetrySeconds = 2.0f;
        float maxRetrySeconds = 600.0f;
    };
    // The first answer to a record, for a caller that waits on it (not kept across restarts):
    // taken with the reply's body, or not (yet) with the error.
    using Done = std::function<void(bool taken, const std::string& bodyOrError)>;

    Outbox(IOutboxStore& store, IHttp* http);
    Outbox(IOutboxStore& store, IHttp* http, Limits limits);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Stores the record, then starts it when the window allows. When the store cannot take
    // it the record is still sent from memory (and the failure logged).
    void Send(std::string url, std::string contentType, std::string body, bool afterPrevious = false,
              Done done = {});
    // Advances the backoff clock by dt game seconds and starts what may start. Called once a
    // frame after the HTTP completions have been handed over.
    void Pump(float dt);
    // No more requests start; what is in flight may still finish (the rest stays stored).
    void Stop();

    [[nodiscard]] size_t pending() const { return queue_.size(); }
    [[nodiscard]] size_t inFlight() const { return static_cast<size_t>(inFlight_); }
    [[nodiscard]] uint64_t delivered() const { return delivered_; }
    [[nodiscard]] uint64_t dropped() const { return dropped_; }
    [[nodiscard]] size_t pendingBytes() const { return bytes_; }

private:
    struct Entry {
        OutboxRecord record;
        bool stored = false;
        bool sending = false;
        int attempts = 0;
        double notBefore = 0;
        Done done;
    };
    void StartReady();
    void Start(Entry& e);
    void Finish(int64_t id, const HttpResponse& r);
    void Erase(std::deque<Entry>::iterator it);
    void EnforceCaps();
    [[nodiscard]] double RetryDelay(int attempts);

    IOutboxStore& store_;
    IHttp* http_;
    Limits limits_;
    std::deque<Entry> queue_;
    size_t bytes_ = 0;
    int inFlight_ = 0;
    int64_t memoryIds_ = -1;  // ids of records the store could not take (negative)
    double now_ = 0;
    double lastFailureLog_ = -1;
    double nextTry_ = 0;  // game time at which the next record in backoff may start
    uint64_t delivered_ = 0;
    uint64_t dropped_ = 0;
    uint64_t jitter_ = 0x9E3779B97F4A7C15ull;
    bool stopped_ = false;
    bool starting_ = false;
    bool again_ = false;
    // Answers may arrive after the outbox is gone (a late completion at shutdown).
    std::shared_ptr<Outbox*> self_;
};

}  // namespace sk
