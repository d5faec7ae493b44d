/*
 * Fetches bytes, JSON and images by address, from a bundled directory or, with a content URL, also
 * from a download cache and an HTTP server. Each request becomes a Job: Begin checks the address
 * and picks the source, the worker thread reads and decodes, and Pump hands the result to the
 * callback. With `inThread` there is no worker, and Pump or WaitForWorker does the reading itself.
 * Jobs wait in `jobs`, then in `done`, both under one mutex, while `checked` and `downloads`
 * belong to the main thread. Even a refused address is reported through `done`, so a fetch never
 * calls back before a Pump.
 */
#include "platform/assets/asset_store.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "platform/assets/asset_store_decode.h"
#include "platform/assets/download_cache.h"
#include "platform/core/log.h"
#include "platform/services/http.h"

namespace sk {
namespace {

using namespace asset_store_detail;

// Bundled files larger than this are refused instead of read into memory; downloads are
// capped by the HTTP client.
constexpr uintmax_t kMaxFileBytes = 256u << 20;
// ValidateAddress spells this number out in its error text, so the two change together.
constexpr size_t kMaxAddressLength = 1024;

// Selects the decoder in Work and the callback in Deliver; a new kind needs a case in both.
enum class Kind { Bytes, Json, Image };

// Uses the error_code overloads, so a file system failure comes back as `error` text instead of an
// exception. An empty file succeeds with an empty string. After a failed read `out` may already
// have been resized, so its content counts only when this returns true.
bool ReadFile(const std::filesystem::path& path, std::string& out, std::string& error) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = "not found";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "not a file";
        return false;
    }
    // The size is checked before the buffer is allocated. A file of exactly 256 MiB (268435456
    // bytes) still passes; one byte more is refused.
    uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        error = ec ? "cannot read: " + ec.message() : "file larger than 256 MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    out.resize(static_cast<size_t>(size));
    if (!in || !in.read(out.data(), static_cast<std::streamsize>(size))) {
        error = "cannot read";
        return false;
    }
    return true;
}

// Percent-encodes an address for a URL but keeps '/', so the path structure survives. A space
// (0x20) becomes "%20": the high four bits index '2', the low four '0'.
std::string EncodeAddress(std::string_view address) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char c : address) {
        // A plain char may be negative, which isalnum does not accept and which would make the
        // shift below index outside `hex`.
        auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

}  // namespace

// Held by shared_ptr because it can outlive the store for a moment: Pump keeps a strong reference
// while callbacks run, and HTTP replies keep a weak one.
struct AssetStore::Core {
    // One fetch, carried from the request through the worker to its completion.
    struct Job {
        Kind kind = Kind::Bytes;
        std::string address;
        std::filesystem::path file;   // what the worker reads (bundled file or cached download)
        std::string bytes;            // downloaded bytes; when set, `file` is not read
        // Changes the wording of a read error and makes Work drop the copy when it does not
        // decode.
        bool fromCache = false;
        bool toCache = false;        // store the downloaded bytes once they are valid
        CachedFile cacheEntry;       // validators and group of that download
        std::string group;           // cache group ("" for the address's own)
        // Keeps the cached copy (and its group) from eviction until the fetch is delivered.
        std::shared_ptr<void> hold;
        ImageResolution resolution;  // images only
        std::function<void(const AssetBytesResult&)> onBytes;
        std::function<void(const AssetJsonResult&)> onJson;
        std::function<void(const AssetImageResult&)> onImage;
        // Results
        std::string error;
        // At most one of the three results is filled, the one matching `kind`; a job that failed
        // delivers a null result with its error text.
        std::shared_ptr<const std::string> resultBytes;
        std::shared_ptr<const AssetJson> resultJson;
        std::shared_ptr<AssetImage> resultImage;
    };

