/*
 * Checks how an asset store turns addresses into bytes, parsed JSON and decoded images, from local
 * content and from an HTTP server, and how it refuses, reports, caches and revalidates them. A
 * test queues a fetch with a callback, then waits for the worker and pumps the store on its own
 * thread, which is where results arrive. The base fixture writes sample content to a temporary
 * directory and collects error log lines. The derived one adds a loopback HTTP server whose
 * request counters show whether a result came from the network or from disk. Stores made in one
 * test share a data directory, so a second store sees what the first one cached.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "jpeg_samples.h"
#include "platform/assets/asset_store.h"
#include "platform/assets/asset_store_json.h"
#include "platform/core/log.h"
#include "platform/curl/curl_http.h"
#include <httplib.h>
#include <nlohmann/json.hpp>
#include "platform/services/temp_dir.h"
#include "support/png.h"

namespace sk {
namespace {

using namespace std::chrono_literals;

// Replaces the whole file and creates missing parent directories first. The stream is a temporary,
// so it is flushed and closed when the statement ends and the file can be read straight
// afterwards. Binary mode keeps the sizes exact, which the limit and damage tests rely on.
void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, not an error. The extra parentheses around
// the first iterator keep the line from being parsed as a function declaration.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds valid JSON arrays inside one another: Nested(2) gives [[]]. Depth is the number of
// opening brackets, so 64 and 65 fall on either side of the limit.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A PNG header (signature and IHDR) announcing the given size; no pixel data follows.
std::string PngHeader(uint32_t w, uint32_t h) {
    std::string s = "\x89PNG\r\n\x1a\n";
    // Appends four bytes, most significant first, as PNG stores its integers: 9000 is 0x2328 and
    // goes out as 00 00 23 28.
    auto be32 = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    be32(13);
    s += "IHDR";
    be32(w);
    be32(h);
    // The explicit length is needed because the literal holds zero bytes. Without it the string
    // would end at the first of them and the header would be too short.
    s += std::string("\x08\x06\x00\x00\x00", 5);
    be32(0);  // CRC, not checked by the reader
    return s;
}

// Gives each test a content directory of its own with good, malformed, oversized and truncated
// files. Results are read through blocking helpers, and logged errors gather in errors_, so a test
// can check both what the caller is told and what the log says.
class AssetStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this fixture, so TearDown must put the previous one back before the
        // fixture dies. Lines below or beside the Error level are dropped, which lets a test count
        // errors exactly.
        previous_ = SetLogSink([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors_.emplace_back(line);
        });
        const std::filesystem::path root = dir_.Path() / "content";
        WriteFile(root / "Assets/Prefabs/Levels/CleanUp/level_cleanup_1.prefab", R"({"format": 1, "root": {"name": "level_cleanup_1"}})");
        WriteFile(root / "Resources/bad.prefab", R"({"format": 1, "root": )");
        // One level over the limit; the next file sits exactly on it. Both are well-formed, so
        // depth is the only reason to refuse this one.
        WriteFile(root / "Resources/deep.prefab", Nested(65));
        WriteFile(root / "Resources/deep64.prefab", Nested(64));
        // A hundred brackets inside a string add no nesting: the real depth is 1. A depth check
        // that counted brackets without following quotes would refuse this file.
        WriteFile(root / "Resources/deep_in_string.prefab", "[\"" + std::string(100, '[') + "\"]");
        // Valid JSON of 8388608 letters plus four characters of brackets and quotes, so 8388612
        // bytes, just over the limit of 8388608.
        WriteFile(root / "Resources/big.prefab", "[\"" + std::string((8u << 20), 'x') + "\"]");
        WriteFile(root / "UI/dot.png", test::EncodePng(3, 2, 0x11223344));
        // Only the width breaks the side limit of 8192; 9000 x 16 is 144000 pixels, far inside the
        // pixel budget. So the side check alone must catch it.
        WriteFile(root / "UI/huge.png", PngHeader(9000, 16));
        // Within the side limit, but 64 Mi pixels (256 MiB decoded) is more than any level uses.
        WriteFile(root / "UI/budget.png", PngHeader(8192, 8192));
        // Cut in the middle of its scan: decoding would make up the missing rows.
        WriteFile(root / "UI/cut.jpg", std::string(reinterpret_cast<const char*>(kJpeg16x8), kJpeg16x8Size - 40));
        // Keeps the first 90 bytes. The announced 64 x 64 is within both size limits, so the
        // failure has to come from decoding the data.
        WriteFile(root / "UI/broken.png", test::EncodePng(64, 64, 0x55667788).substr(0, 90));
        WriteFile(root / "UI/notes.png", "just some text");
        // The length is given because of the zero bytes inside; the 12 bytes are 4 + 4 + 4, the
        // size the byte test expects back.
        WriteFile(root / "Audio/x.wav", std::string("RIFF\0\0\0\0WAVE", 12));
        WriteFile(dir_.Path() / "secret.txt", "outside the content root");
    }
    void TearDown() override { SetLogSink(previous_); }

    // Each call names the same two directories, so stores created one after another in a test
    // share a cache, as successive runs of the game would.
    AssetStoreOptions Local() const { return {dir_.Path() / "content", dir_.Path() / "data", ""}; }

    // Waits for the reader and, with a download on its way, for the network; no polling. The
    // bound on rounds only ends a fetch that never completes (each round waits at most 10 s).
    template <class Result>
    static Result Await(AssetStore& store, CurlHttp* http, std::optional<Result>& slot) {
        // The order within a round matters. Pumping HTTP first hands over a download that the last
        // round waited for, the worker is then given time to finish, and only then can the store's
        // Pump run the callback that fills the slot. The network wait comes last and is skipped
        // once the slot is full, since nothing more may be on its way.
        for (int round = 0; round < 10 && !slot; ++round) {
            if (http) http->Pump();
            EXPECT_TRUE(store.WaitForWorker(10.0));
            store.Pump();
            if (!slot && http) (void)http->WaitForCompletion(10.0);
        }
        EXPECT_TRUE(slot.has_value());
        // On a timeout the expectation above has already failed the test; returning an empty
        // result lets the caller go on without reading an empty optional.
        return slot.value_or(Result{});
    }
    AssetBytesResult Bytes(AssetStore& store, const std::string& address, CurlHttp* http = nullptr) {
        std::optional<AssetBytesResult> got;
        store.FetchBytes(address, [&](const AssetBytesResult& r) { got = r; });
        return Await(store, http, got);
    }
    AssetJsonResult Json(AssetStore& store, const std::string& address, CurlHttp* http = nullptr) {
        std::optional<AssetJsonResult> got;
        store.FetchJson(address, [&](const AssetJsonResult& r) { got = r; });
        return Await(store, http, got);
    }
    AssetImageResult Image(AssetStore& store, const std::string& address, CurlHttp* http = nullptr) {
        std::optional<AssetImageResult> got;
        store.FetchImage(address, [&](const AssetImageResult& r) { got = r; });
        return Await(store, http, got);
    }

    test::TempDir dir_;
    LogSink previous_;
    std::vector<std::string> errors_;
};

TEST_F(AssetStoreTest, BundledFilesLoadAsBytesJsonAndImages) {
    AssetStore store(Local(), nullptr);
    AssetBytesResult bytes = Bytes(store, "Audio/x.wav");
    ASSERT_TRUE(bytes.Ok()) << bytes.error;
    EXPECT_EQ(bytes.bytes->size(), 12u);

    AssetJsonResult json = Json(store, "Assets/Prefabs/Levels/CleanUp/level_cleanup_1.prefab");
    ASSERT_TRUE(json.Ok()) << json.error;
    EXPECT_EQ(json.json->Value()["root"]["name"], "level_cleanup_1");

    AssetImageResult image = Image(store, "UI/dot.png");
    ASSERT_TRUE(image.Ok()) << image.error;
    EXPECT_EQ(image.image->width, 3);
    EXPECT_EQ(image.image->height, 2);
    // Four bytes per pixel, so 3 x 2 x 4 = 24. The colour 0x11223344 comes back with its highest
    // byte first: 0x11 is red at index 0 and 0x44 is alpha at index 3.
    ASSERT_EQ(image.image->rgba.size(), 3u * 2u * 4u);
    EXPECT_EQ(image.image->rgba[0], 0x11);
    EXPECT_EQ(image.image->rgba[3], 0x44);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(AssetStoreTest, CompletionsRunOnlyInPump) {
    AssetStore store(Local(), nullptr);
    bool called = false;
    store.FetchBytes("Audio/x.wav", [&](const AssetBytesResult&) { called = true; });
    // A refused address is reported through Pump as well, not from inside FetchBytes, so callers
    // need not handle a callback that runs before the fetch call returns.
    store.FetchBytes("../secret.txt", [&](const AssetBytesResult&) { called = true; });
    ASSERT_TRUE(store.WaitForWorker(10.0));  // both are done, yet nothing may have run
    EXPECT_FALSE(called);
    store.Pump();
    EXPECT_TRUE(called);
}

// The in-thread source hands over the same completions at the same Pump as a worker that is
// waited for before each Pump (what headless runs did each frame): what is asked for before
// a Pump completes in it, in the order asked; what a completion asks for, in the next one.
TEST_F(AssetStoreTest, TheInThreadSourceCompletesInTheSamePumpsAndOrderAsTheWorker) {
    for (bool inThread : {false, true}) {
        SCOPED_TRACE(inThread ? "in-thread" : "worker");
        AssetStoreOptions o = Local();
        o.inThread = inThread;
        AssetStore store(o, nullptr);
        const auto caller = std::this_thread::get_id();
        // Stays 0 while the fetches are queued, so a callback run from inside a fetch call would
        // be noted as 0: and fail the comparison.
        int pump = 0;
        std::vector<std::string> seen;  // "<pump>:<what>"
        auto note = [&](const std::string& what, const std::string& error) {
            seen.push_back(std::to_string(pump) + ":" + what + (error.empty() ? "" : " failed"));
            EXPECT_EQ(std::this_thread::get_id(), caller);
        };
        store.FetchBytes("../secret.txt", [&](const AssetBytesResult& r) { note("secret", r.error); });
        store.FetchJson("Assets/Prefabs/Levels/CleanUp/level_cleanup_1.prefab", [&](const AssetJsonResult& r) {
            note("level", r.error);
            store.FetchImage("UI/dot.png", [&](const AssetImageResult& i) {
                note("dot " + std::to_string(i.image ? i.image->width : 0), i.error);
            });
        });
        store.FetchJson("Resources/bad.prefab", [&](const AssetJsonResult& r) { note("bad", r.error); });
        for (pump = 1; pump <= 3; ++pump) {
            ASSERT_TRUE(store.WaitForWorker(10.0));
            store.Pump();
        }
        // The refused address keeps its place in the queue ahead of the level. The image is asked
        // for by the level's callback during pump 1, so it lands in pump 2, after the bad file
        // that was queued earlier. The third pump shows that nothing is delivered twice.
        EXPECT_EQ(seen, (std::vector<std::string>{"1:secret failed", "1:level", "1:bad failed", "2:dot 3"}));
    }
}

// One failing file. The image flag picks the image or the JSON fetch, and errorPart is a piece of
// text that must appear both in the result's error and in the log.
struct BadFile {
    const char* address;
    bool image;
    const char* errorPart;
};

class AssetStoreBadFiles : public AssetStoreTest, public ::testing::WithParamInterface<BadFile> {};

// The error must name the address as well as the cause, and exactly one error line may be logged
// for one failed fetch, so a failure reported at two levels would show up here.
TEST_P(AssetStoreBadFiles, FailWithAClearErrorLine) {
    AssetStore store(Local(), nullptr);
    const BadFile& c = GetParam();
    std::string error = c.image ? Image(store, c.address).error : Json(store, c.address).error;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    EXPECT_NE(error.find(c.address), std::string::npos) << error;
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find(c.errorPart), std::string::npos);
}

// The limits are tested one at a time. 8192 x 8192 passes the side limit and fails only the
// budget, with 67108864 pixels against 16777216. The bare directory name checks that a path which
// exists but is not a file gets its own message.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetStoreBadFiles,
    ::testing::Values(BadFile{"Resources/bad.prefab", false, "malformed JSON"},
                      BadFile{"Resources/deep.prefab", false, "nesting deeper than 64"},
                      BadFile{"Resources/big.prefab", false, "exceeds the limit of 8388608 bytes"},
                      BadFile{"Resources/missing.prefab", false, "not found"},
                      BadFile{"Resources", false, "not a file"},
                      BadFile{"UI/huge.png", true, "9000 x 16 pixels exceeds the limit of 8192 x 8192"},
                      BadFile{"UI/budget.png", true, "8192 x 8192 pixels exceeds the budget of 16777216 pixels"},
                      BadFile{"UI/cut.jpg", true, "corrupt image"},
                      BadFile{"UI/broken.png", true, "corrupt image"},
                      BadFile{"UI/notes.png", true, "not a readable image"}));

TEST_F(AssetStoreTest, JsonAtTheDepthLimitAndBracketsInStringsAreFine) {
    AssetStore store(Local(), nullptr);
    EXPECT_TRUE(Json(store, "Resources/deep64.prefab").Ok());
    EXPECT_TRUE(Json(store, "Resources/deep_in_string.prefab").Ok());
}

TEST_F(AssetStoreTest, HostileAddressesAreRefused) {
    AssetStore store(Local(), nullptr);
    const std::string absolute = (dir_.Path() / "secret.txt").string();
    // Several entries are variants of Audio/x.wav, which exists, so a lenient check would load it
    // instead of failing. Assets/./x never leaves the content root and is refused all the same:
    // the form of the address decides, not where it would lead. The length 16 keeps the zero byte
    // and the suffix behind it in the string.
    const std::string cases[] = {"",
                                 "../secret.txt",
                                 "Assets/../../secret.txt",
                                 "Assets/./x",
                                 "..",
                                 absolute,
                                 "/etc/passwd",
                                 "Assets\\..\\..\\secret.txt",
                                 std::string("Audio/x.wav\0.png", 16),
                                 "Audio//x.wav",
                                 "Audio/x.wav/",
                                 "Audio/\nx.wav",
                                 std::string(2000, 'a')};
    for (const std::string& address : cases) {
        AssetBytesResult r = Bytes(store, address);
        EXPECT_FALSE(r.Ok()) << address;
        // The wording matters: a "not found" error would mean that the address had got as far as
        // the file system. ClearCache has to turn down the same addresses, as it also maps an
        // address to a path.
        EXPECT_NE(r.error.find("address refused"), std::string::npos) << r.error;
        EXPECT_FALSE(store.ClearCache(address));
    }
}

// The content server: counts requests per path.
class RemoteAssetStoreTest : public AssetStoreTest {
protected:
    void SetUp() override {
        AssetStoreTest::SetUp();
        // Handles a request in a fixed order: redirect, missing file, validators, cut reply, whole
        // reply. The counter rises before any of these, so 302, 304 and 404 answers count as hits
        // too.
        server_.Get(R"(/content/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's threads while a test may replace content through Serve,
            // so both take this lock.
            std::lock_guard lock(servedMutex_);
            ++hits_;
            lastPath_ = req.path;
            if (req.matches[1] == "moved.prefab") {
                res.set_redirect("/content/Resources/bad.prefab");
                return;
            }
            auto it = served_.find(req.matches[1]);
            if (it == served_.end()) {
                res.status = 404;
                return;
            }
            // Validators as a content server gives them: a tag of the content, level files
            // published as immutable.
            const std::string tag = "\"" + std::to_string(std::hash<std::string>{}(it->second)) + "\"";
            // Set before the conditional check so that a 304 carries the tag too. The tag is a
            // hash of the content, so replacing a file through Serve changes it and an old copy no
            // longer matches.
            res.set_header("ETag", tag);
            if (it->first.starts_with("Assets/Prefabs/Levels/")) res.set_header("Cache-Control", "max-age=31536000, immutable");
            if (req.has_header("If-None-Match")) {
                ++conditional_;
                if (req.get_header_value("If-None-Match") == tag) {
                    res.status = 304;
                    return;
                }
            }
            // Comes after the 304 branch, so an unchanged file can still be confirmed while
            // replies are being cut; only bodies are affected.
            if (cut_) {
                // Half the file, then the connection drops: a server dying mid-download.
                const std::string body = it->second;
                // The full length is announced, half is written, and returning false ends the
                // reply. The client can therefore tell that bytes are missing; a body that was
                // merely shorter would look complete.
                res.set_content_provider(body.size(), "application/octet-stream",
                                         [body](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset == 0) sink.write(body.data(), body.size() / 2);
                                             return false;
                                         });
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        // Binding comes before the thread starts, so the port is known and free of clashes with
        // other test runs. The wait below keeps a test from sending requests, or stopping the
        // server, before it is running.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    void TearDown() override {
        httpOwner_.reset();  // closes its kept-alive connections, which the server would wait for
        StopServer();
        AssetStoreTest::TearDown();
    }
    AssetStoreOptions Remote() const {
        AssetStoreOptions o = Local();
        o.contentUrl = "http://127.0.0.1:" + std::to_string(port_) + "/content/";
        return o;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    void Serve(const std::string& address, std::string bytes) {
        std::lock_guard lock(servedMutex_);
        served_[address] = std::move(bytes);
    }
    // May run twice, once in a test that takes the server down and again in TearDown; the joinable
    // check makes the second call harmless.
    void StopServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::mutex servedMutex_;
    std::map<std::string, std::string> served_{
        {"Assets/Resources_moved/ConfigNew_remote.prefab", R"({"format": 1})"},
        {"Assets/Prefabs/Levels/CleanUp/level_cleanup_7.prefab", R"({"format": 1, "level": 7})"},
        {"UI/remote.png", test::EncodePng(5, 4, 0xff0000ff)},
        {"Resources/bad.prefab", "{"},
        {"UI/a b%2F..png", "odd name"},
    };
    std::atomic<int> hits_{0};
    std::atomic<int> conditional_{0};  // requests with If-None-Match
    std::atomic<bool> cut_{false};     // replies stop halfway
    std::string lastPath_;
    std::unique_ptr<CurlHttp> httpOwner_ = std::make_unique<CurlHttp>();
    // Refers to the object owned by the line above, so it has to be declared after it. It must not
    // be used once TearDown has reset the owner.
    CurlHttp& http_ = *httpOwner_;
};

TEST_F(RemoteAssetStoreTest, DownloadsAreCachedAndReusedUntilCleared) {
    AssetStore store(Remote(), &http_);
    const std::string address = "Assets/Resources_moved/ConfigNew_remote.prefab";
    AssetJsonResult first = Json(store, address, &http_);
    ASSERT_TRUE(first.Ok()) << first.error;
    EXPECT_EQ(first.json->Value()["format"], 1);
    EXPECT_TRUE(std::filesystem::exists(store.CachePath(address)));
    EXPECT_EQ(store.CachePath(address), dir_.Path() / "data" / "cache" / address);

    // The second load in the same run is answered from disk, so the count stays at 1. Only
    // clearing the copy brings a second request.
    EXPECT_TRUE(Json(store, address, &http_).Ok());
    EXPECT_EQ(hits_.load(), 1);

    EXPECT_TRUE(store.ClearCache(address));
    EXPECT_FALSE(std::filesystem::exists(store.CachePath(address)));
    EXPECT_TRUE(Json(store, address, &http_).Ok());
    EXPECT_EQ(hits_.load(), 2);
}

TEST_F(RemoteAssetStoreTest, ImagesAreDecodedFromTheServer) {
    AssetStore store(Remote(), &http_);
    AssetImageResult r = Image(store, "UI/remote.png", &http_);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.image->width, 5);
    EXPECT_EQ(r.image->rgba[0], 0xff);
}

TEST_F(RemoteAssetStoreTest, AMissingRemoteFileReports404AndCachesNothing) {
    AssetStore store(Remote(), &http_);
    AssetBytesResult r = Bytes(store, "Assets/Prefabs/Levels/CleanUp/level_cleanup_99.prefab", &http_);
    EXPECT_NE(r.error.find("404 Not Found"), std::string::npos) << r.error;
    EXPECT_FALSE(std::filesystem::exists(store.CachePath("Assets/Prefabs/Levels/CleanUp/level_cleanup_99.prefab")));
    // One failed download gives one error line, as one bad local file does.
    ASSERT_EQ(errors_.size(), 1u);
}

TEST_F(RemoteAssetStoreTest, ARedirectIsAnErrorNotAnEmptyFile) {
    AssetStore store(Remote(), &http_);
    // Fetched as bytes on purpose: the redirect's target exists, so following it would succeed and
    // store the target's content under the wrong address.
    AssetBytesResult r = Bytes(store, "moved.prefab", &http_);
    EXPECT_NE(r.error.find("unexpected HTTP status 302"), std::string::npos) << r.error;
    EXPECT_FALSE(std::filesystem::exists(store.CachePath("moved.prefab")));
}

TEST_F(AssetStoreTest, DestroyingTheStoreFromItsOwnCallbackStopsDelivery) {
    auto store = std::make_unique<AssetStore>(Local(), nullptr);
    int calls = 0;
    // The first callback destroys the store while its Pump is still delivering. Pump must notice
    // this and drop the other two completions without touching the store again, so the count stops
    // at 1.
    for (int i = 0; i < 3; ++i)
        store->FetchBytes("Audio/x.wav", [&](const AssetBytesResult&) {
            ++calls;
            store.reset();
        });
    ASSERT_TRUE(store->WaitForWorker(10.0));  // all three are done, so one Pump holds them all
    store->Pump();
    EXPECT_EQ(calls, 1);
}

TEST_F(RemoteAssetStoreTest, AMalformedDownloadIsNotCached) {
    AssetStore store(Remote(), &http_);
    // The server answers with a complete file, so the transfer itself succeeds. It is the failed
    // parse that has to keep the bytes out of the cache.
    EXPECT_FALSE(Json(store, "Resources/bad.prefab", &http_).Ok());
    EXPECT_FALSE(std::filesystem::exists(store.CachePath("Resources/bad.prefab")));
}

TEST_F(RemoteAssetStoreTest, ADamagedCachedCopyFailsOnceAndIsFetchedAgain) {
    const std::string address = "Assets/Prefabs/Levels/CleanUp/level_cleanup_7.prefab";
    {
        AssetStore first(Remote(), &http_);
        ASSERT_TRUE(Json(first, address, &http_).Ok());
    }
    // Damaged where it lies, at its indexed size (a size that differs is caught at start).
    const std::filesystem::path cached = dir_.Path() / "data" / "cache" / address;
    // The size is taken before the file is overwritten. The level is served as immutable, so the
    // new store uses the damaged copy without a request: the first load fails with the count still
    // at 1, and the second downloads it again, making 2.
    const auto size = std::filesystem::file_size(cached);
    WriteFile(cached, std::string(size, '{'));
    AssetStore store(Remote(), &http_);
    EXPECT_FALSE(Json(store, address, &http_).Ok());
    EXPECT_EQ(hits_.load(), 1);
    EXPECT_TRUE(Json(store, address, &http_).Ok());
    EXPECT_EQ(hits_.load(), 2);
}

// Each AssetStore is one run of the game: what can change is asked for again, with its
// validators, at the first use in a run; what is immutable is not asked for at all.
TEST_F(RemoteAssetStoreTest, ChangingFilesAreRevalidatedOncePerRunImmutableOnesNever) {
    const std::string catalogue = "Assets/Resources_moved/ConfigNew_remote.prefab";
    const std::string level = "Assets/Prefabs/Levels/CleanUp/level_cleanup_7.prefab";
    {
        AssetStore run(Remote(), &http_);
        ASSERT_TRUE(Json(run, catalogue, &http_).Ok());
        ASSERT_TRUE(Json(run, level, &http_).Ok());
        ASSERT_TRUE(Json(run, catalogue, &http_).Ok());
    }
    // The two files cost one request each; the repeated catalogue load costs none. With nothing
    // cached beforehand there was no tag to send, so no request was conditional.
    EXPECT_EQ(hits_.load(), 2);
    EXPECT_EQ(conditional_.load(), 0);
    {
        AssetStore run(Remote(), &http_);  // unchanged on the server: 304, the copy serves
        AssetJsonResult r = Json(run, catalogue, &http_);
        ASSERT_TRUE(r.Ok()) << r.error;
        EXPECT_EQ(r.json->Value()["format"], 1);
        ASSERT_TRUE(Json(run, level, &http_).Ok());
        ASSERT_TRUE(Json(run, catalogue, &http_).Ok());
    }
    // The second run adds a single request, the catalogue's conditional one. The level is not
    // asked for, and the second catalogue load relies on the check already made in this run.
    EXPECT_EQ(hits_.load(), 3);
    EXPECT_EQ(conditional_.load(), 1);
    Serve(catalogue, R"({"format": 2})");
    {
        AssetStore run(Remote(), &http_);  // changed: the new copy replaces the old one
        AssetJsonResult r = Json(run, catalogue, &http_);
        ASSERT_TRUE(r.Ok()) << r.error;
        EXPECT_EQ(r.json->Value()["format"], 2);
    }
    EXPECT_EQ(hits_.load(), 4);
    EXPECT_EQ(ReadAll(dir_.Path() / "data" / "cache" / catalogue), R"({"format": 2})");
}

TEST_F(RemoteAssetStoreTest, WithTheServerDownTheCachedCopyServesAndWithoutOneTheFetchFails) {
    const std::string catalogue = "Assets/Resources_moved/ConfigNew_remote.prefab";
    {
        AssetStore run(Remote(), &http_);
        ASSERT_TRUE(Json(run, catalogue, &http_).Ok());
    }
    // The new store holds a catalogue it would normally revalidate and has never fetched the
    // image. The failed check falls back to the copy, while the image has nothing to fall back on
    // and reports the connection error.
    StopServer();
    AssetStore run(Remote(), &http_);
    AssetJsonResult r = Json(run, catalogue, &http_);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.json->Value()["format"], 1);
    AssetImageResult missing = Image(run, "UI/remote.png", &http_);
    EXPECT_NE(missing.error.find("no connection"), std::string::npos) << missing.error;
}

TEST_F(RemoteAssetStoreTest, ADownloadCutHalfwayIsNeverCachedAndLeavesTheOldCopyInUse) {
    const std::string catalogue = "Assets/Resources_moved/ConfigNew_remote.prefab";
    const std::filesystem::path cached = dir_.Path() / "data" / "cache" / catalogue;
    // The padding makes the body over 200000 bytes, so about half of that arrives before the
    // connection drops.
    Serve(catalogue, R"({"format": 1, "padding": ")" + std::string(200000, 'p') + "\"}");
    cut_ = true;
    {
        AssetStore run(Remote(), &http_);
        AssetJsonResult r = Json(run, catalogue, &http_);
        EXPECT_FALSE(r.Ok());
        EXPECT_FALSE(std::filesystem::exists(cached));
    }
    cut_ = false;
    {
        AssetStore run(Remote(), &http_);
        ASSERT_TRUE(Json(run, catalogue, &http_).Ok());
    }
    const std::string whole = ReadAll(cached);
    // New content means a new tag, so the server cannot answer 304 and starts a body that it then
    // cuts. The caller must get format 1 from the old copy, and the file on disk must stay
    // identical byte for byte.
    Serve(catalogue, R"({"format": 2, "padding": ")" + std::string(200000, 'q') + "\"}");
    cut_ = true;
    AssetStore run(Remote(), &http_);
    AssetJsonResult r = Json(run, catalogue, &http_);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.json->Value()["format"], 1);
    EXPECT_EQ(ReadAll(cached), whole);
}

TEST_F(RemoteAssetStoreTest, TheBundleComesFirstExceptForWhatTheServerReplaces) {
    const std::string catalogue = "Assets/Resources_moved/ConfigNew_remote.prefab";
    // The three possible sources are told apart by number: the bundled catalogue says 0 and the
    // server's says 1.
    WriteFile(dir_.Path() / "content" / catalogue, R"({"format": 0})");
    AssetStoreOptions o = Remote();
    // Listing an address here lets the server's version win over the bundled one. The level is not
    // listed, so it loads from the bundle without a request.
    o.revalidate = {catalogue};
    AssetStore store(o, &http_);
    AssetJsonResult bundled = Json(store, "Assets/Prefabs/Levels/CleanUp/level_cleanup_1.prefab", &http_);
    ASSERT_TRUE(bundled.Ok()) << bundled.error;
    EXPECT_EQ(hits_.load(), 0);
    AssetJsonResult replaced = Json(store, catalogue, &http_);
    ASSERT_TRUE(replaced.Ok()) << replaced.error;
    EXPECT_EQ(replaced.json->Value()["format"], 1);
    EXPECT_EQ(hits_.load(), 1);
}

TEST_F(RemoteAssetStoreTest, ClearingAPrefabClearsTheImagesOfItsGroup) {
    const std::string level = "Assets/Prefabs/Levels/CleanUp/level_cleanup_7.prefab";
    AssetStore store(Remote(), &http_);
    ASSERT_TRUE(Json(store, level, &http_).Ok());
    std::optional<AssetImageResult> got;
    // The last argument ties the image to the level's group. Clearing the level must then remove
    // both files, and as nothing else was fetched the cached total returns to 0.
    store.FetchImage("UI/remote.png", [&](const AssetImageResult& r) { got = r; }, level);
    ASSERT_TRUE(Await(store, &http_, got).Ok());
    ASSERT_TRUE(std::filesystem::exists(store.CachePath("UI/remote.png")));
    EXPECT_TRUE(store.ClearCache(level));
    EXPECT_FALSE(std::filesystem::exists(store.CachePath(level)));
    EXPECT_FALSE(std::filesystem::exists(store.CachePath("UI/remote.png")));
    EXPECT_EQ(store.CachedBytes(), 0u);
}

TEST_F(RemoteAssetStoreTest, TheIndexOnDiskNamesOnlyWhatIsThereOnceTheStoreIsGone) {
    const std::string level = "Assets/Prefabs/Levels/CleanUp/level_cleanup_7.prefab";
    {
        AssetStore store(Remote(), &http_);
        ASSERT_TRUE(Json(store, level, &http_).Ok());
        ASSERT_TRUE(Json(store, "Assets/Resources_moved/ConfigNew_remote.prefab", &http_).Ok());
        EXPECT_TRUE(store.ClearCache(level));  // the last thing before the end of the run
    }
    // Read only after the store's scope has ended, since what the test requires is the index as it
    // stands then. The second file proves that the index was written and not just left empty.
    const auto index = nlohmann::json::parse(ReadAll(dir_.Path() / "data" / "cache-index.json"));
    EXPECT_FALSE(index["files"].contains(level));
    EXPECT_TRUE(index["files"].contains("Assets/Resources_moved/ConfigNew_remote.prefab"));
}

TEST_F(RemoteAssetStoreTest, AddressCharactersAreEscapedInTheUrl) {
    AssetStore store(Remote(), &http_);
    // The percent sign has to be escaped itself. Sent as it is, %2F would be decoded by the server
    // to a slash and the lookup would miss. The two dots are part of a longer name, not a parent
    // segment, so the address is accepted.
    AssetBytesResult r = Bytes(store, "UI/a b%2F..png", &http_);
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(*r.bytes, "odd name");
}

TEST_F(RemoteAssetStoreTest, DestroyingTheStoreWithADownloadInFlightIsClean) {
    bool called = false;
    {
        AssetStore store(Remote(), &http_);
        store.FetchBytes("UI/remote.png", [&](const AssetBytesResult&) { called = true; });
    }
    ASSERT_TRUE(http_.WaitForCompletion(10.0));  // the download has come, for a store that is gone
    // Delivers the finished download after its store has been destroyed. The HTTP client outlives
    // the store here, so its completion must neither reach into the store nor run the caller's
    // callback.
    http_.Pump();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace sk
