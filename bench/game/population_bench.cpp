// Whether the level's caps govern its live counts: the real city level as the game runs it (a
// Session, the mission started, the hero standing at his start), with MaxPedestrians raised to 100,
// 300 and 1000 and MaxVehicles to 60, and nothing but the population controller filling the city.
// Each size runs until both counts reach their caps or 90 s of game time pass, then one frame is
// measured at the count it reached. The summary gives, per size, the live counts every 10 s, when
// each cap was reached (or what the count stalled at: the walkable ring's capacity round the hero),
// and the spawn clearance then in use.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/session.h"
#include "bench/game/started_level.h"
#include "kit/character/character_health.h"
#include "kit/city/population_controller.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kVehicles = 60;
constexpr float kMostSeconds = 90.0f;

struct Filled {
    int cap = 0;
    std::vector<std::pair<int, int>> everyTenSeconds;  // live pedestrians, vehicles
    float pedestriansAt = -1, vehiclesAt = -1;          // game seconds to reach the cap, -1 when never
    int pedestrians = 0, vehicles = 0;
    float clearance = 0, fullClearance = 0;
    int faults = 0;
};

struct Level {
    fs::path dataDir;
    std::unique_ptr<tether::Session> session;
    Filled filled;

    explicit Level(int cap) {
        filled.cap = cap;
        dataDir = bench::FreshDataDir("tether_bench_population", std::to_string(cap));
        session = bench::StartCityLevel(dataDir, 7, kFrame, false);
        kit::PopulationController* pc = kit::PopulationController::Instance(World());
        if (!pc) throw std::runtime_error("no population controller");
        pc->MaxPedestrians = cap;
        pc->MaxVehicles = kVehicles;
        filled.fullClearance = pc->SpawnClearance;
        const double start = World().Time().time;
        for (int frame = 1;; ++frame) {
            KeepHeroAlive();
            session->Tick(kFrame);
            const float t = static_cast<float>(World().Time().time - start);
            if (filled.pedestriansAt < 0 && pc->PedestrianCount() >= cap) filled.pedestriansAt = t;
            if (filled.vehiclesAt < 0 && pc->VehicleCount() >= kVehicles) filled.vehiclesAt = t;
            if (frame % 600 == 0) filled.everyTenSeconds.push_back({pc->PedestrianCount(), pc->VehicleCount()});
            if ((filled.pedestriansAt >= 0 && filled.vehiclesAt >= 0) || t >= kMostSeconds) break;
        }
        filled.pedestrians = pc->PedestrianCount();
        filled.vehicles = pc->VehicleCount();
        filled.clearance = pc->CurrentSpawnClearance();
    }
    ~Level() {
        session.reset();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }
    engine::World& World() { return session->World(); }
    bool Shown(const std::string& path) {
        Object* o = World().FindIncludingInactive(path);
        return o && o->ActiveInHierarchy();
    }
    void KeepHeroAlive() {
        Object* hero = World().FindWithTag("Player");
        if (auto* health = hero ? hero->GetComponent<kit::CharacterHealth>() : nullptr) health->SetHealth(health->MaxHealth);
    }
};

std::vector<Filled> g_Filled;

void FilledCityFrame(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        level.KeepHeroAlive();
        level.session->Tick(kFrame);
    }
    level.filled.faults = level.World().ComponentFaults();
    state.counters["pedestrians"] = level.filled.pedestrians;
    state.counters["vehicles"] = level.filled.vehicles;
    state.counters["pedestrians_reached_s"] = level.filled.pedestriansAt;
    state.counters["vehicles_reached_s"] = level.filled.vehiclesAt;
    g_Filled.push_back(level.filled);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int cap : {100, 300, 1000})
        benchmark::RegisterBenchmark(("population/filled_by_the_level_" + std::to_string(cap) + "_pedestrians_60_vehicles").c_str(),
                                     FilledCityFrame)
            ->Arg(cap)
            ->Iterations(300)
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    int faults = 0;
    std::printf("\nthe level's caps and its live counts (hero standing at his start)\n");
    for (const Filled& f : g_Filled) {
        std::printf("  MaxPedestrians %d, MaxVehicles %d:\n    live every 10 s:", f.cap, kVehicles);
        for (const auto& [p, v] : f.everyTenSeconds) std::printf(" %d/%d", p, v);
        std::printf("\n");
        if (f.pedestriansAt >= 0) std::printf("    pedestrians reached %d after %.1f s", f.cap, f.pedestriansAt);
        else std::printf("    pedestrians stalled at %d of %d after %.0f s", f.pedestrians, f.cap, kMostSeconds);
        std::printf(" (spawn clearance %.2f m of %.2f)\n", f.clearance, f.fullClearance);
        if (f.vehiclesAt >= 0) std::printf("    vehicles reached %d after %.1f s\n", kVehicles, f.vehiclesAt);
        else std::printf("    vehicles stalled at %d of %d after %.0f s\n", f.vehicles, kVehicles, kMostSeconds);
        faults += f.faults;
    }
    std::printf("  componentFaults %d\n", faults);
    benchmark::Shutdown();
    return faults == 0 ? 0 : 1;
}