    AssetStoreOptions options;
    // Not owned, and may be null: bundled files and cached copies that need no check are still
    // served, while a fetch that has to ask the server fails.
    IHttp* http = nullptr;
    std::unique_ptr<DownloadCache> cache;  // with a content URL only
    std::set<std::string> checked;  // asked of the server in this run (main thread)
    int downloads = 0;              // main thread
    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;  // guarded by mutex
    std::deque<Job> done;  // guarded by mutex
    bool stop = false;     // guarded by mutex
    // Raised in Queue and lowered under the same lock that moves the job to `done`, so zero means
    // that no queued work is left and its results await Pump. Downloads without a reply yet are
    // not counted.
    int working = 0;       // jobs queued or being read, guarded by mutex
    std::condition_variable settled;  // a job has moved to `done`

    void Start() {
        if (!options.contentUrl.empty())
            cache = std::make_unique<DownloadCache>(options.dataDir / "cache", options.dataDir / "cache-index.json",
                                                    options.cacheBudgetBytes);
        // The thread uses a raw `this`; that holds because Stop joins it before the store lets go
        // of the core.
        if (!options.inThread) worker = std::thread([this] { Run(); });
    }

    // The order matters: the worker finishes the job it is on and may still push it to `done`, so
    // `done` is cleared and the cache flushed only after the join. Callbacks of the dropped jobs
    // are never called.
    void Stop() {
        {
            std::lock_guard lock(mutex);
            stop = true;
            jobs.clear();
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
        done.clear();
        // What changed since the last write (a clear, the last uses) is written on the way out.
        if (cache) cache->Flush();
    }

    void Queue(Job job) {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
            ++working;
        }
        wake.notify_one();
    }

    // Leaves `working` alone, since jobs that end here were not queued for the worker. Lowering it
    // would let WaitForWorker return early.
    void Finish(Job job) {
        std::lock_guard lock(mutex);
        done.push_back(std::move(job));
    }

