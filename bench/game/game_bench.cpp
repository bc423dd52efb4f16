// One headless frame of the real city level through our whole frame: a Session built as the game
// builds it (every system, the level's game and kit components), the mission started, the city filled
// with 100, 300 or 1000 pedestrians (the benchmark's argument) and 60 cars, and 20 street fighters
// chasing and striking the hero (kept alive so the fight goes on). It is measured in the same run beside the naive raw-library workload for the same
// counts: a Bullet step in which every character capsule is awake and walking and the 60 car bodies
// move, plus a DetourCrowd update with high-quality obstacle avoidance for every walker and fighter on
// the same Detour mesh. Goal: ratio ours / naive <= 0.8 at each size.
//
// Which of the two goes first alternates frame by frame, so load on the machine hits both alike.
// Each size runs five repetitions on one city; the summary gives, per size, the median ratio over the
// repetitions with its spread (lowest..highest), the live counts and the blows the hero took; the exit code is 1 when any component faulted. With --ours-only the naive workload is not
// built or run, for profiling our frame alone.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/session.h"
#include "bench/game/city_fill.h"
#include "bench/game/started_level.h"
#include "bench/naive/naive_city.h"
#include "bench/naive/paired_frames.h"
#include "engine/core/transform.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_detour.h"
#include "engine/navigation/navigation.h"
#include "engine/navigation/navigation_system.h"
#include "game/npc/ai_character_control.h"
#include "game/npc/ai_character_control_non_ped_fighter.h"
#include "kit/character/character_health.h"
#include "kit/city/city_map.h"
#include "kit/city/population_controller.h"
#include "kit/city/traffic_car.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kVehicles = 60;
constexpr int kFighters = 20;
constexpr float kFrame = 1.0f / 60.0f;
// Pedestrians are put within the far clean-up distance of the hero, so none is cleared at once [m].
constexpr float kPopulationRadius = 140.0f;
// Fighters stand this far from the hero, inside their sight range (15 m) [m].
constexpr float kFighterMinRadius = 4.0f;
constexpr float kFighterMaxRadius = 11.0f;
constexpr int kWarmupFrames = 300;
constexpr int kMeasuredFrames = 600;
constexpr int kRepetitions = 5;
// Refilled every frame, far above what 20 fighters deal in one, yet fine enough for single blows to show.
constexpr float kUnkillable = 1.0e6f;

// The level as the game runs it, with the city filled and the fight going on.
struct OurGame {
    fs::path dataDir;
    std::unique_ptr<tether::Session> session;
    std::vector<bench::NaiveStart> pedestrians, vehicles;
    std::vector<Vector3> fighters;
    Vector3 heroStart;
    std::mt19937 rng{11};
    int pedestrianCount = 0;

