// What the web actions and the hero camera cost.
//
// 1. The city level frame (the whole game through a Session, the level's own population, 20 street
//    fighters placed round the hero, then none) with the hero standing, crawling on a wall, and
//    swinging again and again: three sessions built alike, stepped in turn frame by frame so that load
//    on the machine hits all three alike. Goal: crawling and swinging cost at most 2% more than
//    standing, as the median and spread over five repetitions. Fighters chasing a hero who flies 30 m re-plan their paths, which the swinging figure
//    with fighters includes; the run without them shows the swing's own cost.
// 2. One MobileCamera step with 400 registered characters. Goal: under 10 microseconds.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/session.h"
#include "bench/game/started_level.h"
#include "engine/core/transform.h"
#include "engine/input/input_bindings.h"
#include "engine/input/input_module.h"
#include "engine/physics/physics_system.h"
#include "game/hero/actions.h"
#include "game/hero/mobile_camera.h"
#include "kit/character/character_health.h"
#include "kit/character/character_motor.h"
#include "kit/character/character_registry.h"
#include "kit/character/character_side.h"

using namespace engine;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFighters = 20;
constexpr int kWarmupFrames = 240;
constexpr int kMeasuredFrames = 900;
constexpr int kRepetitions = 5;

enum class Mode { Standing, Crawling, Swinging };

// The city level with the hero by the west wall of "City/Rooftop 13"'s building.
struct Level {
    fs::path dataDir;
    std::unique_ptr<tether::Session> session;
    Mode mode;
    double total = 0;  // [ms]
    long frames = 0;

    Level(Mode m, int fighters) : mode(m) {
        dataDir = bench::FreshDataDir("tether_bench_hero",
                                      std::to_string(static_cast<int>(m)) + "_" + std::to_string(fighters));
        session = bench::StartCityLevel(dataDir, 7, kFrame, true);
        Object* hero = World().FindWithTag("Player");
        if (!hero) throw std::runtime_error("no hero");
        if (auto* health = hero->GetComponent<kit::CharacterHealth>()) health->MaxHealth = 1e9f;
        hero->GetTransform().SetPositionAndRotation({65.6f, 0.15f, 96.5f}, Quaternion::Euler(0, 90, 0));
        Object* fighter = session->Content().Template(World(), "street_fighter");
        for (int i = 0; i < fighters; ++i) {
            const Vector3 at = Vector3{60.0f, 0.15f, 96.5f} + Quaternion::Euler(0, i * 360.0f / kFighters, 0) * Vector3{0, 0, 9};
            World().Instantiate(*fighter, at, Quaternion::Identity());
        }
        for (int i = 0; i < 60; ++i) session->Tick(kFrame);
        if (mode == Mode::Crawling) {
            Press("Grab");
            for (int i = 0; i < 90; ++i) session->Tick(kFrame);
            auto* actions = hero->GetComponent<game::Actions>();
            if (!actions || actions->RunningAction() != "crawl") throw std::runtime_error("the hero is not crawling");
        }
        for (int i = 0; i < kWarmupFrames; ++i) Frame();
        total = 0;
        frames = 0;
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
    void Press(const char* button) {
        auto& input = session->Input();
        input.Input().TapButton(input.TouchSource(), button);
    }
    void Frame() {
        if (auto* health = World().FindWithTag("Player")->GetComponent<kit::CharacterHealth>()) health->SetHealth(1e9f);
        // A swing every 4 s, put back by the wall each time, so the frame always holds one.
        if (mode == Mode::Swinging && World().Time().frameCount % 240 == 0) {
            World().FindWithTag("Player")->GetTransform().SetPositionAndRotation({65.6f, 0.15f, 96.5f}, Quaternion::Euler(0, 90, 0));
            Press("Swing");
        }
        const auto t0 = Clock::now();
        session->Tick(kFrame);
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ++frames;
    }
    double PerFrame() const { return frames ? total / static_cast<double>(frames) : 0; }
};

// Standing, crawling, swinging: with the 20 fighters, then without them.
std::unique_ptr<Level> g_Levels[6];

// Per repetition and fighter count: crawling / standing and swinging / standing.
std::vector<double> g_CrawlRatios[2], g_SwingRatios[2];

void CityFrames(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0));
    const int first = set * 3;
    double before[3];
    for (int k = 0; k < 3; ++k) before[k] = g_Levels[first + k]->total;
    long n = 0;
    for (auto _ : state) {
        // Which goes first turns round every frame.
        for (int k = 0; k < 3; ++k) g_Levels[first + (k + n) % 3]->Frame();
        ++n;
    }
    double ms[3];
    for (int k = 0; k < 3; ++k) ms[k] = n ? (g_Levels[first + k]->total - before[k]) / static_cast<double>(n) : 0;
    state.counters["standing_ms"] = ms[0];
    state.counters["crawling_ms"] = ms[1];
    state.counters["swinging_ms"] = ms[2];
    if (ms[0] > 0) {
        g_CrawlRatios[set].push_back(ms[1] / ms[0]);
        g_SwingRatios[set].push_back(ms[2] / ms[0]);
    }
}

