// One headless frame of the real city level with 300 pedestrians, 60 cars and 20, then 60, armed
// enemies (the "armed_enemy" template) in and around an arena fighting the hero, who is kept alive
// and moved a few metres every two seconds so that they re-plan. Each count is measured beside the
// naive raw-library workload for the same counts (the armed enemies as its fighters), frame by
// frame, in five repetitions; the ratio is the median of the five. Goals: ours / naive <= 0.9 with
// 20 and <= 1.0 with 60. A third run holds the wanted level at three stars beside the 20, so the
// level's police spawner keeps its units up to their cap (the police join the naive side's
// fighters); its goal is <= 0.9 too. Printed per controller and frame: sight ray casts and cover
// searches with their mean cost, and the controllers' share of our frame; the live police; and a
// digest of every controller's answers each frame (state, target point, side, fire target), which
// must not move when the controller is only made faster.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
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
#include "engine/navigation/navigation.h"
#include "engine/navigation/navigation_system.h"
#include "game/enemy_ai/ai_controller.h"
#include "game/police/create_police_ai.h"
#include "game/police/police_death.h"
#include "game/police/stars_manager.h"
#include "kit/character/character_health.h"
#include "kit/city/city_map.h"
#include "kit/city/population_controller.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kPedestrians = 300;
constexpr int kVehicles = 60;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kPopulationRadius = 140.0f;
// Enemies stand in and around the arena the hero fights in [m].
constexpr float kEnemyMinRadius = 8.0f;
constexpr float kEnemyMaxRadius = 30.0f;
constexpr int kWarmupFrames = 300;
constexpr int kMeasuredFrames = 600;
constexpr int kRepetitions = 5;
// The hero steps this far [m] every kStepFrames, more than the 4 m that makes a plan stale.
constexpr float kHeroStep = 5.0f;
constexpr int kStepFrames = 120;
constexpr float kUnkillable = 1.0e6f;
// The wanted level held in the police run, and the longest wait for its units to reach their cap.
constexpr float kHeldStars = 3.0f;
constexpr int kPoliceWaitFrames = 3600;

struct ArmedGame {
    fs::path dataDir;
    std::unique_ptr<tether::Session> session;
    std::vector<bench::NaiveStart> pedestrians, vehicles;
    std::vector<Vector3> enemies;
    Vector3 heroStart;
    long frame = 0;
    std::mt19937 rng{11};
    bool police = false;
    int policeCap = 0;

