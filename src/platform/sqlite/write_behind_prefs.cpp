#include "platform/sqlite/write_behind_prefs.h"

#include "platform/sqlite/sqlite_prefs.h"

namespace sk {

WriteBehindPrefs::WriteBehindPrefs(std::unique_ptr<SqlitePrefs> store) : store_(std::move(store)) {
    for (PrefEntry& e : store_->AllEntries()) {
        std::string key = e.key;
        values_.emplace(std::move(key), std::move(e));
    }
    writer_ = std::thread([this] { WriterLoop(); });
}

WriteBehindPrefs::~WriteBehindPrefs() {
    Flush();
    {
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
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

void WriteBehindPrefs::Record(Write w) {
    if (w.kind == Write::Kind::Set) values_.insert_or_assign(w.entry.key, w.entry);
    else if (w.kind == Write::Kind::Delete) values_.erase(w.entry.key);
    else values_.clear();
    // A delete of everything makes the frame's earlier writes moot.
    if (w.kind == Write::Kind::DeleteAll) frame_.clear();
    frame_.push_back(std::move(w));
}

bool WriteBehindPrefs::SetInt(std::string_view key, int value) {
    Write w;
    w.entry.key = key;
    w.entry.type = PrefType::Int;
    w.entry.intValue = value;
    Record(std::move(w));
    return true;
}

bool WriteBehindPrefs::SetFloat(std::string_view key, float value) {
    Write w;
    w.entry.key = key;
    w.entry.type = PrefType::Float;
    w.entry.floatValue = value;
    Record(std::move(w));
    return true;
}

bool WriteBehindPrefs::SetString(std::string_view key, std::string_view value) {
    Write w;
    w.entry.key = key;
    w.entry.type = PrefType::String;
    w.entry.stringValue = value;
    Record(std::move(w));
    return true;
}

bool WriteBehindPrefs::HasKey(std::string_view key) { return values_.find(key) != values_.end(); }

bool WriteBehindPrefs::DeleteKey(std::string_view key) {
    Write w;
    w.kind = Write::Kind::Delete;
    w.entry.key = key;
    Record(std::move(w));
    return true;
}

bool WriteBehindPrefs::DeleteAll() {
    Write w;
    w.kind = Write::Kind::DeleteAll;
    Record(std::move(w));
    return true;
}

std::vector<PrefEntry> WriteBehindPrefs::AllEntries() {
    std::vector<PrefEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, e] : values_) out.push_back(e);
    return out;
}

void WriteBehindPrefs::HandOver() {
    if (frame_.empty()) return;
    if (queued_.empty()) queued_.swap(frame_);
    else {
        queued_.insert(queued_.end(), std::make_move_iterator(frame_.begin()), std::make_move_iterator(frame_.end()));
        frame_.clear();
    }
    ++handed_;
    wake_.notify_one();
}

void WriteBehindPrefs::WaitFor(std::unique_lock<std::mutex>& lock, uint64_t batch) {
    done_.wait(lock, [&] { return committed_ >= batch; });
}

void WriteBehindPrefs::EndFrame() {
    std::unique_lock lock(mu_);
    const uint64_t previous = handed_;
    HandOver();
    WaitFor(lock, previous);
}

void WriteBehindPrefs::Flush() {
    std::unique_lock lock(mu_);
    HandOver();
    WaitFor(lock, handed_);
}

uint64_t WriteBehindPrefs::commits() const {
    std::lock_guard lock(mu_);
    return commits_;
}

bool WriteBehindPrefs::Commit(const std::vector<Write>& writes) {
    return store_->Batch([&] {
        for (const Write& w : writes) {
            bool ok = true;
            switch (w.kind) {
                case Write::Kind::DeleteAll: ok = store_->DeleteAll(); break;
                case Write::Kind::Delete: ok = store_->DeleteKey(w.entry.key); break;
                case Write::Kind::Set:
                    switch (w.entry.type) {
                        case PrefType::Int: ok = store_->SetInt(w.entry.key, w.entry.intValue); break;
                        case PrefType::Float: ok = store_->SetFloat(w.entry.key, w.entry.floatValue); break;
                        case PrefType::String: ok = store_->SetString(w.entry.key, w.entry.stringValue); break;
                    }
                    break;
            }
            if (!ok) return false;
        }
        return true;
    });
}

void WriteBehindPrefs::WriterLoop() {
    std::vector<Write> batch, failed;
    std::unique_lock lock(mu_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queued_.empty(); });
        if (queued_.empty()) return;  // stopping with nothing left
        batch.swap(queued_);
        const uint64_t upTo = handed_;
        lock.unlock();
        // What failed before goes first, so the later writes still win.
        if (!failed.empty()) {
            failed.insert(failed.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
            batch.swap(failed);
            failed.clear();
        }
        const bool ok = Commit(batch);
        if (!ok) failed.swap(batch);
        batch.clear();
        lock.lock();
        if (ok) ++commits_;
        committed_ = upTo;
        done_.notify_all();
    }
}

}  // namespace sk
