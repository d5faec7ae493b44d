// A bounded load on loopback: SK_BENCH_RECORDS records (default 5000) posted by
// SK_BENCH_CONNECTIONS concurrent keep-alive connections (default 8, the per-address bound)
// to the development server, in this process, storing into SQLite (a file, WAL,
// synchronous=FULL) and into PostgreSQL (a throw-away cluster with fsync on, as a server
// runs it). Each backend runs three times: records written one per transaction
// (--batch-max 1), group-committed with no window (batches form while the writer is busy),
// and group-committed with a 2 ms window. A record counts once its 200 is back, which
// the server sends only after the commit. Prints records per second for each run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "dev_server.h"
#include "scratch_postgres.h"

namespace {

using namespace sk::devserver;

constexpr const char* kBout = "/event/kavrol/BrivelloquandemyBoutLog/BrivelloquandemyBoutLogAdd";

// Unset, non-numeric, zero and negative values all give the fallback, so the result is positive as
// long as the fallback is. Load depends on that: a connection count of 0 would make its stride 0
// and its send loop endless.
int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// The fields vary with i through remainders, so the records differ without randomness and each run
// sends the same ones. For i = 7 the device is Pixel_7_7, the chapter 8-3, overType 0 and
// useAdCount 1.
std::string BoutBody(int i) {
    nlohmann::ordered_json j;
    j["appPlatform"] = "Android";
    j["deviceNo"] = "Pixel_7_" + std::to_string(i % 500);
    j["gameVersion"] = "0.1.0";
    j["chapterName"] = std::to_string(1 + i % 40) + "-" + std::to_string(1 + i % 5);
    j["findObject"] = "1,2,3,4,5,6";
    j["gameStarttime"] = "2026-12-24 17:5:0";
    j["gameEndtime"] = "2026-12-24 17:6:12";
    j["healthPoint"] = 1 + i % 5;
    j["isFirst"] = 0;
    j["levelNumber"] = 1 + i % 40;
    j["overType"] = i % 7 ? 1 : 0;
    j["upTime"] = "2026-12-24 17:6:12";
    j["pictureName"] = "level_" + std::to_string(1 + i % 40);
    j["resurgenceCount"] = 0;
    j["useAdCount"] = i % 3;
    return j.dump();
}

struct Outcome {
    double seconds = 0;
    int stored = 0, failed = 0;
    std::int64_t count = 0;
    std::map<std::string, int> failures;  // what the failed requests got, and how often
};

// Runs the server on its own thread, drives it from the sender threads, then asks it how many
// records it holds. The threads capture locals by reference, so all of them must be joined before
// this returns.
Outcome Load(const std::string& db, const std::filesystem::path& content, int records, int connections,
             const BatchSettings& batching) {
    Options o;
    // Port 0 lets the system pick a free port; the clients ask server.Port() for the real one.
    o.port = 0;
    o.db = db;
    o.contentDir = content;
    o.quiet = true;
    o.batching = batching;
    o.maxConnectionsPerClient = connections;
    DevServer server(o);
    std::thread run([&] { server.Run(); });

    std::vector<std::string> bodies;
    // Built before the clock starts, so making JSON is not timed. Record i sends body i % 64:
    // record 70 sends body 6.
    for (int i = 0; i < 64; ++i) bodies.push_back(BoutBody(i));
    // One slot per sender, so counting needs no lock; the slots are summed only after the joins.
    std::vector<int> ok(static_cast<size_t>(connections)), bad(static_cast<size_t>(connections));
    std::mutex failuresMutex;
    std::map<std::string, int> failures;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> senders;
    for (int c = 0; c < connections; ++c) {
        // c is copied because the loop changes it while the threads run.
        senders.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", server.Port());
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);  // as libcurl, the game's client, does by default
            client.set_read_timeout(30);
            // Strides share out the records without a common counter: of 8 senders, number 3 sends
            // 3, 11, 19 and so on, and each index is sent once.
            for (int i = c; i < records; i += connections) {
                auto res = client.Post(kBout, bodies[static_cast<size_t>(i) % bodies.size()], "application/json");
                if (res && res->status == 200) {
                    ok[static_cast<size_t>(c)]++;
                    continue;
                }
                bad[static_cast<size_t>(c)]++;
                // Only failures take this lock, so successful senders never wait for each other
                // here.
                std::lock_guard lock(failuresMutex);
                // Without a response there is no status to read, so the transport error's name
                // becomes the key.
                failures[res ? "HTTP " + std::to_string(res->status) : httplib::to_string(res.error())]++;
            }
        });
    }
    for (auto& t : senders) t.join();
    Outcome out;
    out.failures = failures;
    // Taken after the last sender ends but before the health request and the shutdown, which are
    // not part of the load.
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int c = 0; c < connections; ++c) {
        out.stored += ok[static_cast<size_t>(c)];
        out.failed += bad[static_cast<size_t>(c)];
    }
    auto health = httplib::Client("127.0.0.1", server.Port()).Get("/api/health");
    // If the health request fails, count stays 0 and main reports the run as failed.
    if (health && health->status == 200) out.count = nlohmann::json::parse(health->body)["records"].get<std::int64_t>();
    // Stop comes first, because the join waits for Run to return.
    server.Stop();
    run.join();
    return out;
}

}  // namespace

int main() {
    const int records = EnvInt("SK_BENCH_RECORDS", 5000);
    const int connections = EnvInt("SK_BENCH_CONNECTIONS", 8);
    std::printf("%d records, %d connections, %u hardware threads\n", records, connections,
                std::thread::hardware_concurrency());
    ScratchPostgres cluster;  // durable: fsync on
    if (!cluster.Ok()) {
        std::fprintf(stderr, "PostgreSQL did not start: %s\n", cluster.Error().c_str());
        return 1;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "sk-bench-load";
    // A database left by an earlier run would add its records to the count.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "content");
    std::printf("%-12s %-10s %10s %10s %8s %12s\n", "backend", "batching", "seconds", "records/s", "failed", "in store");
    int status = 0;
    int run = 0;
    for (const char* backend : {"SQLite", "PostgreSQL"}) {
        for (const BatchSettings batching : {BatchSettings{1, std::chrono::milliseconds(0)},
                                             BatchSettings{500, std::chrono::milliseconds(0)},
                                             BatchSettings{500, std::chrono::milliseconds(2)}}) {
            // Each run gets an empty store, so the count can be compared with records directly.
            const std::string db = std::string(backend) == "SQLite"
                                       ? (dir / ("records-" + std::to_string(++run) + ".sqlite3")).string()
                                       : cluster.NewDatabase();
            const Outcome o = Load(db, dir / "content", records, connections, batching);
            const std::string mode = batching.maxRecords == 1
                                         ? "off"
                                         : std::to_string(batching.maxRecords) + "/" +
                                               std::to_string(batching.window.count() / 1000) + "ms";
            std::printf("%-12s %-10s %10.2f %10.0f %8d %12lld\n", backend, mode.c_str(), o.seconds,
                        o.stored / o.seconds, o.failed, static_cast<long long>(o.count));
            for (const auto& [what, n] : o.failures) std::printf("    failed: %d x %s\n", n, what.c_str());
            std::fflush(stdout);
            // A mismatch without failed requests also counts: the store then holds more or fewer
            // records than were acknowledged. The remaining runs still go on.
            if (o.failed != 0 || o.count != records) status = 1;
        }
    }
    std::filesystem::remove_all(dir);
    return status;
}