    ArmedGame(int count, bool withPolice) : police(withPolice) {
        dataDir = bench::FreshDataDir("tether_bench_armed");
        session = bench::StartCityLevel(dataDir, 7, kFrame, true);
        for (int i = 0; i < 3; ++i) session->Tick(kFrame);

        Object* hero = Hero();
        Object* arena = World().Find("City/Arena 1");
        if (!hero || !arena) throw std::runtime_error("no hero or arena");
        hero->GetTransform().SetPosition(arena->GetTransform().Position());
        hero->GetComponent<kit::CharacterHealth>()->MaxHealth = kUnkillable;
        KeepHeroAlive();
        heroStart = hero->GetTransform().Position();
        Population().MaxPedestrians = kPedestrians;
        Population().MaxVehicles = kVehicles;
        bench::CityFill fill = bench::FillCity(World(), heroStart, kPedestrians, kVehicles, kPopulationRadius, rng);
        pedestrians = std::move(fill.Pedestrians);
        vehicles = std::move(fill.Vehicles);
        AddEnemies(count);
        if (police) FindPoliceCap();
        for (int i = 0; i < kWarmupFrames; ++i) Frame();
        if (police) WaitForPolice();
    }
    ~ArmedGame() {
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
    kit::PopulationController& Population() { return *kit::PopulationController::Instance(World()); }
    float Uniform() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); }

    void AddEnemies(int count) {
        Object* tmpl = session->Content().Template(World(), "armed_enemy");
        if (!tmpl) throw std::runtime_error("no armed_enemy template");
        for (int tries = 0; static_cast<int>(enemies.size()) < count && tries < 50000; ++tries) {
            const float radius = kEnemyMinRadius + Uniform() * (kEnemyMaxRadius - kEnemyMinRadius);
            const Vector3 probe = heroStart + Quaternion::Euler(0, Uniform() * 360.0f, 0) * Vector3::Forward() * radius;
            Navigation::NavHit hit;
            if (!Navigation::SamplePosition(World(), probe, hit, 2.0f, Navigation::AllAreas)) continue;
            bool clear = true;
            for (const Vector3& e : enemies) clear = clear && Vector3::Distance(e, hit.position) > 1.5f;
            if (!clear) continue;
            Vector3 toHero = heroStart - hit.position;
            toHero.y = 0;
            Object* o = World().Instantiate(*tmpl, hit.position, Quaternion::LookRotation(toHero));
            // Aware at once, as police are: the fight starts with the benchmark.
            if (auto* ai = o->GetComponent<game::AIController>()) ai->OnActiveAsPolice();
            enemies.push_back(hit.position);
        }
        if (static_cast<int>(enemies.size()) < count) throw std::runtime_error("no room for the armed enemies");
    }
    // The largest cap the spawner draws at the held level. The spawner stops drawing once the cap
    // it drew last is met, so the bench holds the population's cap there (as it holds the
    // pedestrians' and cars') and waits until that many units are about.
    void FindPoliceCap() {
        Object* spawner = World().Find("Hero/Police Spawner");
        auto* create = spawner ? spawner->GetComponent<game::CreatePoliceAI>() : nullptr;
        if (!create) throw std::runtime_error("no Hero/Police Spawner");
        const std::size_t kinds = std::min(create->polices.size(), static_cast<std::size_t>(kHeldStars));
        for (std::size_t k = 0; k < kinds; ++k) policeCap = std::max(policeCap, create->polices[k].StarValue);
        if (policeCap <= 0) throw std::runtime_error("no police at three stars");
    }
    void WaitForPolice() {
        for (int i = 0; i < kPoliceWaitFrames && Population().PoliceCount() < policeCap; ++i) Frame();
        if (Population().PoliceCount() < policeCap) throw std::runtime_error("the police did not reach their cap");
        for (int i = 0; i < kWarmupFrames; ++i) Frame();
    }
    std::vector<Vector3> PolicePositions() {
        std::vector<Vector3> at;
        for (game::PoliceDeath* p : World().FindObjectsOfType<game::PoliceDeath>())
            at.push_back(p->GetTransform().Position());
        return at;
    }
    void HoldStars() {
        if (auto* stars = game::StarsManager::instance(World())) {
            stars->StarValue = kHeldStars;
            // Restarts the pause, so the level does not start falling within the frame.
            stars->CallWanted(0);
        }
    }
    void KeepHeroAlive() {
        if (auto* h = Hero() ? Hero()->GetComponent<kit::CharacterHealth>() : nullptr) h->SetHealth(kUnkillable);
    }
    // The benchmark's own part (refill, the hero's steps) is left out of the timed frame.
    void Prepare() {
        KeepHeroAlive();
        if (police) {
            HoldStars();
            Population().MaxPolice = policeCap;
        }
        if (++frame % kStepFrames == 0) {
            const bool out = (frame / kStepFrames) % 2 == 1;
            Hero()->GetTransform().SetPosition(heroStart + Vector3{out ? kHeroStep : 0.0f, 0, 0});
        }
    }
    void Frame() {
        Prepare();
        session->Tick(kFrame);
    }

    struct Totals {
        long sightCasts = 0, coverSearches = 0, alive = 0, controllers = 0;
        double coverSeconds = 0, updateSeconds = 0;
        int faults = 0;
    };
    // Folds this frame's answers of every controller into digest (FNV-1a over their bytes); counts
    // the controllers and the live police.
    void Observe(std::uint64_t& digest, long& controllers, long& police) {
        auto fold = [&](const void* data, std::size_t n) {
            const auto* b = static_cast<const unsigned char*>(data);
            for (std::size_t i = 0; i < n; ++i) digest = (digest ^ b[i]) * 1099511628211ull;
        };
        for (game::AIController* ai : World().FindObjectsOfType<game::AIController>()) {
            const int state = static_cast<int>(ai->State()), side = ai->TargetDirection();
            const Vector3 target = ai->Situation().TargetPosition, fire = ai->FireTarget();
            fold(&state, sizeof state);
            fold(&side, sizeof side);
            fold(&target, sizeof target);
            fold(&fire, sizeof fire);
            ++controllers;
        }
        police += Population().PoliceCount();
    }
    Totals Sum() {
        Totals t;
        for (game::AIController* ai : World().FindObjectsOfType<game::AIController>()) {
            t.sightCasts += ai->SightCasts();
            t.coverSearches += ai->CoverSearchRuns();
            t.coverSeconds += ai->CoverSearchSeconds();
            t.updateSeconds += ai->UpdateSeconds();
            t.alive += ai->State() != game::AIState::none;
            ++t.controllers;
        }
        t.faults = World().ComponentFaults();
        return t;
    }
};

bench::NaiveCitySetup RawSetup(ArmedGame& ours) {
    std::vector<Vector3> fighters = ours.enemies;
    if (ours.police)
        for (const Vector3& p : ours.PolicePositions()) fighters.push_back(p);
    return bench::NaiveSetupFor(ours.World(), {ours.pedestrians, ours.vehicles}, fighters, ours.heroStart,
                                kPopulationRadius, kWarmupFrames);
}

struct Run {
    int count = 0;
    bool police = false;
    std::size_t naiveFighters = 0;
    std::uint64_t digest = 1469598103934665603ull;
    long controllerFrames = 0, policeFrames = 0;
    std::unique_ptr<ArmedGame> ours;
    std::unique_ptr<bench::NaiveCity> raw;
    std::vector<double> ratios;
    bench::PairedFrames all;
    ArmedGame::Totals before, after;
    double oursSeconds = 0;
};
std::map<int, Run> g_Runs;
int g_Faults = 0;

void ArmedFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool police = state.range(1) != 0;
    const int key = count * 2 + (police ? 1 : 0);
    Run& run = g_Runs[key];
    if (!run.ours) {
        // One city at a time: the previous run's goes before this one is built.
        for (auto& [n, r] : g_Runs)
            if (n != key) r.ours.reset(), r.raw.reset();
        run.count = count;
        run.police = police;
        run.ours = std::make_unique<ArmedGame>(count, police);
        bench::NaiveCitySetup setup = RawSetup(*run.ours);
        run.naiveFighters = setup.Fighters.size();
        run.raw = std::make_unique<bench::NaiveCity>(std::move(setup));
        run.before = run.ours->Sum();
    }
    ArmedGame& ours = *run.ours;
    bench::PairedFrames frames;
    auto runOurs = [&] {
        ours.Prepare();
        const auto t0 = bench::PairedFrames::Clock::now();
        ours.session->Tick(kFrame);
        const auto spent = bench::PairedFrames::Clock::now() - t0;
        ours.Observe(run.digest, run.controllerFrames, run.policeFrames);
        return spent;
    };
    for (auto _ : state) frames.Run(*run.raw, runOurs);
    frames.SetCounters(state);
    run.ratios.push_back(frames.Ratio());
    run.all.Ours += frames.Ours;
    run.all.RawPhysics += frames.RawPhysics;
    run.all.RawCrowd += frames.RawCrowd;
    run.all.Frames += frames.Frames;
    run.after = ours.Sum();
    state.counters["enemies"] = count;
    state.counters["faults"] = run.after.faults;
    g_Faults = std::max(g_Faults, run.after.faults);
}

void Print(const Run& r) {
    std::vector<double> ratios = r.ratios;
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    const double perEnemyFrame = static_cast<double>(std::max(r.controllerFrames, 1L));
    const long searches = r.after.coverSearches - r.before.coverSearches;
    const double searchMs = (r.after.coverSeconds - r.before.coverSeconds) * 1000.0;
    const double updateMs = (r.after.updateSeconds - r.before.updateSeconds) * 1000.0;
    std::printf("\n%d armed enemies%s (%ld frames in %zu repetitions)\n  ", r.count,
                r.police ? " at three stars" : "", r.all.Frames, ratios.size());
    r.all.PrintFigures(r.count <= 20 ? 0.9 : 1.0);
    std::printf("  median ratio %.3f (goal <= %.1f), ratios", median, r.count <= 20 ? 0.9 : 1.0);
    for (double x : ratios) std::printf(" %.3f", x);
    std::printf("\n");
    if (r.police)
        std::printf("  police: %.2f live on average (cap %d, %ld at the end); naive fighters %zu\n",
                    r.all.Frames > 0 ? static_cast<double>(r.policeFrames) / static_cast<double>(r.all.Frames) : 0.0,
                    r.ours ? r.ours->policeCap : 0, r.ours ? static_cast<long>(r.ours->Population().PoliceCount()) : 0L,
                    r.naiveFighters);
    std::printf("  per controller and frame (%.1f controllers): %.2f sight ray casts, %.4f cover searches (mean %.3f ms each)\n",
                r.all.Frames > 0 ? static_cast<double>(r.controllerFrames) / static_cast<double>(r.all.Frames) : 0.0,
                static_cast<double>(r.after.sightCasts - r.before.sightCasts) / perEnemyFrame,
                static_cast<double>(searches) / perEnemyFrame, searches > 0 ? searchMs / static_cast<double>(searches) : 0.0);
    std::printf("  controllers: %.1f%% of our frame (%.3f ms a frame); %ld fighting at the end, componentFaults %d\n",
                r.all.Ours > 0 ? 100.0 * updateMs / r.all.Ours : 0.0,
                r.all.Frames > 0 ? updateMs / static_cast<double>(r.all.Frames) : 0.0, r.after.alive, r.after.faults);
    std::printf("  answers digest %016llx\n", static_cast<unsigned long long>(r.digest));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Variant {
        int count;
        bool police;
    };
    for (const Variant& v : {Variant{20, false}, Variant{60, false}, Variant{20, true}})
        benchmark::RegisterBenchmark(("game/city_300_pedestrians_60_vehicles_" + std::to_string(v.count) + "_armed" +
                                      (v.police ? "_three_stars" : ""))
                                         .c_str(),
                                     ArmedFrame)
            ->Args({v.count, v.police ? 1 : 0})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kMeasuredFrames)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(false);
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_armed: setup failed: %s\n", e.what());
        return 1;
    }
    for (const auto& [count, run] : g_Runs) Print(run);
    benchmark::Shutdown();
    g_Runs.clear();
    return g_Faults == 0 ? 0 : 1;
}
