// Cost of a durable preference write beside the floor of the same INSERT issued on bare
// SQLite with the same journal (WAL) and sync (FULL) settings, and beside that INSERT
// without syncing (what durability itself costs). Then what the game's main thread pays
// for a frame that writes three values through the write-behind store (three sets and the
// frame's end; frames are 16 ms apart, as at 60 a second, and the writer commits meanwhile),
// beside the same three values written durably on the calling thread, for reference.
#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/sqlite/sqlite_prefs.h"
#include "platform/sqlite/write_behind_prefs.h"

namespace {

std::filesystem::path FreshPath(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("sk_bench_prefs_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto p = dir / name;
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p.string() + s);
    return p;
}

void BM_SqlitePrefsSetInt(benchmark::State& state) {
    sk::SqlitePrefs prefs(FreshPath("prefs.db"));
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(prefs.SetInt("coin", ++i));
}

void BareInsert(benchmark::State& state, const char* sync) {
    sqlite3* db = nullptr;
    sqlite3_open(FreshPath("bare.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, (std::string("PRAGMA synchronous=") + sync).c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE t(k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES('coin', ?1)", -1, &st, nullptr);
    int i = 0;
    for (auto _ : state) {
        sqlite3_bind_int(st, 1, ++i);
        benchmark::DoNotOptimize(sqlite3_step(st));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_FloorBareInsertFull(benchmark::State& state) { BareInsert(state, "FULL"); }
void BM_FloorBareInsertNoSync(benchmark::State& state) { BareInsert(state, "OFF"); }

void BM_SqlitePrefsGetInt(benchmark::State& state) {
    sk::SqlitePrefs prefs(FreshPath("prefs_get.db"));
    (void)prefs.SetInt("coin", 5);
    for (auto _ : state) benchmark::DoNotOptimize(prefs.GetInt("coin"));
}

void BM_WriteBehindFrameOfThreeWrites(benchmark::State& state) {
    sk::WriteBehindPrefs prefs(std::make_unique<sk::SqlitePrefs>(FreshPath("behind.db")));
    int i = 0;
    for (auto _ : state) {
        (void)prefs.SetInt("coin", ++i);
        (void)prefs.SetInt("gameGroup", i);
        (void)prefs.SetString("missionDay", "2026-12-24");
        prefs.EndFrame();
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        state.ResumeTiming();
    }
    state.counters["commits"] = static_cast<double>(prefs.commits());
    state.counters["waits"] = static_cast<double>(prefs.waits());
}

void BM_DurableFrameOfThreeWrites(benchmark::State& state) {
    sk::SqlitePrefs prefs(FreshPath("durable.db"));
    int i = 0;
    for (auto _ : state) {
        (void)prefs.SetInt("coin", ++i);
        (void)prefs.SetInt("gameGroup", i);
        (void)prefs.SetString("missionDay", "2026-12-24");
    }
}

BENCHMARK(BM_SqlitePrefsSetInt)->MinTime(0.5);
BENCHMARK(BM_WriteBehindFrameOfThreeWrites)->MinTime(0.5);
BENCHMARK(BM_DurableFrameOfThreeWrites)->MinTime(0.5);
BENCHMARK(BM_FloorBareInsertFull)->MinTime(0.5);
BENCHMARK(BM_FloorBareInsertNoSync)->MinTime(0.5);
BENCHMARK(BM_SqlitePrefsGetInt);

}  // namespace

int main(int argc, char** argv) {
    int rc = sk::bench::RunWithRatios(argc, argv,
                                      {{"BM_SqlitePrefsSetInt", "BM_FloorBareInsertFull", 1.5},
                                       {"BM_SqlitePrefsSetInt", "BM_FloorBareInsertNoSync", 0},
                                       {"BM_WriteBehindFrameOfThreeWrites", "BM_DurableFrameOfThreeWrites", 0}});
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("sk_bench_prefs_" + std::to_string(getpid())));
    return rc;
}