    void Fail(Job job, std::string error) {
        job.error = std::move(error);
        Finish(std::move(job));
    }

    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stop || !jobs.empty(); });
                // Stop wins over queued jobs, so shutting down waits for one job at most.
                if (stop) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Runs without the lock, so the main thread can queue and pump during a long decode.
            Work(job);
            bool idle = false;
            {
                std::lock_guard lock(mutex);
                done.push_back(std::move(job));
                --working;
                idle = jobs.empty();
            }
            // Uses are written to the index when the queue has run dry, not after each file.
            if (idle && cache) cache->Flush();
            settled.notify_all();
        }
    }

    // The in-thread source: reads and decodes the queued jobs here, in the order asked.
    void RunQueued() {
        std::deque<Job> batch;
        {
            std::lock_guard lock(mutex);
            // Taking the whole queue at once lets the work below run unlocked; the lock is held
            // again only to hand over each result.
            batch.swap(jobs);
        }
        for (Job& job : batch) {
            Work(job);
            std::lock_guard lock(mutex);
            done.push_back(std::move(job));
            --working;
        }
        if (!batch.empty() && cache) cache->Flush();
    }

    // Turns a job into a result or an error, on the worker or, with `inThread`, on the caller's
    // thread. A bundled or cached job has `file` set; a downloaded one leaves it empty and brings
    // its content in `bytes`.
    void Work(Job& job) {
        std::string bytes = std::move(job.bytes);
        if (!job.file.empty()) {
            std::string why;
            if (!ReadFile(job.file, bytes, why)) {
                job.error = (job.fromCache ? "cached copy " : "bundled file ") + why;
                return;
            }
        }
        std::string why;
        switch (job.kind) {
            // Copied rather than moved, because Store below still needs `bytes` for a fresh
            // download.
            case Kind::Bytes: job.resultBytes = std::make_shared<const std::string>(bytes); break;
            case Kind::Json: job.resultJson = DecodeJson(bytes, options.maxJsonBytes, options.maxJsonDepth, why); break;
            case Kind::Image:
                job.resultImage = DecodeImage(bytes, options.maxImageSide, why, options.maxImagePixels);
                // Shrinks only the decoded picture. The cache receives the downloaded bytes
                // unchanged, so a later fetch can ask for a higher resolution.
                if (job.resultImage) ShrinkImage(*job.resultImage, job.resolution);
                break;
        }
        // Comes before the Store below, so a download that does not decode is never written to the
        // cache.
        if (!why.empty()) {
            job.error = why;
            // A damaged cached copy is dropped so that the next fetch downloads it again.
            if (job.fromCache && cache) {
                std::string ignored;
                (void)cache->Remove(job.address, ignored);
            }
            return;
        }
        // A failed write is only logged: the caller still gets the decoded result, and just the
        // stored copy is lost.
        if (job.toCache && cache) {
            std::string writeError;
            if (!cache->Store(job.address, bytes, std::move(job.cacheEntry), writeError))
                LogError("Assets: " + job.address + ": cannot cache the download: " + writeError);
        }
    }

    // Runs the callback on the thread that calls Pump. The error gains its address here, so a
    // missing bundled "a/b.json" arrives as "a/b.json: bundled file not found".
    void Deliver(Job& job) {
        if (!job.error.empty()) {
            job.error = job.address + ": " + job.error;
            LogError("Assets: " + job.error);
        }
        switch (job.kind) {
            case Kind::Bytes:
                if (job.onBytes) job.onBytes(AssetBytesResult{job.resultBytes, job.error});
                break;
            case Kind::Json:
                if (job.onJson) job.onJson(AssetJsonResult{job.resultJson, job.error});
                break;
            case Kind::Image:
                if (job.onImage) job.onImage(AssetImageResult{job.resultImage, job.error});
                break;
        }
    }

    // Trailing slashes of the base are dropped so that exactly one separates it from the address:
    // base "content//" and address "a b.png" give "content/a%20b.png".
    std::string Url(std::string_view address) const {
        std::string base = options.contentUrl;
        while (!base.empty() && base.back() == '/') base.pop_back();
        return base + "/" + EncodeAddress(address);
    }

    bool Revalidated(const std::string& address) const {
        return std::find(options.revalidate.begin(), options.revalidate.end(), address) != options.revalidate.end();
    }

    // Needs a cache that holds the address. The worker opens the file later, so the job's `hold`,
    // taken in Begin, must stay with it until then.
    void FromCache(Job job) {
        cache->Touch(job.address);
        job.file = cache->PathOf(job.address);
        job.fromCache = true;
        Queue(std::move(job));
    }

    // Chooses the source in order: bundled file, cached copy, server. Static with a shared pointer
    // because the HTTP handler needs a weak one to the core.
    static void Begin(const std::shared_ptr<Core>& self, Job job) {
        std::string why;
        if (!ValidateAddress(job.address, why)) return self->Fail(std::move(job), "address refused: " + why);
        // An address listed in `revalidate` skips its bundled file, so the server's version can
        // replace it. Without a content URL the list has no effect.
        const bool replaced = self->Revalidated(job.address);
        std::error_code ec;
        if (self->options.contentUrl.empty() ||
            (!replaced && std::filesystem::is_regular_file(self->options.contentRoot / job.address, ec))) {
            job.file = self->options.contentRoot / job.address;
            return self->Queue(std::move(job));
        }
        std::optional<CachedFile> cached = self->cache->Find(job.address);
        const std::string& group = cached && !cached->group.empty() ? cached->group : job.group;
        job.hold = self->cache->Hold(group.empty() ? job.address : group);
        // Without a copy the server is asked. With one, it is asked only if the address is listed
        // in `revalidate` or the copy is marked changing, and then not again once `checked` has
        // it: an unlisted copy sent as immutable causes no request.
        const bool ask = !cached || ((replaced || cached->changing) && !self->checked.count(job.address));
        if (!ask) return self->FromCache(std::move(job));
        if (!self->http) return self->Fail(std::move(job), "no HTTP client for the content server");
        HttpHeaders validators;
        if (cached && !cached->etag.empty()) validators.emplace_back("If-None-Match", cached->etag);
        if (cached && !cached->lastModified.empty()) validators.emplace_back("If-Modified-Since", cached->lastModified);
        std::string url = self->Url(job.address);
        // The handler is a const callable, so the job sits behind a shared pointer from which it
        // can still be moved on.
        auto shared = std::make_shared<Job>(std::move(job));
        std::weak_ptr<Core> weak = self;
        const bool haveCopy = cached.has_value();
        ++self->downloads;
        self->http->Get(std::move(url), std::move(validators), [weak, shared, haveCopy](const HttpResponse& response) {
            std::shared_ptr<Core> core = weak.lock();
            if (!core) return;
            --core->downloads;
            Job& j = *shared;
            // No reply, a cut one or a failing server: as good as unreachable.
            const bool unreachable = !response.Ok() && (response.status < 400 || response.status >= 500);
            // A 503 falls back to the copy, but a 404 does not: that is a real answer and is
            // handled further down.
            if (unreachable && haveCopy) {
                // Unreachable or failing: the copy from an earlier run serves, and is not asked for again
                // in this one.
                LogInfo("Assets: " + j.address + ": content server unreachable (" + response.error +
                        "), using the cached copy");
                core->checked.insert(j.address);
                return core->FromCache(std::move(j));
            }
            if (response.status == 304 && haveCopy) {
                core->checked.insert(j.address);
                core->cache->Confirm(j.address, response.Header("etag"), response.Header("last-modified"));
                return core->FromCache(std::move(j));
            }
            if (!response.Ok()) {
                // The server says the file is gone: so is the copy.
                if (haveCopy && (response.status == 404 || response.status == 410)) {
                    std::string ignored;
                    (void)core->cache->Remove(j.address, ignored);
                }
                return core->Fail(std::move(j), response.error);
            }
            // Redirects are not followed; only a 2xx reply carries the file.
            if (response.status < 200 || response.status >= 300)
                return core->Fail(std::move(j), "unexpected HTTP status " + std::to_string(response.status));
            core->checked.insert(j.address);
            j.bytes = response.body;
            j.toCache = true;
            j.cacheEntry.etag = response.Header("etag");
            j.cacheEntry.lastModified = response.Header("last-modified");
            // "max-age=60, immutable" gives false, so the copy is used without asking; "no-cache"
            // gives true, so it is checked once per run.
            j.cacheEntry.changing = response.Header("cache-control").find("immutable") == std::string::npos;
            j.cacheEntry.group = j.group;
            core->Queue(std::move(j));
        });
    }
};

