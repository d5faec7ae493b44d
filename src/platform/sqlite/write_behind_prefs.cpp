/*
 * Answers preference reads from a map in memory and lets one writer thread save the changes.
 * Record applies a write to values_ at once and adds it to frame_; EndFrame or Flush moves frame_
 * to queued_, and WriterLoop commits the whole queue as one store transaction. Reads and writes
 * touch values_ and frame_ without a lock, so they belong on one thread; mu_ guards what the
 * writer shares. The counters handed_ and committed_ tell how far the writer has come.
 */
#include "platform/sqlite/write_behind_prefs.h"

#include <algorithm>
#include <iterator>

namespace sk {

WriteBehindPrefs::WriteBehindPrefs(std::unique_ptr<SqlitePrefs> store) : store_(std::move(store)) {
    for (PrefEntry& e : store_->ReadableEntries()) {
        std::string key = e.key;
        values_.emplace(std::move(key), std::move(e));
    }
    // A read-only file is found at open, before any write.
    if (SaveProblem p = store_->TakeNotice(); p != SaveProblem::None) notices_.push_back(p);
    store_->RouteWriteLog([this](LogLevel level, std::string_view line) {
        // Called by the writer thread, which holds no lock while it commits.
        std::lock_guard lock(mu_);
        lines_.emplace_back(level, std::string(line));
    });
    // Started last: from here on only the writer uses store_, which must not be called from two
    // threads at once.
    writer_ = std::thread([this] { WriterLoop(); });
}

WriteBehindPrefs::~WriteBehindPrefs() {
    // Hands over what is left while the writer still runs. stop_ then ends the loop only once
    // nothing is queued.
    Flush();
    {
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
    PassOnLog();
}

int WriteBehindPrefs::GetInt(std::string_view key, int defaultValue) {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == PrefType::Int ? it->second.intValue : defaultValue;
}

float WriteBehindPrefs::GetFloat(std::string_view key, float defaultValue) {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == PrefType::Float ? it->second.floatValue : defaultValue;
}

std::string WriteBehindPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == PrefType::String ? it->second.stringValue
                                                                       : std::string(defaultValue);
}

bool WriteBehindPrefs::HasKey(std::string_view key) { return values_.find(key) != values_.end(); }

void WriteBehindPrefs::Record(Write w) {
    // The old state is saved before the change. DeleteAll copies the whole map, other writes only
    // the key's previous entry; an empty `before` means the key was absent.
    if (txDepth_ > 0) {
        Undo u;
        if (w.kind == Write::Kind::DeleteAll) {
            u.all = values_;
        } else {
            u.key = w.entry.key;
            if (auto it = values_.find(w.entry.key); it != values_.end()) u.before = it->second;
        }
        txUndo_.push_back(std::move(u));
    }
    switch (w.kind) {
        case Write::Kind::Set: values_.insert_or_assign(w.entry.key, w.entry); break;
        case Write::Kind::Delete: values_.erase(w.entry.key); break;
        case Write::Kind::DeleteAll: values_.clear(); break;
    }
    frame_.push_back(std::move(w));
}

// True means recorded, not saved; a failure to save surfaces later through TakeNotice.
bool WriteBehindPrefs::SetInt(std::string_view key, int value) {
    Record({Write::Kind::Set, PrefEntry{std::string(key), PrefType::Int, value, 0.0f, {}}});
    return true;
}

bool WriteBehindPrefs::SetFloat(std::string_view key, float value) {
    Record({Write::Kind::Set, PrefEntry{std::string(key), PrefType::Float, 0, value, {}}});
    return true;
}

bool WriteBehindPrefs::SetString(std::string_view key, std::string_view value) {
    Record({Write::Kind::Set, PrefEntry{std::string(key), PrefType::String, 0, 0.0f, std::string(value)}});
    return true;
}

bool WriteBehindPrefs::DeleteKey(std::string_view key) {
    Record({Write::Kind::Delete, PrefEntry{std::string(key), PrefType::Int, 0, 0.0f, {}}});
    return true;
}

bool WriteBehindPrefs::DeleteAll() {
    Record({Write::Kind::DeleteAll, PrefEntry{}});
    return true;
}

std::vector<PrefEntry> WriteBehindPrefs::AllEntries() {
    std::vector<PrefEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, e] : values_) out.push_back(e);
    return out;
}

// Puts no marker in frame_: EndFrame holds the frame back while a transaction is open, and a batch
// is committed as one store transaction.
bool WriteBehindPrefs::Transaction(std::function<void()> writes) {
    if (!writes) return true;
    if (txDepth_ > 0) {
        writes();  // joins the outer one
        return true;
    }
    txMark_ = frame_.size();
    txUndo_.clear();
    ++txDepth_;
    try {
        writes();
    } catch (...) {
        --txDepth_;
        // Undone newest first. If a was 1 and was set to 2, then 3, the saved values are 1 and 2;
        // going backwards restores 2, then 1, while going forwards would end at 2.
        for (auto it = txUndo_.rbegin(); it != txUndo_.rend(); ++it) {
            if (it->all) values_ = std::move(*it->all);
            else if (it->before) values_.insert_or_assign(it->key, std::move(*it->before));
            else values_.erase(it->key);
        }
        txUndo_.clear();
        // With 4 writes recorded before the transaction and 3 inside it, the frame shrinks from 7
        // back to 4.
        frame_.resize(txMark_);
        throw;
    }
    --txDepth_;
    txUndo_.clear();
    return true;
}