struct Spread {
    double median = 0, lo = 0, hi = 0;
};
Spread SpreadOf(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    return {median, v.front(), v.back()};
}

// 400 characters in the registry round a hero with the high camera.
struct CameraWorld {
    engine::World world;
    game::MobileCamera* camera = nullptr;
    CameraWorld() {
        world.AddSystem<PhysicsSystem>();
        world.AddSystem<InputModule>(InputBindings{});
        kit::CharacterRegistry::Install(world);
        Object* hero = world.CreateObject("Hero");
        auto* motor = hero->AddComponent<kit::CharacterMotor>();
        for (int i = 0; i < 400; ++i) {
            Object* o = world.CreateObject("Someone");
            o->GetTransform().SetPosition({static_cast<float>(i % 20) * 3.0f + 12, 0, static_cast<float>(i / 20) * 3.0f + 12});
            o->AddComponent<kit::CharacterSide>();
        }
        Object* cam = world.CreateObject("Main Camera");
        camera = cam->AddComponent<game::MobileCamera>();
        camera->Target = motor;
        kit::CharacterRegistry::NotifyChanged(world);
        world.Tick(kFrame);
        if (kit::CharacterRegistry::All(world).size() < 400) throw std::runtime_error("the registry does not hold 400");
    }
};

void MobileCameraStep(benchmark::State& state) {
    CameraWorld w;
    for (auto _ : state) w.camera->LateUpdate();
    state.counters["characters"] = static_cast<double>(kit::CharacterRegistry::All(w.world).size());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        for (int f = 0; f < 2; ++f) {
            const int fighters = f == 0 ? kFighters : 0;
            g_Levels[f * 3] = std::make_unique<Level>(Mode::Standing, fighters);
            g_Levels[f * 3 + 1] = std::make_unique<Level>(Mode::Crawling, fighters);
            g_Levels[f * 3 + 2] = std::make_unique<Level>(Mode::Swinging, fighters);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_hero: setup failed: %s\n", e.what());
        return 1;
    }
    benchmark::RegisterBenchmark("hero/city_frame_standing_crawling_swinging/fighters_20_0", CityFrames)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kMeasuredFrames)
        ->Repetitions(kRepetitions)
        ->Arg(0)
        ->Arg(1);
    benchmark::RegisterBenchmark("hero/mobile_camera_step_400_characters", MobileCameraStep)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nsummary (%d repetitions of %d frames each, after %d warm-up frames)\n", kRepetitions,
                kMeasuredFrames, kWarmupFrames);
    for (int f = 0; f < 2; ++f) {
        const Level* l = g_Levels[f * 3].get();
        const double standing = l->PerFrame();
        if (standing <= 0) continue;
        const Spread crawl = SpreadOf(g_CrawlRatios[f]), swing = SpreadOf(g_SwingRatios[f]);
        std::printf("  %2d fighters: standing %.3f ms, crawling %.3f ms, swinging %.3f ms (all repetitions)\n",
                    f == 0 ? kFighters : 0, standing, g_Levels[f * 3 + 1]->PerFrame(), g_Levels[f * 3 + 2]->PerFrame());
        std::printf("    crawling vs standing: median %+.1f%%, spread %+.1f..%+.1f%%  goal <= +2%%\n",
                    100.0 * (crawl.median - 1.0), 100.0 * (crawl.lo - 1.0), 100.0 * (crawl.hi - 1.0));
        std::printf("    swinging vs standing: median %+.1f%%, spread %+.1f..%+.1f%%  goal <= +2%%\n",
                    100.0 * (swing.median - 1.0), 100.0 * (swing.lo - 1.0), 100.0 * (swing.hi - 1.0));
    }
    int faults = 0;
    for (auto& l : g_Levels) faults += l->World().ComponentFaults();
    benchmark::Shutdown();
    for (auto& l : g_Levels) l.reset();
    return faults == 0 ? 0 : 1;
}