AssetStore::AssetStore(AssetStoreOptions options, IHttp* http) : core_(std::make_shared<Core>()) {
    core_->options = std::move(options);
    core_->http = http;
    core_->Start();
}

AssetStore::~AssetStore() { core_->Stop(); }

bool AssetStore::IsRemote() const { return !core_->options.contentUrl.empty(); }

void AssetStore::FetchBytes(std::string address, std::function<void(const AssetBytesResult&)> callback,
                            std::string group) {
    Core::Job job;
    job.kind = Kind::Bytes;
    // Compared before `address` is moved from on the next line. A group equal to the address is
    // stored as empty, which Begin reads as the address's own group.
    job.group = group == address ? std::string() : std::move(group);
    job.address = std::move(address);
    job.onBytes = std::move(callback);
    Core::Begin(core_, std::move(job));
}

void AssetStore::FetchJson(std::string address, std::function<void(const AssetJsonResult&)> callback) {
    Core::Job job;
    job.kind = Kind::Json;
    job.address = std::move(address);
    job.onJson = std::move(callback);
    Core::Begin(core_, std::move(job));
}

void AssetStore::FetchImage(std::string address, std::function<void(const AssetImageResult&)> callback,
                            std::string group, ImageResolution resolution) {
    Core::Job job;
    job.kind = Kind::Image;
    job.group = group == address ? std::string() : std::move(group);
    job.resolution = resolution;
    job.address = std::move(address);
    job.onImage = std::move(callback);
    Core::Begin(core_, std::move(job));
}

