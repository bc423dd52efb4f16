// Cost of the render step: building the draw list for a full city (CPU only), submitting it
// to GL, and a whole offscreen frame at 1280x720.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/render/render_window.h"
#include "engine/render/renderer.h"
#include "street_scene.h"

using namespace engine;

namespace {

// One offscreen context for every GL benchmark; null when none can be made.
struct Gl {
    std::unique_ptr<RenderWindow> Window;
    std::unique_ptr<Renderer> Draw;
};

Gl& Context() {
    static Gl gl = [] {
        Gl g;
        try {
            WindowOptions o;
            o.Offscreen = true;
            o.FrameCap = 0;
            g.Window = std::make_unique<RenderWindow>(o);
            g.Draw = std::make_unique<Renderer>(*g.Window);
        } catch (const std::exception&) {
            g.Window.reset();
        }
        return g;
    }();
    return gl;
}

void Counters(benchmark::State& state, const DrawList& list) {
    state.counters["shapes"] = static_cast<double>(list.Count());
    state.counters["culled"] = static_cast<double>(list.Culled());
}

// Draw list for the city seen from street level, culled against the camera.
void BM_BuildCity(benchmark::State& state) {
    const bench::StreetScene& city = bench::StreetScene::BenchCity();
    DrawList list;
    for (auto _ : state) {
        list.Begin(city.Camera);
        city.Draw(list, 0.5f);
        benchmark::DoNotOptimize(list.Count());
    }
    Counters(state, list);
}
BENCHMARK(BM_BuildCity)->Unit(benchmark::kMicrosecond);

// The same with no camera: every shape of the city at full detail (what culling saves).
void BM_BuildCityUnculled(benchmark::State& state) {
    const bench::StreetScene& city = bench::StreetScene::BenchCity();
    DrawList list;
    for (auto _ : state) {
        list.Clear();
        city.Draw(list, 0.5f);
        benchmark::DoNotOptimize(list.Count());
    }
    Counters(state, list);
}
BENCHMARK(BM_BuildCityUnculled)->Unit(benchmark::kMicrosecond);

// Submitting a built list to GL, CPU side only (the rasteriser runs after the timer stops).
// Argument: 1 = instanced, 0 = one draw call per shape.
void BM_SubmitCity(benchmark::State& state) {
    Gl& gl = Context();
    if (!gl.Window) {
        state.SkipWithError("no GL context");
        return;
    }
    const bench::StreetScene& city = bench::StreetScene::BenchCity();
    DrawList list;
    list.Begin(city.Camera);
    city.Draw(list, 0.5f);
    gl.Draw->Instancing = state.range(0) != 0;
    for (auto _ : state) {
        gl.Draw->Submit(list, city.Camera);
        state.PauseTiming();
        gl.Draw->Finish();
        state.ResumeTiming();
    }
    gl.Draw->Instancing = true;
    state.counters["draws"] = gl.Draw->LastStats().DrawCalls;
    Counters(state, list);
}
BENCHMARK(BM_SubmitCity)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A whole frame: build, submit and wait for the rasteriser, at 1280x720.
void FullFrame(benchmark::State& state, const bench::StreetScene& scene) {
    Gl& gl = Context();
    if (!gl.Window) {
        state.SkipWithError("no GL context");
        return;
    }
    bench::StreetScene s = scene;
    s.Camera.SetViewportSize(gl.Window->DrawableWidth(), gl.Window->DrawableHeight());
    for (auto _ : state) {
        DrawList& list = gl.Draw->BeginFrame(s.Camera);
        s.Draw(list, 0.5f);
        gl.Draw->EndFrame();
        gl.Draw->Finish();
    }
    state.counters["draws"] = gl.Draw->LastStats().DrawCalls;
    Counters(state, gl.Draw->List());
}
void BM_FrameCity(benchmark::State& state) { FullFrame(state, bench::StreetScene::BenchCity()); }
BENCHMARK(BM_FrameCity)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_FrameDemo(benchmark::State& state) { FullFrame(state, bench::StreetScene::Demo()); }
BENCHMARK(BM_FrameDemo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