    float Uniform() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); }

    explicit OurGame(int pedestrianCount) : pedestrianCount(pedestrianCount) {
        dataDir = bench::FreshDataDir("tether_bench_game");
        session = bench::StartCityLevel(dataDir, 7, kFrame, true);
        for (int i = 0; i < 3; ++i) session->Tick(kFrame);
        if (World().TimeScale() != 1.0f) throw std::runtime_error("time does not run after START");

        Object* hero = Hero();
        if (!hero) throw std::runtime_error("no hero");
        if (auto* health = hero->GetComponent<kit::CharacterHealth>()) health->MaxHealth = kUnkillable;
        KeepHeroAlive();
        heroStart = hero->GetTransform().Position();
        FillCity();
        AddFighters();
        for (int i = 0; i < kWarmupFrames; ++i) {
            KeepHeroAlive();
            Frame();
        }
    }
    ~OurGame() {
        session.reset();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    engine::World& World() { return session->World(); }
    Object* Hero() { return World().FindWithTag("Player"); }
    bool Shown(const std::string& path) {
        Object* o = World().FindIncludingInactive(path);
        return o && o->ActiveInHierarchy();
    }
    kit::PopulationController& Population() {
        kit::PopulationController* pc = kit::PopulationController::Instance(World());
        if (!pc) throw std::runtime_error("no population controller");
        return *pc;
    }

    void FillCity() {
        kit::PopulationController& pc = Population();
        pc.MaxPedestrians = pedestrianCount;
        pc.MaxVehicles = kVehicles;
        bench::CityFill fill = bench::FillCity(World(), heroStart, pedestrianCount, kVehicles, kPopulationRadius, rng);
        pedestrians = std::move(fill.Pedestrians);
        vehicles = std::move(fill.Vehicles);
    }

    void AddFighters() {
        Object* tmpl = session->Content().Template(World(), "street_fighter");
        if (!tmpl) throw std::runtime_error("no street_fighter template");
        for (int tries = 0; static_cast<int>(fighters.size()) < kFighters && tries < 20000; ++tries) {
            const float angle = Uniform() * 360.0f;
            const float radius = kFighterMinRadius + Uniform() * (kFighterMaxRadius - kFighterMinRadius);
            const Vector3 probe = heroStart + Quaternion::Euler(0, angle, 0) * Vector3::Forward() * radius;
            Navigation::NavHit hit;
            if (!Navigation::SamplePosition(World(), probe, hit, 2.0f, Navigation::AllAreas)) continue;
            const Vector3 p = hit.position;
            if (Vector3::Distance(p, heroStart) > kFighterMaxRadius + 1.0f) continue;
            bool clear = true;
            for (const Vector3& f : fighters) clear = clear && Vector3::Distance(f, p) > 1.2f;
            if (!clear) continue;
            Vector3 toHero = heroStart - p;
            toHero.y = 0;
            World().Instantiate(*tmpl, p, Quaternion::LookRotation(toHero));
            fighters.push_back(p);
        }
    }

    kit::CharacterHealth* HeroHealth() {
        Object* hero = Hero();
        return hero ? hero->GetComponent<kit::CharacterHealth>() : nullptr;
    }
    void KeepHeroAlive() {
        if (kit::CharacterHealth* health = HeroHealth()) health->SetHealth(kUnkillable);
    }
    /// Health the hero lost since the last refill [points].
    float DamageTaken() {
        kit::CharacterHealth* health = HeroHealth();
        return health ? kUnkillable - health->Health() : 0.0f;
    }
    // The refill is outside the timed frame: it is the benchmark's, not the game's.
    void Frame() { session->Tick(kFrame); }

    struct Counts {
        int pedestrians = 0, vehicles = 0, fighters = 0, chasing = 0, closeIn = 0, farAgents = 0, outOfCrowd = 0, faults = 0;
        bool heroAlive = false;
        float heroMoved = 0;
    };
    Counts Count() {
        Counts c;
        kit::PopulationController& pc = Population();
        c.pedestrians = pc.PedestrianCount();
        c.vehicles = pc.VehicleCount();
        Object* hero = Hero();
        const Vector3 heroAt = hero ? hero->GetTransform().Position() : Vector3{};
        for (auto* f : World().FindObjectsOfType<game::AICharacterControl_NonPedFighter>()) {
            ++c.fighters;
            c.chasing += f->Seen();
            c.closeIn += Vector3::Distance(f->GetTransform().Position(), heroAt) < 3.0f;
        }
        for (NavMeshAgent* a : World().FindObjectsOfType<NavMeshAgent>()) {
            c.farAgents += a->IsFar();
            // An agent the crowd had no room for walks nowhere: such a frame would flatter us.
            c.outOfCrowd += a->IsActiveAndEnabled() && !a->isOnNavMesh();
        }
        if (kit::CharacterHealth* health = HeroHealth()) c.heroAlive = !health->IsDead();
        c.heroMoved = Vector3::Distance(heroAt, heroStart);
        c.faults = World().ComponentFaults();
        return c;
    }
};

// The naive raw-library workload for the same counts, on the same boxes and mesh.
bench::NaiveCitySetup RawSetup(OurGame& ours) {
    return bench::NaiveSetupFor(ours.World(), {ours.pedestrians, ours.vehicles}, ours.fighters, ours.heroStart,
                                kPopulationRadius, kWarmupFrames);
}

struct Figures {
    bench::PairedFrames frames;
    // Proof that the fight goes on: frames in which the hero was struck, and the damage he took.
    long struckFrames = 0;
    double damage = 0;
    OurGame::Counts counts;
    int rawAgents = 0, rawBodies = 0;
};

// One size's city, its naive twin and what its repetitions measured.
struct SizeRun {
    std::unique_ptr<OurGame> ours;
    std::unique_ptr<bench::NaiveCity> raw;
    std::vector<double> ratios, oursMs;
    Figures all;
};
std::map<int, SizeRun> g_Runs;

// With --ours-only the naive workload is skipped, so a profiler sees our frame alone.
bool g_OursOnly = false;
std::string g_SetupError;