// Call with mu_ held. An empty frame does not count as a batch. If the writer has not yet taken
// the last batch, the new writes join behind it, so the later value of a key wins.
void WriteBehindPrefs::HandOver() {
    if (frame_.empty()) return;
    if (queued_.empty()) {
        queued_.swap(frame_);
    } else {
        queued_.insert(queued_.end(), std::make_move_iterator(frame_.begin()), std::make_move_iterator(frame_.end()));
        frame_.clear();
    }
    ++handed_;
    wake_.notify_one();
}

// Lines are taken under the lock and printed after it, so logging does not hold up the writer.
void WriteBehindPrefs::PassOnLog() {
    std::vector<std::pair<LogLevel, std::string>> lines;
    {
        std::lock_guard lock(mu_);
        lines.swap(lines_);
    }
    for (const auto& [level, line] : lines) {
        if (level == LogLevel::Error) LogError(line);
        else LogInfo(line);
    }
}

// Lets the writer lag by one batch: with handed_ at 5 and committed_ at 4, this frame becomes 6
// and the call waits until 5 is done.
void WriteBehindPrefs::EndFrame() {
    {
        std::unique_lock lock(mu_);
        const uint64_t previous = handed_;
        // A transaction still open (a frame end called from inside one) stays with this frame.
        if (txDepth_ == 0) HandOver();
        if (committed_ < previous) {
            ++waits_;
            done_.wait(lock, [&] { return committed_ >= previous; });
        }
    }
    PassOnLog();
}

void WriteBehindPrefs::Flush() {
    {
        std::unique_lock lock(mu_);
        HandOver();
        // committed_ also moves on after a failed commit, so a full disk does not block this for
        // ever; returning does not prove that the values are in the file.
        done_.wait(lock, [&] { return committed_ >= handed_ && retryDone_ >= retryAsked_; });
    }
    PassOnLog();
}

void WriteBehindPrefs::RetryPending() {
    {
        std::lock_guard lock(mu_);
        // A counter, not a flag, so a request made while the writer is busy is still seen
        // afterwards.
        ++retryAsked_;
    }
    wake_.notify_one();
}

SaveProblem WriteBehindPrefs::TakeNotice() {
    std::lock_guard lock(mu_);
    if (notices_.empty()) return SaveProblem::None;
    const SaveProblem p = notices_.front();
    notices_.erase(notices_.begin());
    return p;
}

uint64_t WriteBehindPrefs::commits() const {
    std::lock_guard lock(mu_);
    return commits_;
}

uint64_t WriteBehindPrefs::waits() const {
    std::lock_guard lock(mu_);
    return waits_;
}

bool WriteBehindPrefs::Commit(const std::vector<Write>& writes) {
    // The SQLite store keeps what it could not write and puts it first at its next commit,
    // so the later writes still win.
    return store_->Transaction([&] {
        // Single results are dropped because the transaction's own result covers them.
        for (const Write& w : writes) {
            switch (w.kind) {
                case Write::Kind::DeleteAll: (void)store_->DeleteAll(); break;
                case Write::Kind::Delete: (void)store_->DeleteKey(w.entry.key); break;
                case Write::Kind::Set:
                    switch (w.entry.type) {
                        case PrefType::Int: (void)store_->SetInt(w.entry.key, w.entry.intValue); break;
                        case PrefType::Float: (void)store_->SetFloat(w.entry.key, w.entry.floatValue); break;
                        case PrefType::String: (void)store_->SetString(w.entry.key, w.entry.stringValue); break;
                    }
                    break;
            }
        }
    });
}

void WriteBehindPrefs::WriterLoop() {
    std::vector<Write> batch;
    std::unique_lock lock(mu_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || retryDone_ < retryAsked_ || !queued_.empty(); });
        if (queued_.empty() && retryDone_ >= retryAsked_) return;  // stopping with nothing left
        batch.swap(queued_);
        // Read under the same lock as the swap: writes handed over during the commit get a higher
        // number and are not reported as done.
        const uint64_t upTo = handed_, retriesUpTo = retryAsked_;
        // Unlocked so that frames can go on, and because the store's log sink locks mu_ itself.
        lock.unlock();
        bool ok;
        // A batch with writes needs no separate retry, since the store's Transaction tries the
        // waiting ones first.
        if (batch.empty()) ok = store_->RetryPending();
        else ok = Commit(batch);
        const SaveProblem notice = store_->TakeNotice();
        lock.lock();
        if (ok && !batch.empty()) ++commits_;
        if (notice != SaveProblem::None) notices_.push_back(notice);
        batch.clear();
        committed_ = upTo;
        retryDone_ = retriesUpTo;
        done_.notify_all();
    }
}

}  // namespace sk
