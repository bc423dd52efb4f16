// Cost of the render step: building the draw list for a full city (CPU only), submitting it
// to GL, and a whole offscreen frame at 1280x720. The city's still part (ground, kerbs,
// buildings) is merged once into static buffers, as the game draws it; the PerShape benches
// draw it shape by shape for comparison.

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

// The bench city's still part merged, built once.
StaticGeometry& BenchStill() {
    static StaticGeometry still = [] {
        StaticGeometry g;
        bench::StreetScene::BenchCity().MergeStill(g);
        return g;
    }();
    return still;
}

// The frame's list as the game builds it: the merged still part, then what moves.
void BM_BuildCityMerged(benchmark::State& state) {
    const bench::StreetScene& city = bench::StreetScene::BenchCity();
    StaticGeometry& still = BenchStill();
    DrawList list;
    for (auto _ : state) {
        list.Begin(city.Camera);
        list.DrawStatic(still);
        city.DrawMoving(list, 0.5f);
        benchmark::DoNotOptimize(list.Count());
    }
    Counters(state, list);
}
BENCHMARK(BM_BuildCityMerged)->Unit(benchmark::kMicrosecond);

// Submitting a built list to GL, CPU side only (the rasteriser runs after the timer stops).
// Argument: 1 = instanced, 0 = one draw call per moving shape (the merged part is one call).
void BM_SubmitCity(benchmark::State& state) {
    Gl& gl = Context();
    if (!gl.Window) {
        state.SkipWithError("no GL context");
        return;
    }
    const bench::StreetScene& city = bench::StreetScene::BenchCity();
    DrawList list;
    list.Begin(city.Camera);
    list.DrawStatic(BenchStill());
    city.DrawMoving(list, 0.5f);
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

// Only the still part: 1 merged, 0 shape by shape.
void BM_SubmitStill(benchmark::State& state) {
    Gl& gl = Context();
    const bench::StreetScene& city = bench::StreetScene::BenchCity();
    DrawList list;
    list.Begin(city.Camera);
    if (state.range(0)) list.DrawStatic(BenchStill()); else city.DrawStill(list);
    for (auto _ : state) {
        gl.Draw->Submit(list, city.Camera);
        state.PauseTiming();
        gl.Draw->Finish();
        state.ResumeTiming();
    }
    Counters(state, list);
}
BENCHMARK(BM_SubmitStill)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A whole frame: build, submit and wait for the rasteriser, at 1280x720; merged draws the still
// part from static buffers, otherwise shape by shape.
void FullFrame(benchmark::State& state, const bench::StreetScene& scene, bool merged) {
    Gl& gl = Context();
    if (!gl.Window) {
        state.SkipWithError("no GL context");
        return;
    }
    bench::StreetScene s = scene;
    s.Camera.SetViewportSize(gl.Window->DrawableWidth(), gl.Window->DrawableHeight());
    StaticGeometry still;
    s.MergeStill(still);
    for (auto _ : state) {
        DrawList& list = gl.Draw->BeginFrame(s.Camera);
        if (merged) {
            list.DrawStatic(still);
            s.DrawMoving(list, 0.5f);
        } else {
            s.Draw(list, 0.5f);
        }
        gl.Draw->EndFrame();
        gl.Draw->Finish();
    }
    state.counters["draws"] = gl.Draw->LastStats().DrawCalls;
    state.counters["runs"] = static_cast<double>(gl.Draw->List().StaticRanges().size());
    Counters(state, gl.Draw->List());
}
void BM_FrameCity(benchmark::State& state) { FullFrame(state, bench::StreetScene::BenchCity(), true); }
BENCHMARK(BM_FrameCity)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_FrameCityPerShape(benchmark::State& state) { FullFrame(state, bench::StreetScene::BenchCity(), false); }
BENCHMARK(BM_FrameCityPerShape)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_FrameDemo(benchmark::State& state) { FullFrame(state, bench::StreetScene::Demo(), true); }
BENCHMARK(BM_FrameDemo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