void GameFrame(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    SizeRun& run = g_Runs[size];
    if (!run.ours) {
        // One city at a time: the previous size's goes before this one is built.
        for (auto& [n, r] : g_Runs)
            if (n != size) r.ours.reset(), r.raw.reset();
        try {
            run.ours = std::make_unique<OurGame>(size);
            if (!g_OursOnly) run.raw = std::make_unique<bench::NaiveCity>(RawSetup(*run.ours));
        } catch (const std::exception& e) {
            g_SetupError = e.what();
            state.SkipWithError(e.what());
            for (auto _ : state) {
            }
            return;
        }
    }
    OurGame& ours = *run.ours;
    bench::NaiveCity* rawGame = run.raw.get();
    Figures f;
    // The hero's refill and the damage count are the benchmark's, not the game's: left out of the time.
    auto runOurs = [&] {
        ours.KeepHeroAlive();
        const auto t0 = bench::PairedFrames::Clock::now();
        ours.Frame();
        const auto took = bench::PairedFrames::Clock::now() - t0;
        const float damage = ours.DamageTaken();
        f.struckFrames += damage > 0.0f;
        f.damage += damage;
        return took;
    };
    for (auto _ : state) {
        if (rawGame)
            f.frames.Run(*rawGame, runOurs);
        else
            f.frames.RunOursOnly(runOurs);
    }
    f.counts = ours.Count();
    if (rawGame) {
        f.rawAgents = rawGame->Agents();
        f.rawBodies = rawGame->Bodies();
        run.ratios.push_back(f.frames.Ratio());
    }
    run.oursMs.push_back(f.frames.Ours / static_cast<double>(std::max(1L, f.frames.Frames)));
    f.frames.SetCounters(state);
    state.counters["pedestrians"] = f.counts.pedestrians;
    state.counters["vehicles"] = f.counts.vehicles;
    state.counters["fighters"] = f.counts.fighters;
    state.counters["hero_alive"] = f.counts.heroAlive;
    state.counters["faults"] = f.counts.faults;
    Figures& a = run.all;
    a.frames.Ours += f.frames.Ours;
    a.frames.RawPhysics += f.frames.RawPhysics;
    a.frames.RawCrowd += f.frames.RawCrowd;
    a.frames.Frames += f.frames.Frames;
    a.struckFrames += f.struckFrames;
    a.damage += f.damage;
    a.counts = f.counts;
    a.rawAgents = f.rawAgents;
    a.rawBodies = f.rawBodies;
}

// Median and spread (lowest, highest) of the repetitions.
struct Spread {
    double median = 0, low = 0, high = 0;
};
Spread Of(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    return {median, v.front(), v.back()};
}

void Print(int size, const SizeRun& r) {
    const Figures& g = r.all;
    const OurGame::Counts& c = g.counts;
    std::printf("\n%d pedestrians, %d vehicles, %d fighters (%zu repetitions of %d frames of %.4f s after %d warm-up"
                " frames)\n  all repetitions: ",
                size, kVehicles, kFighters, r.oursMs.size(), kMeasuredFrames, kFrame, kWarmupFrames);
    g.frames.PrintFigures(0.8);
    const Spread ms = Of(r.oursMs);
    std::printf("  ours per frame: median %.3f ms (%.3f..%.3f)\n", ms.median, ms.low, ms.high);
    if (!r.ratios.empty()) {
        const Spread ratio = Of(r.ratios);
        std::printf("  ratio ours / naive: median %.3f, spread %.3f..%.3f (goal <= 0.8)\n", ratio.median, ratio.low,
                    ratio.high);
    }
    std::printf("  ours alive at the end: %d pedestrians, %d vehicles, %d fighters (%d chasing, %d within 3 m"
                " of the hero), hero %s (moved %.1f m), %d far agents, %d agents left out of the crowd,"
                " componentFaults %d\n",
                c.pedestrians, c.vehicles, c.fighters, c.chasing, c.closeIn, c.heroAlive ? "alive" : "DEAD",
                c.heroMoved, c.farAgents, c.outOfCrowd, c.faults);
    std::printf("  the fight: hero struck in %ld of %ld frames, %.0f points taken\n", g.struckFrames, g.frames.Frames,
                g.damage);
    if (g.frames.Raw() > 0) std::printf("  naive: %d crowd agents, %d Bullet bodies\n", g.rawAgents, g.rawBodies);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--ours-only") {
            g_OursOnly = true;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    for (int size : {100, 300, 1000})
        benchmark::RegisterBenchmark(("game/city_" + std::to_string(size) + "_pedestrians_60_vehicles_20_fighters").c_str(),
                                     GameFrame)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kMeasuredFrames)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(false);
    benchmark::RunSpecifiedBenchmarks();
    if (!g_SetupError.empty()) {
        std::fprintf(stderr, "bench_game: setup failed: %s\n", g_SetupError.c_str());
        return 1;
    }
    int faults = 0;
    for (const auto& [size, run] : g_Runs) {
        Print(size, run);
        faults = std::max(faults, run.all.counts.faults);
    }
    benchmark::Shutdown();
    g_Runs.clear();
    return faults == 0 ? 0 : 1;
}
