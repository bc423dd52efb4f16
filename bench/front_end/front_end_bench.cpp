// The front end as a player meets it, on the wall clock, with frames paced like the window's (each
// tick is the real time since the last one) and loads not waited for, so the asynchronous loads
// overlap the running scene as they do in the game:
// - StartToInteractiveMainMenu: from making the session (the first scene's load) until the main
//   menu's play button is shown; the loading bar's timed phases (1 s, then 0.1 s with adverts off)
//   are part of it by design, so the load itself is reported beside it (menu_load_ms).
// - PlayToFirstCityFrame: from pressing play in the level selection until the city level has run
//   its first frame: the worker reads and checks the city, builds its navigation mesh, and the main
//   thread builds and wakes it. Goal: under 1 s.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/session.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/log/log.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

tether::SessionSettings Settings(const fs::path& data) {
    tether::SessionSettings s;
    s.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
    s.dataDir = data;
    s.seed = 1;
    s.headless = true;  // no sound card; the world is told below not to wait for loads
    return s;
}

bool Shown(tether::Session& s, const std::string& path) {
    engine::Object* o = s.World().FindIncludingInactive(path);
    return o && o->ActiveInHierarchy();
}

/// Ticks by the real time since the last tick until done() holds (a 20 s bound catches a hang).
template <class Done>
void RunRealTime(tether::Session& s, Done done) {
    auto last = Clock::now();
    const auto limit = last + std::chrono::seconds(20);
    while (!done()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto now = Clock::now();
        if (now > limit) throw std::runtime_error("the front end did not get there in 20 s");
        s.Tick(std::chrono::duration<float>(now - last).count());
        last = now;
    }
}

void StartToInteractiveMainMenu(benchmark::State& state) {
    double loadMs = 0;
    for (auto _ : state) {
        engine::test::TempDir data;
        const auto start = Clock::now();
        tether::Session s(Settings(data.Path()));
        s.World().SetWaitForLoads(false);
        Clock::time_point loadStart{};
        RunRealTime(s, [&] {
            if (loadStart == Clock::time_point{} && s.Report()["loading"].value("fill", 0.0) >= 0.75)
                loadStart = Clock::now();
            return s.World().ActiveSceneName() == "Main Menu" && Shown(s, "Canvas/Main/Play");
        });
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        loadMs += std::chrono::duration<double, std::milli>(end - loadStart).count();
    }
    state.counters["menu_load_ms"] = loadMs / static_cast<double>(state.iterations());
}

void PlayToFirstCityFrame(benchmark::State& state) {
    for (auto _ : state) {
        engine::test::TempDir data;
        tether::SessionSettings settings = Settings(data.Path());
        settings.scene = "1";
        tether::Session s(settings);
        s.World().SetWaitForLoads(false);
        s.Tick(1.0f / 60.0f);
        s.ClickHandler("Canvas/Main/Play", "");
        s.Tick(1.0f / 60.0f);
        if (!Shown(s, "Levels/Level Selection")) throw std::runtime_error("no level selection");
        const auto start = Clock::now();
        s.ClickHandler("Levels/Level Selection/Card/Play", "");
        long long cityFrames = -1;
        RunRealTime(s, [&] {
            if (s.World().ActiveSceneName() != "City") return false;
            if (cityFrames < 0) cityFrames = s.Frames();
            return s.Frames() > cityFrames;  // the city's first frame has run
        });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

}  // namespace

BENCHMARK(StartToInteractiveMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PlayToFirstCityFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
int main(int argc, char** argv) {
    engine::SetConsoleLogLevel(spdlog::level::warn);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
