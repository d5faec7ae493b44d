/*
 * Tracks downloaded files in an in-memory map that mirrors the cache directory, and limits their
 * total size by deleting whole groups. Construction reconciles the saved index with the directory,
 * applies the budget and saves the result. After that, changes to the map raise a dirty flag,
 * which Store and Flush turn into an index write. One mutex guards the map, the holds, the clock
 * and the flags: functions ending in Locked expect the caller to have it, while Evict and
 * WriteIndex take it themselves and must be called without it.
 */
#include "platform/assets/download_cache.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/log.h"
#include "platform/services/atomic_file.h"

namespace sk {
namespace {

using Json = nlohmann::json;

// An index with another version is handled as damaged, and its files then count as unindexed and
// are deleted, so raising this number discards existing downloads.
constexpr int kIndexVersion = 1;
constexpr uintmax_t kMaxIndexBytes = 16u << 20;

// A file without a group forms a group of one under its own address, so holding or removing by
// that address works the same way.
std::string GroupOf(const std::string& address, const CachedFile& f) { return f.group.empty() ? address : f.group; }

}  // namespace

// Owned through a shared_ptr so that Hold tokens can refer to it weakly: a token released after
// the cache is gone finds nothing to update.
struct DownloadCache::Shared {
    std::mutex mutex;
    std::map<std::string, CachedFile> entries;
    // Live tokens per group; a group has an entry only while its count is above zero.
    std::map<std::string, int> holds;
    // A counter, not a time. It is saved with the index, so the order of use carries over between
    // runs.
    uint64_t clock = 0;
    bool dirty = false;
    // Index writes: a snapshot is taken under `mutex`, written under `writeMutex` alone, so
    // that a disk sync never holds up a lookup; a snapshot older than the one on disk is dropped.
    std::mutex writeMutex;
    uint64_t snapshots = 0;  // guarded by mutex
    uint64_t written = 0;    // guarded by writeMutex
    // Limits the over-budget message to one until the total fits the budget again.
    bool overBudgetLogged = false;
    // A group stopped being held since the last Flush: the budget applies to it again.
    bool released = false;
};

DownloadCache::DownloadCache(std::filesystem::path dir, std::filesystem::path indexFile, uint64_t budgetBytes)
    : dir_(std::move(dir)), indexFile_(std::move(indexFile)), budget_(budgetBytes), shared_(std::make_shared<Shared>()) {
    Load();
}

void DownloadCache::Load() {
    {
        // The lock ends with this block because Evict and WriteIndex lock the same mutex, which is
        // not recursive.
        std::lock_guard lock(shared_->mutex);
        LoadLocked();
    }
    // A run killed while the groups it held took more than the budget left them all indexed;
    // nothing is held yet, so the budget is kept here.
    Evict("");
    std::string error;
    if (!WriteIndex(error)) LogError("Assets: cannot write the download cache index: " + error);
}

void DownloadCache::LoadLocked() {
    std::error_code ec;
    bool readable = false;
    if (std::filesystem::exists(indexFile_, ec)) {
        uintmax_t size = std::filesystem::file_size(indexFile_, ec);
        Json doc;
        if (!ec && size <= kMaxIndexBytes) {
            std::ifstream in(indexFile_, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            // With exceptions off, malformed text yields a discarded value, which is not an object
            // and so ends in the damaged branch. An index over the size limit gets there too, as
            // `doc` stays null.
            doc = Json::parse(ss.str(), nullptr, false);
        }
        if (doc.is_object() && doc.value("version", 0) == kIndexVersion && doc.contains("files") &&
            doc["files"].is_object() && doc.contains("clock") && doc["clock"].is_number_unsigned()) {
            readable = true;
            shared_->clock = doc["clock"].get<uint64_t>();
            for (const auto& [address, e] : doc["files"].items()) {
                // An entry without a usable size is skipped, and its file is then removed below as
                // unindexed.
                if (!e.is_object() || !e.contains("size") || !e["size"].is_number_unsigned()) continue;
                CachedFile f;
                f.size = e["size"].get<uint64_t>();
                f.etag = e.value("etag", "");
                f.lastModified = e.value("lastModified", "");
                // A missing flag counts as changing, the choice that has the file checked with the
                // server; a missing `used` of 0 puts the file first in line for eviction.
                f.changing = e.value("changing", true);
                f.used = e.value("used", uint64_t{0});
                f.group = e.value("group", "");
                shared_->entries[address] = std::move(f);
            }
        } else {
            LogError("Assets: the download cache index " + indexFile_.string() + " is damaged: the cache starts empty");
        }
    }
    const size_t indexed = shared_->entries.size();
    // Temporaries of an index write that a kill cut short.
    const std::string tmpPrefix = indexFile_.filename().string() + ".tmp-";
    if (std::filesystem::is_directory(indexFile_.parent_path(), ec))
        for (const auto& e : std::filesystem::directory_iterator(indexFile_.parent_path(), ec))
            if (e.path().filename().string().starts_with(tmpPrefix)) std::filesystem::remove(e.path(), ec);
    // What is on disk must match the index exactly; anything else goes.
    std::set<std::string> seen;
    if (std::filesystem::is_directory(dir_, ec)) {
        // Collected first and deleted after the walk, since removing files during a directory
        // iteration leaves it unspecified what the iterator still reports.
        std::vector<std::filesystem::path> stray;
        for (auto it = std::filesystem::recursive_directory_iterator(dir_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            // Forward slashes on every platform, to match the addresses used as index keys.
            const std::string address = std::filesystem::relative(it->path(), dir_, ec).generic_string();
            auto found = shared_->entries.find(address);
            // Kept apart from `ec`, which the loop condition tests, so that one unreadable size
            // does not end the walk.
            std::error_code sizeError;
            const uintmax_t size = it->file_size(sizeError);
            if (found == shared_->entries.end() || sizeError || size != found->second.size) {
                stray.push_back(it->path());
                continue;
            }
            seen.insert(address);
        }
        for (const auto& p : stray) std::filesystem::remove(p, ec);
        if (!stray.empty())
            LogInfo("Assets: removed " + std::to_string(stray.size()) + " unindexed or partial file(s) from the download cache");
    }
    // When the directory does not exist `seen` is empty, and every entry goes.
    for (auto it = shared_->entries.begin(); it != shared_->entries.end();)
        it = seen.count(it->first) ? std::next(it) : shared_->entries.erase(it);
    // A missing index also counts as not readable, so a first start writes one.
    if (!readable || shared_->entries.size() != indexed) shared_->dirty = true;
}

bool DownloadCache::WriteIndex(std::string& error) {
    std::string text;
    uint64_t seq = 0;
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->dirty) return true;
        text = IndexTextLocked();
        seq = ++shared_->snapshots;
        shared_->dirty = false;  // a failed write is not retried until the next change
    }
    std::lock_guard write(shared_->writeMutex);
    // If one thread takes snapshot 1 and another takes snapshot 2 and writes it first, `written`
    // is 2 and the first thread stops here, successfully, because newer text is already on disk. A
    // failed write leaves `written` unchanged, so an older snapshot still waiting may be written.
    if (seq <= shared_->written) return true;
    if (!WriteFileAtomically(indexFile_, text, error)) return false;
    shared_->written = seq;
    return true;
}

// Builds the whole index each time. Empty strings are left out, and loading restores them as
// defaults.
std::string DownloadCache::IndexTextLocked() const {
    Json files = Json::object();
    for (const auto& [address, f] : shared_->entries) {
        Json e{{"size", f.size}, {"changing", f.changing}, {"used", f.used}};
        if (!f.etag.empty()) e["etag"] = f.etag;
        if (!f.lastModified.empty()) e["lastModified"] = f.lastModified;
        if (!f.group.empty()) e["group"] = f.group;
        files[address] = std::move(e);
    }
    Json doc{{"version", kIndexVersion}, {"clock", shared_->clock}, {"files", std::move(files)}};
    return doc.dump();
}

// Does not set `dirty`; the callers do.
void DownloadCache::DropLocked(const std::string& address) {
    std::error_code ec;
    std::filesystem::remove(PathOf(address), ec);
    shared_->entries.erase(address);
}

// Compares the size on disk at each lookup, which notices a file removed or cut short during the
// run. A lookup does not count as a use, and the result is a copy that stays valid once the lock
// is released.
std::optional<CachedFile> DownloadCache::Find(const std::string& address) {
    std::lock_guard lock(shared_->mutex);
    auto it = shared_->entries.find(address);
    if (it == shared_->entries.end()) return std::nullopt;
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(PathOf(address), ec);
    if (ec || size != it->second.size) {
        DropLocked(address);
        shared_->dirty = true;
        return std::nullopt;
    }
    return it->second;
}

void DownloadCache::Touch(const std::string& address) {
    std::lock_guard lock(shared_->mutex);
    auto it = shared_->entries.find(address);
    if (it == shared_->entries.end()) return;
    it->second.used = ++shared_->clock;
    shared_->dirty = true;
}

void DownloadCache::Confirm(const std::string& address, const std::string& etag, const std::string& lastModified) {
    std::lock_guard lock(shared_->mutex);
    auto it = shared_->entries.find(address);
    if (it == shared_->entries.end()) return;
    // An empty validator means the reply carried none, so the known one is kept.
    if (!etag.empty()) it->second.etag = etag;
    if (!lastModified.empty()) it->second.lastModified = lastModified;
    it->second.used = ++shared_->clock;
    shared_->dirty = true;
}

bool DownloadCache::Store(const std::string& address, std::string_view bytes, CachedFile entry, std::string& error) {
    // The file first: an index naming a file that is not there yet is checked away at the
    // next start, a file the index does not name is removed then.
    if (!WriteFileAtomically(PathOf(address), bytes, error)) return false;
    // Worked out before `entry` is moved into the map.
    const std::string group = GroupOf(address, entry);
    {
        std::lock_guard lock(shared_->mutex);
        // Size and use are set here, whatever the caller put in `entry`.
        entry.size = bytes.size();
        entry.used = ++shared_->clock;
        shared_->entries[address] = std::move(entry);
        shared_->dirty = true;
    }
    // The group just stored is exempt, so a new file is not evicted by its own arrival, even when
    // its group alone exceeds the budget.
    Evict(group);
    // A failed index write is only logged: the file itself is stored, so the call still succeeds.
    if (std::string indexError; !WriteIndex(indexError))
        LogError("Assets: cannot write the download cache index: " + indexError);
    return true;
}

void DownloadCache::Evict(const std::string& keepGroup) {
    std::lock_guard lock(shared_->mutex);
    uint64_t total = 0;
    struct Group {
        uint64_t used = 0, size = 0;
        std::vector<std::string> files;
    };
    std::map<std::string, Group> groups;
    for (const auto& [address, f] : shared_->entries) {
        total += f.size;
        Group& g = groups[GroupOf(address, f)];
        // A group is as recent as its most recently used file, so using one file keeps the others.
        g.used = std::max(g.used, f.used);
        g.size += f.size;
        g.files.push_back(address);
    }
    if (total <= budget_) {
        shared_->overBudgetLogged = false;
        return;
    }
    std::vector<std::pair<uint64_t, std::string>> order;
    for (const auto& [name, g] : groups)
        if (name != keepGroup && shared_->holds.count(name) == 0) order.emplace_back(g.used, name);
    // Oldest use first, then by name when equal. With a budget of 100 and groups A (used 3, size
    // 50), B (used 7, size 40) and a kept C of 30, the total is 120; dropping A leaves 70 and B
    // stays.
    std::sort(order.begin(), order.end());
    for (const auto& [used, name] : order) {
        if (total <= budget_) break;
        const Group& g = groups[name];
        for (const std::string& address : g.files) DropLocked(address);
        total -= g.size;
        shared_->dirty = true;
        LogInfo("Assets: evicted " + name + " (" + std::to_string(g.size) + " bytes) from the download cache");
    }
    // Whatever remains over the budget here is held or is `keepGroup`.
    if (total > budget_ && !shared_->overBudgetLogged) {
        shared_->overBudgetLogged = true;
        LogInfo("Assets: the files in use (" + std::to_string(total) + " bytes) exceed the download cache budget of " +
                std::to_string(budget_) + " bytes");
    }
}

bool DownloadCache::Remove(const std::string& address, std::string& error) {
    std::lock_guard lock(shared_->mutex);
    // An address that is not indexed is taken as a possible group name, so files filed under it
    // are still found. Holds are not consulted: they guard against eviction only.
    std::string group = address;
    if (auto it = shared_->entries.find(address); it != shared_->entries.end()) group = GroupOf(address, it->second);
    // Names are gathered first because DropLocked erases from the map being walked.
    std::vector<std::string> doomed;
    for (const auto& [a, f] : shared_->entries)
        if (a == address || GroupOf(a, f) == group) doomed.push_back(a);
    for (const std::string& a : doomed) DropLocked(a);
    // The index is written by the next Flush or Store; until then it names files that are
    // gone, which the next start drops.
    if (!doomed.empty()) shared_->dirty = true;
    std::error_code ec;
    // Removing a file that does not exist sets no error, so an address that was never cached
    // succeeds.
    std::filesystem::remove(PathOf(address), ec);  // a copy the index does not know of
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

std::shared_ptr<void> DownloadCache::Hold(const std::string& group) {
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->holds[group];
    }
    std::weak_ptr<Shared> weak = shared_;
    // A shared_ptr made from a null pointer and a deleter still runs the deleter when its last
    // copy goes. The token itself therefore tests as false, although it holds the group.
    return std::shared_ptr<void>(nullptr, [weak, group](void*) {
        if (auto s = weak.lock()) {
            std::lock_guard lock(s->mutex);
            // Tokens for one group may overlap; only the last one to go releases it.
            if (auto it = s->holds.find(group); it != s->holds.end() && --it->second <= 0) {
                s->holds.erase(it);
                s->released = true;  // evicted, if over the budget, by the next Flush (off the frame)
            }
        }
    });
}

void DownloadCache::Flush() {
    bool released = false;
    {
        std::lock_guard lock(shared_->mutex);
        // Read and cleared under the lock, so a release that arrives during the eviction below is
        // kept for the next Flush.
        std::swap(released, shared_->released);
    }
    // Before the index write, so that the text saved already leaves out what was evicted.
    if (released) Evict("");
    if (std::string error; !WriteIndex(error)) LogError("Assets: cannot write the download cache index: " + error);
}

// Adds up the indexed sizes without touching the disk.
uint64_t DownloadCache::TotalBytes() const {
    std::lock_guard lock(shared_->mutex);
    uint64_t total = 0;
    for (const auto& [a, f] : shared_->entries) total += f.size;
    return total;
}

}  // namespace sk
