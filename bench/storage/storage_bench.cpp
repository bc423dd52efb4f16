// What the damage check at open costs: opening a store (integrity_check on every page) against the
// raw quick_check and integrity_check of the same file, for stores of growing analytics logs.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/storage/analytics_log.h"
#include "engine/storage/database.h"
#include "engine/storage/prefs_store.h"

namespace fs = std::filesystem;

namespace {

// A store with `events` analytics rows and a few saved keys, made once per size.
fs::path Root() { return fs::temp_directory_path() / ("tether-bench-store-" + std::to_string(::getpid())); }

// Returns the folder of a store of this size and builds it only if its database file is not there
// yet, so benchmarks with the same argument share one file.
fs::path Store(int events) {
    fs::path dir = Root() / std::to_string(events);
    if (fs::exists(dir / engine::Database::kDefaultFileName)) return dir;
    // Opening the store first creates the file and the analytics table that the raw insert below
    // relies on.
    engine::Database db(dir);
    engine::PrefsStore prefs(db);
    for (int i = 0; i < 20; ++i) prefs.SetInt("OwnedGun" + std::to_string(i), 1);
    sqlite3* raw = nullptr;
    sqlite3_open((dir / engine::Database::kDefaultFileName).c_str(), &raw);
    // One transaction without syncing keeps filling a million rows quick.
    sqlite3_exec(raw, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO analytics(name, wall_ms, time) VALUES(?1, 0, 0)", -1, &insert, nullptr);
    for (int i = 0; i < events; ++i) {
        // Gives 50 distinct names, for example LevelComplete3 for i = 53.
        const std::string name = (i % 2 ? "LevelComplete" : "LevelFailed") + std::to_string(i % 50);
        // SQLite must take its own copy, as the binding outlives the reset while name ends with
        // the iteration.
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // In WAL mode the checkpoint moves the rows into the main file, whose size is reported later.
    sqlite3_exec(raw, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    return dir;
}

// The store is made before the timed loop. Each iteration covers closing the database as well as
// opening it.
void BM_OpenStore(benchmark::State& state) {
    const fs::path dir = Store(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        engine::Database db(dir);
        benchmark::DoNotOptimize(db.FilePath());
    }
    state.counters["fileKiB"] = static_cast<double>(fs::file_size(dir / engine::Database::kDefaultFileName)) / 1024.0;
}

// Opens the connection once, so only preparing, running and finalizing the check are timed.
void RawCheck(benchmark::State& state, const char* sql) {
    const fs::path dir = Store(static_cast<int>(state.range(0)));
    sqlite3* raw = nullptr;
    sqlite3_open((dir / engine::Database::kDefaultFileName).c_str(), &raw);
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr);
        // The check does its work while being stepped; the result rows are ignored.
        while (sqlite3_step(stmt) == SQLITE_ROW) {}
        sqlite3_finalize(stmt);
    }
    sqlite3_close(raw);
}

void BM_RawQuickCheck(benchmark::State& state) { RawCheck(state, "PRAGMA quick_check"); }
void BM_RawIntegrityCheck(benchmark::State& state) { RawCheck(state, "PRAGMA integrity_check(1)"); }

}  // namespace

BENCHMARK(BM_OpenStore)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawQuickCheck)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawIntegrityCheck)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Written out instead of BENCHMARK_MAIN so the stores can be deleted after the last run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing.
    fs::remove_all(Root(), ec);
    return 0;
}
