#pragma once
// The on-disk cache of files downloaded from the content server: <dir>/<address>, with an
// index (<indexFile>, JSON) of what each file is: its size, the validators the server gave
// (ETag, Last-Modified), whether the server may change it, when it was last used and the
// group it belongs to (a level's prefab, picture and item atlas are one group).
//
// Crash safety: every file and the index are replaced whole (temporary file, sync, rename).
// At start the index is checked against the directory: a file that is not indexed, or whose
// size differs from the index, is removed (it is downloaded again when asked for), an entry
// whose file is gone is dropped, and temporaries left by a killed writer are removed. An
// index that cannot be read is rebuilt as empty. So a kill at any moment leaves a cache that
// is used or rebuilt, and a file is only ever served as it was written whole.
//
// Budget: after each stored download the least recently used groups are removed until the
// total size is within the budget; a group that is held (in use) is never removed. What held
// groups kept past the budget is removed by the Flush after they are released, or at the next
// start when a run ended before that.
//
// All members are safe to call from any thread.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

struct CachedFile {
    uint64_t size = 0;
    std::string etag;
    std::string lastModified;
    bool changing = true;  // false when the server called the file immutable
    uint64_t used = 0;     // value of the use counter at the last use
    std::string group;     // empty: the address is its own group
};

class DownloadCache {
public:
    DownloadCache(std::filesystem::path dir, std::filesystem::path indexFile, uint64_t budgetBytes);

    [[nodiscard]] std::filesystem::path PathOf(std::string_view address) const { return dir_ / std::filesystem::path(address); }

    // The entry of an address whose file is present with the indexed size (nullopt otherwise;
    // a file that does not match is dropped).
    [[nodiscard]] std::optional<CachedFile> Find(const std::string& address);
    // Marks a use (for least-recently-used order).
    void Touch(const std::string& address);
    // Stores a downloaded file and its entry, then keeps the budget; false (and `error`) when
    // the file cannot be written, in which case nothing is indexed.
    bool Store(const std::string& address, std::string_view bytes, CachedFile entry, std::string& error);
    // New validators for a file the server confirmed unchanged.
    void Confirm(const std::string& address, const std::string& etag, const std::string& lastModified);
    // Removes the address and every file of its group (or of the group it names).
    bool Remove(const std::string& address, std::string& error);

    // Held groups are never evicted; the group is released when the token goes.
    [[nodiscard]] std::shared_ptr<void> Hold(const std::string& group);

    // Writes the index if it changed since it was last written (uses are collected in memory
    // and written here, from the worker, so that a frame never waits for a disk sync); keeps
    // the budget first when a held group was released since the last Flush.
    void Flush();

    [[nodiscard]] uint64_t TotalBytes() const;
    [[nodiscard]] uint64_t budget() const { return budget_; }

private:
    struct Shared;
    void Load();
    void LoadLocked();
    void Evict(const std::string& keepGroup);
    // Writes the index when it changed; the caller must not hold the lock.
    bool WriteIndex(std::string& error);
    [[nodiscard]] std::string IndexTextLocked() const;
    void DropLocked(const std::string& address);

    std::filesystem::path dir_;
    std::filesystem::path indexFile_;
    uint64_t budget_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace sk
