#include "platform/services/outbox.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/core/log.h"
#include "platform/services/http.h"

namespace sk {
namespace {
constexpr double kFailureLogSeconds = 60;
}  // namespace

std::optional<int64_t> MemoryOutboxStore::Append(const OutboxRecord& record) {
    records_.push_back(record);
    records_.back().id = next_++;
    return records_.back().id;
}

void MemoryOutboxStore::Remove(int64_t id) {
    std::erase_if(records_, [id](const OutboxRecord& r) { return r.id == id; });
}

std::vector<OutboxRecord> MemoryOutboxStore::Pending() { return records_; }

Outbox::Outbox(IOutboxStore& store, IHttp* http) : Outbox(store, http, Limits{}) {}

Outbox::Outbox(IOutboxStore& store, IHttp* http, Limits limits)
    : store_(store), http_(http), limits_(limits), self_(std::make_shared<Outbox*>(this)) {
    for (OutboxRecord& r : store_.Pending()) {
        bytes_ += r.body.size();
        queue_.push_back(Entry{std::move(r), true});
    }
    if (!queue_.empty())
        LogInfo("Outbox: " + std::to_string(queue_.size()) + " record(s) kept from an earlier run go out from the first frame");
    EnforceCaps();
}

Outbox::~Outbox() { *self_ = nullptr; }

void Outbox::Send(std::string url, std::string contentType, std::string body, bool afterPrevious, Done done) {
    Entry e;
    e.record = OutboxRecord{0, std::move(url), std::move(contentType), std::move(body), afterPrevious};
    e.done = std::move(done);
    if (std::optional<int64_t> id = store_.Append(e.record)) {
        e.record.id = *id;
        e.stored = true;
    } else {
        LogError("Outbox: a record could not be stored; it is sent from memory only");
        e.record.id = memoryIds_--;
    }
    bytes_ += e.record.body.size();
    queue_.push_back(std::move(e));
    EnforceCaps();
    StartReady();
}

void Outbox::Pump(float dt) {
    now_ += dt;
    // Sends and answers start what they can themselves; a frame only has to look again once a
    // backoff ends (a dead server leaves thousands of records waiting: no scan of them a frame).
    if (now_ >= nextTry_) StartReady();
}

void Outbox::Stop() { stopped_ = true; }

void Outbox::StartReady() {
    if (stopped_ || !http_) return;
    // An HTTP service may answer at once (no connection at all): that answer comes back in
    // here, and is handled by another round of this loop instead of a nested one.
    if (starting_) {
        again_ = true;
        return;
    }
    starting_ = true;
    do {
        again_ = false;
        std::vector<int64_t> ready;
        int room = limits_.maxInFlight - inFlight_;
        bool first = true;
        nextTry_ = std::numeric_limits<double>::infinity();
        for (const Entry& e : queue_) {
            if (static_cast<int>(ready.size()) >= room) break;  // an answer frees room and looks again
            if (!e.sending && e.notBefore > now_) nextTry_ = std::min(nextTry_, e.notBefore);
            if (!e.sending && e.notBefore <= now_ && (!e.record.afterPrevious || first)) ready.push_back(e.record.id);
            first = false;
        }
        for (int64_t id : ready) {
            auto it = std::find_if(queue_.begin(), queue_.end(), [id](const Entry& e) { return e.record.id == id; });
            if (it != queue_.end() && !it->sending) Start(*it);
        }
    } while (again_ && !stopped_);
    starting_ = false;
}

void Outbox::Start(Entry& e) {
    e.sending = true;
    ++e.attempts;
    ++inFlight_;
    std::weak_ptr<Outbox*> weak = self_;
    const int64_t id = e.record.id;
    http_->Post(e.record.url, {{"Content-Type", e.record.contentType}}, e.record.body,
                [weak, id](const HttpResponse& r) {
                    if (auto self = weak.lock(); self && *self) (*self)->Finish(id, r);
                });
}

void Outbox::Finish(int64_t id, const HttpResponse& r) {
    const std::string& error = r.error;
    --inFlight_;
    auto it = std::find_if(queue_.begin(), queue_.end(), [id](const Entry& e) { return e.record.id == id; });
    if (it == queue_.end()) {  // dropped by the caps while it was in flight
        StartReady();
        return;
    }
    it->sending = false;
    if (error.empty()) {
        ++delivered_;
        Done done = std::move(it->done);
        Erase(it);
        if (done) done(true, r.body);
    } else if (r.status >= 400 && r.status < 500) {
        // The server looked at it and said no: sending it again would get the same answer.
        LogError("Outbox: " + it->record.url + " refused a record (" + error + "); dropped");
        ++dropped_;
        Done done = std::move(it->done);
        Erase(it);
        if (done) done(false, error);
    } else {
        const double delay = RetryDelay(it->attempts);
        it->notBefore = now_ + delay;
        // A dead server fails every try of every record: one line a minute of game time says it.
        if (lastFailureLog_ < 0 || now_ - lastFailureLog_ >= kFailureLogSeconds) {
            lastFailureLog_ = now_;
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.0f", delay);
            LogInfo("Outbox: " + it->record.url + " failed (" + error + "), try " + std::to_string(it->attempts) +
                    "; again in " + buf + " s; " + std::to_string(queue_.size()) +
                    " record(s) waiting, retried with backoff");
        }
        if (it->done && it->attempts == 1) it->done(false, error);
        it->done = nullptr;
    }
    StartReady();
}

void Outbox::Erase(std::deque<Entry>::iterator it) {
    if (it->stored) store_.Remove(it->record.id);
    bytes_ -= it->record.body.size();
    queue_.erase(it);
}

void Outbox::EnforceCaps() {
    uint64_t dropped = 0;
    while (queue_.size() > limits_.maxRecords || bytes_ > limits_.maxBytes) {
        // The oldest first; one in flight is dropped too (its answer is then ignored).
        auto it = queue_.begin();
        if (it == queue_.end()) break;
        Erase(it);
        ++dropped;
    }
    if (dropped == 0) return;
    dropped_ += dropped;
    LogError("Outbox: full (" + std::to_string(limits_.maxRecords) + " records or " +
             std::to_string(limits_.maxBytes) + " bytes); dropped " + std::to_string(dropped) +
             " oldest record(s), " + std::to_string(dropped_) + " dropped in all");
}

double Outbox::RetryDelay(int attempts) {
    const double base = std::min<double>(limits_.maxRetrySeconds,
                                         limits_.firstRetrySeconds * std::ldexp(1.0, std::min(attempts - 1, 30)));
    // Full jitter over the upper half, so that many devices coming back at once spread out.
    jitter_ ^= jitter_ << 13;
    jitter_ ^= jitter_ >> 7;
    jitter_ ^= jitter_ << 17;
    const double unit = static_cast<double>(jitter_ >> 11) / static_cast<double>(1ull << 53);
    return base * (0.5 + 0.5 * unit);
}

}  // namespace sk
