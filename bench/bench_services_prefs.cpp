// Cost of a durable preference write beside the floor of the same INSERT issued on bare
// SQLite with the same journal (WAL) and sync (FULL) settings, and beside that INSERT
// without syncing (what durability itself costs).
#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/sqlite/sqlite_prefs.h"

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

BENCHMARK(BM_SqlitePrefsSetInt)->MinTime(0.5);
BENCHMARK(BM_FloorBareInsertFull)->MinTime(0.5);
BENCHMARK(BM_FloorBareInsertNoSync)->MinTime(0.5);
BENCHMARK(BM_SqlitePrefsGetInt);

}  // namespace

int main(int argc, char** argv) {
    int rc = sk::bench::RunWithRatios(argc, argv,
                                      {{"BM_SqlitePrefsSetInt", "BM_FloorBareInsertFull", 1.5},
                                       {"BM_SqlitePrefsSetInt", "BM_FloorBareInsertNoSync", 0}});
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("sk_bench_prefs_" + std::to_string(getpid())));
    return rc;
}