std::filesystem::path AssetStore::CachePath(std::string_view address) const {
    return core_->options.dataDir / "cache" / std::filesystem::path(address);
}

bool AssetStore::ClearCache(std::string_view address) {
    std::string why;
    // Must come before CachePath: joining an absolute address would replace the data directory,
    // and ".." could lead out of it.
    if (!ValidateAddress(address, why)) {
        LogError("Assets: cannot clear the cache of a refused address: " + why);
        return false;
    }
    std::string error;
    if (core_->cache) {
        if (!core_->cache->Remove(std::string(address), error)) {
            LogError("Assets: " + std::string(address) + ": cannot clear the cached copy: " + error);
            return false;
        }
        return true;
    }
    std::error_code ec;
    // Without a content URL there is no cache object, so a copy left in the directory is removed
    // directly. A file that is not there is no error, and the result is true.
    std::filesystem::remove(CachePath(address), ec);
    if (ec) {
        LogError("Assets: " + std::string(address) + ": cannot clear the cached copy: " + ec.message());
        return false;
    }
    return true;
}

// Null when there is no cache, as nothing can be evicted then.
std::shared_ptr<void> AssetStore::Hold(const std::string& group) {
    return core_->cache ? core_->cache->Hold(group) : std::shared_ptr<void>();
}

int AssetStore::DownloadsInFlight() const { return core_->downloads; }

uint64_t AssetStore::CachedBytes() const { return core_->cache ? core_->cache->TotalBytes() : 0; }

// Returns false only on a timeout. Callbacks still need a Pump afterwards, and a download waiting
// for its reply does not hold this back. With `inThread` it does the queued work itself and
// ignores `maxSeconds`.
bool AssetStore::WaitForWorker(double maxSeconds) {
    if (core_->options.inThread) {
        core_->RunQueued();
        return true;
    }
    std::unique_lock lock(core_->mutex);
    return core_->settled.wait_for(lock, std::chrono::duration<double>(maxSeconds),
                                   [this] { return core_->working == 0 || core_->stop; });
}

void AssetStore::Pump() {
    std::shared_ptr<Core> keep = core_;  // a callback may destroy the store
    if (keep->options.inThread) keep->RunQueued();
    std::deque<Core::Job> ready;
    {
        std::lock_guard lock(core_->mutex);
        // Swapped out so that callbacks run without the lock and may start new fetches; the
        // results of those wait for a later Pump.
        ready.swap(core_->done);
    }
    for (Core::Job& job : ready) {
        if (keep->stop) break;  // destroyed by an earlier callback: nothing more runs
        keep->Deliver(job);
    }
}

// Accepts only relative paths with '/' between plain segments, because the address is joined to
// directories on disk as well as to the content URL. Bytes from 0x80 up pass, so UTF-8 names are
// allowed.
bool AssetStore::ValidateAddress(std::string_view address, std::string& error) {
    if (address.empty()) {
        error = "empty address";
        return false;
    }
    if (address.size() > kMaxAddressLength) {
        error = "address longer than 1024 characters";
        return false;
    }
    for (char c : address) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            error = "control character in address";
            return false;
        }
        // Windows treats a backslash as a separator, so it would get past the split on '/' below.
        if (c == '\\') {
            error = "backslash in address";
            return false;
        }
    }
    if (address.front() == '/') {
        error = "absolute path";
        return false;
    }
    size_t start = 0;
    for (;;) {
        size_t slash = address.find('/', start);
        // The last segment runs to the end of the address. "Scenes/" therefore yields "Scenes" and
        // then an empty segment, which is refused, as is "a//b".
        std::string_view segment = address.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (segment.empty()) {
            error = "empty path segment";
            return false;
        }
        // Only whole segments count: "a..b" and ".hidden" are accepted.
        if (segment == "." || segment == "..") {
            error = "\".\" or \"..\" segment";
            return false;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

}  // namespace sk
