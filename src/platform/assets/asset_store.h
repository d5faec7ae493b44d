#pragma once
// Asynchronous loading of content files by address. An address is a relative path under
// the content root ("Assets/Prefabs/Levels/CleanUp/level_cleanup_3.prefab"). Files come
// from the bundled content directory or, when a content URL is set, from
// <contentUrl>/<address> over HTTP with an on-disk cache in <dataDir>/cache/<address>.
//
// With a content URL, the bundle still comes first: an address the bundle has is read from
// it, so the app starts and plays what it ships without the server. The server adds what
// the bundle lacks, and replaces the addresses named in `revalidate` (the remote catalogue).
// Those, and cached files the server did not call immutable, are asked for again with their
// validators (If-None-Match, If-Modified-Since) at their first use in a run: a 304 keeps the
// cached copy, a new reply replaces it, and when the server cannot be reached the cached copy
// serves. A file the server called immutable is used from the cache without asking. The
// cache keeps to a size budget (download_cache.h).
// Reading and decoding run on a worker thread, or, with the in-thread source, inside Pump()
// on the calling thread; either way every completion runs in Pump(), on the thread that
// calls it, in the same order. Each failure is also written to the log as an error line.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

class IHttp;
class AssetJson;  // asset_store_json.h

struct AssetImage {
    int width = 0;   // of `rgba`
    int height = 0;
    int fileWidth = 0;  // the size the file has; larger than width x height when shrunk
    int fileHeight = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// How much of an image's resolution can show. The decoded pixels are shrunk (an area
// average, on the thread that decodes) to the larger of `scale` times the file's size and
// the size that covers coverWidth x coverHeight pixels; never enlarged. The default keeps
// every pixel.
struct ImageResolution {
    float scale = 1;
    int coverWidth = 0;
    int coverHeight = 0;
    [[nodiscard]] bool KeepsAll() const { return scale >= 1; }
};

struct AssetBytesResult {
    std::shared_ptr<const std::string> bytes;
    std::string error;  // empty on success
    [[nodiscard]] bool Ok() const { return error.empty(); }
};
struct AssetJsonResult {
    std::shared_ptr<const AssetJson> json;
    std::string error;
    [[nodiscard]] bool Ok() const { return error.empty(); }
};
struct AssetImageResult {
    // Each fetch decodes its own image, so the callback may take the pixels (std::move of
    // image->rgba) instead of copying them.
    std::shared_ptr<AssetImage> image;
    std::string error;
    [[nodiscard]] bool Ok() const { return error.empty(); }
};

struct AssetStoreOptions {
    std::filesystem::path contentRoot;  // bundled content
    std::filesystem::path dataDir;      // the download cache goes to <dataDir>/cache
    std::string contentUrl;             // empty: bundled content only
    size_t maxJsonBytes = 8u << 20;
    int maxJsonDepth = 64;              // nesting of arrays and objects
    int maxImageSide = 8192;            // pixels, either dimension
    // The in-thread source: no worker thread; what was asked for is read and decoded by the
    // next Pump() (or WaitForWorker()) on the calling thread, and a fetch asked for in one
    // frame completes in the next, as it does with a worker that is waited for. For tests and
    // headless runs, which step frames faster than a worker could be relied on to keep up.
    bool inThread = false;
    size_t maxImagePixels = 16u << 20;  // width x height; the widest level picture has 6.1 Mi
    uint64_t cacheBudgetBytes = 200ull << 20;  // the download cache, in bytes
    std::vector<std::string> revalidate;  // addresses the server replaces even when bundled
};

class AssetStore {
public:
    // `http` may be null when no content URL is set; it must outlive the store.
    AssetStore(AssetStoreOptions options, IHttp* http);
    // Completions not yet delivered are dropped.
    ~AssetStore();
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    // A download joins the cache group `group` as for FetchImage.
    void FetchBytes(std::string address, std::function<void(const AssetBytesResult&)> callback,
                    std::string group = {});
    // Parsed JSON, refused beyond the size and nesting limits.
    void FetchJson(std::string address, std::function<void(const AssetJsonResult&)> callback);
    // A PNG or JPEG decoded to RGBA (other formats are refused), refused beyond the side limit,
    // and shrunk to `resolution`. A download joins the cache group `group` (a level's prefab
    // address for its images): the files of a group are evicted and cleared together.
    void FetchImage(std::string address, std::function<void(const AssetImageResult&)> callback,
                    std::string group = {}, ImageResolution resolution = {});

    // Removes the cached download of one address and of the rest of its group (nothing to do
    // when not cached). False, with an error line, for a refused address or a file that
    // cannot be removed.
    bool ClearCache(std::string_view address);
    // Keeps the cached files of a group from eviction while the token lives.
    [[nodiscard]] std::shared_ptr<void> Hold(const std::string& group);
    // Downloads asked of the server whose reply has not come yet.
    [[nodiscard]] int DownloadsInFlight() const;
    // Bytes in the download cache (0 without a content URL).
    [[nodiscard]] uint64_t CachedBytes() const;
    [[nodiscard]] std::filesystem::path CachePath(std::string_view address) const;
    [[nodiscard]] bool IsRemote() const;

    // Runs the completions of the fetches finished since the last call (with the in-thread
    // source, first reads and decodes what was asked for since).
    void Pump();
    // Blocks until the worker has read and decoded everything handed to it so far (downloads
    // still on the network are not waited for), or `maxSeconds` passed; true when settled.
    // With the in-thread source it reads and decodes them itself, at once.
    bool WaitForWorker(double maxSeconds);

    // An address must be a relative path of plain segments: not empty, no leading or
    // doubled "/", no "." or ".." segment, no backslash, NUL or other control character.
    [[nodiscard]] static bool ValidateAddress(std::string_view address, std::string& error);

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace sk
