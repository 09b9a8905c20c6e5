// Storage costs: saving the twelve progress keys in one durable transaction, one save file, and
// the same batch through raw SQLite without a sync per commit (what durability costs).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/storage/json.h"
#include "engine/storage/storage.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

const char* kKeys[] = {"current_level", "gem_counter", "best_score", "leader_board_score", "current_ball",
                       "sounds_enable", "haptic_enable", "flag1", "flag2", "flag3", "flag4", "flag5"};

// A fresh directory on disk (not tmpfs when /tmp is a disk), removed afterwards.
struct BenchDir {
    BenchDir() {
        path = fs::temp_directory_path() / ("ballmaze_storage_bench_" + std::to_string(getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~BenchDir() { fs::remove_all(path); }
    fs::path path;
};

void SetProgress(KeyValueStore& kv, int64_t n) {
    for (int i = 0; i < 12; ++i) {
        if (i == 4) kv.SetString(kKeys[i], "Ball" + std::to_string(n % 30));
        else kv.SetInt(kKeys[i], n + i);
    }
}

void BM_SaveProgressKeys(benchmark::State& state) {
    BenchDir dir;
    Storage s;
    s.Open((dir.path / "store.db").string());
    int64_t n = 0;
    for (auto _ : state) {
        SetProgress(s.Keys(), ++n);
        if (!s.Keys().Save()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveProgressKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveFile(benchmark::State& state) {
    BenchDir dir;
    Storage s;
    s.Open((dir.path / "store.db").string());
    Json store;
    for (int level = 1; level <= 20; ++level) store["umengKeyLabel"]["all02"][std::to_string(level)] = level;
    store["umengKey"]["new01"] = 1;
    int n = 0;
    for (auto _ : state) {
        store["umengKey"]["new02"] = ++n;
        if (!s.Saves().Save("UmengSave.dat", store)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// One level's saves as the game makes them: the statistics records (people, numbers, the event
// log) rewritten nine times, then the progress keys twice (the won level; the reward). Arg 0: the
// statistics with a sync each, as before; 1: relaxed, riding on the next progress save. (Counted
// with strace on a 10-level autoplay: 119 fdatasync before, 33 after, 13 of them at start-up.)
void BM_OneLevelOfSaves(benchmark::State& state) {
    BenchDir dir;
    Storage s;
    s.Open((dir.path / "store.db").string());
    const Durability stats = state.range(0) == 0 ? Durability::Full : Durability::Relaxed;
    Json record;
    for (int level = 1; level <= 20; ++level) record["umengKeyLabel"]["all02"][std::to_string(level)] = level;
    int64_t n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 9; ++i) {
            record["umengKey"]["all0" + std::to_string(i)] = ++n;
            if (!s.Saves().Save(i % 3 == 0 ? "UmengSave.dat" : i % 3 == 1 ? "people" : "number", record, stats))
                state.SkipWithError("save failed");
        }
        for (int i = 0; i < 2; ++i) {
            SetProgress(s.Keys(), ++n);
            if (!s.Keys().Save()) state.SkipWithError("save failed");
        }
    }
}
BENCHMARK(BM_OneLevelOfSaves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: the same twelve upserts in one transaction, WAL with synchronous=NORMAL (no sync per commit).
void BM_RawSqliteNoSyncPerCommit(benchmark::State& state) {
    BenchDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path / "raw.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       -1, &st, nullptr);
    int64_t n = 0;
    for (auto _ : state) {
        ++n;
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < 12; ++i) {
            sqlite3_bind_text(st, 1, kKeys[i], -1, SQLITE_STATIC);
            sqlite3_bind_int64(st, 2, n + i);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteNoSyncPerCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
