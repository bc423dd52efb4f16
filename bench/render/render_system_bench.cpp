// The component path against the raw renderer: the city of the render benchmark built as
// ShapeRenderer, FigureRenderer and CarRenderer objects under a Camera, measured against drawing
// the same things straight into a DrawList, and the headless visibility pass against bare
// frustum tests. CPU only, no GL.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/render/render_components.h"
#include "street_scene.h"

using namespace engine;

namespace {

// The city as objects with components, standing still.
struct ComponentCity {
    World world;
    RenderSystem& render = world.AddSystem<RenderSystem>();

    ComponentCity() {
        const bench::StreetScene& city = bench::StreetScene::BenchCity();
        Object* camera = world.CreateObject("Camera");
        camera->GetTransform().SetPositionAndRotation(city.Camera.Position, city.Camera.Rotation);
        auto* c = camera->AddComponent<Camera>();
        c->FieldOfView = city.Camera.FieldOfView;
        c->NearClip = city.Camera.NearClipPlane;
        c->FarClip = city.Camera.FarClipPlane;
        for (const bench::SceneBuilding& b : city.Buildings) {
            Object* o = world.CreateObject("Building");
            o->GetTransform().SetPosition(b.Center);
            auto* s = o->AddComponent<ShapeRenderer>();
            s->Size = b.Size;
            s->Color = b.Tint;
            s->Pattern = SurfacePattern::Windows;
        }
        int i = 0;
        for (const bench::SceneFigure& f : city.Figures) {
            Object* o = world.CreateObject("Figure");
            o->GetTransform().SetPositionAndRotation(f.Position, Quaternion::Euler(0, f.Heading, 0));
            auto* r = o->AddComponent<FigureRenderer>();
            r->Style = f.Look;
            r->Variation = i++;
        }
        for (const bench::SceneCar& car : city.Cars) {
            Object* o = world.CreateObject("Car");
            o->GetTransform().SetPositionAndRotation(car.Position, Quaternion::Euler(0, car.Heading, 0));
            o->AddComponent<CarRenderer>()->Style = car.Look;
        }
        world.Tick(1.0f / 60.0f);
    }
};

ComponentCity& Components() {
    static ComponentCity city;
    return city;
}

// Raw: the same buildings, figures (standing) and cars straight into the list.
void BM_RawCityList(benchmark::State& state) {
    const bench::StreetScene& city = bench::StreetScene::BenchCity();
    const FigurePose standing = PoseFor(PoseCategory::Locomotion, 0.0f, {});
    DrawList list;
    for (auto _ : state) {
        list.Begin(city.Camera);
        for (const bench::SceneBuilding& b : city.Buildings)
            list.DrawBox(b.Center, {}, b.Size, b.Tint, {SurfacePattern::Windows});
        for (const bench::SceneFigure& f : city.Figures)
            f.Figure.Draw(list, f.Position, Quaternion::Euler(0, f.Heading, 0), standing);
        for (const bench::SceneCar& c : city.Cars) DrawCar(list, c.Style, c.Position, Quaternion::Euler(0, c.Heading, 0));
        benchmark::DoNotOptimize(list.Count());
    }
    state.counters["shapes"] = static_cast<double>(list.Count());
}
BENCHMARK(BM_RawCityList)->Unit(benchmark::kMicrosecond);

// Through the components: view, visibility and each visible component's Draw.
void BM_ComponentCityList(benchmark::State& state) {
    ComponentCity& city = Components();
    DrawList list;
    for (auto _ : state) {
        city.render.BuildFrame(city.world, list);
        benchmark::DoNotOptimize(list.Count());
    }
    state.counters["shapes"] = static_cast<double>(list.Count());
    state.counters["visible"] = city.render.LastFrame().Visible;
}
BENCHMARK(BM_ComponentCityList)->Unit(benchmark::kMicrosecond);

// Headless frame: the render system with nothing attached only decides visibility.
void BM_HeadlessVisibility(benchmark::State& state) {
    ComponentCity& city = Components();
    for (auto _ : state) {
        city.render.Run(city.world, 0.0f);
        benchmark::DoNotOptimize(city.render.LastFrame().Visible);
    }
    state.counters["renderables"] = city.render.LastFrame().Renderables;
}
BENCHMARK(BM_HeadlessVisibility)->Unit(benchmark::kMicrosecond);

// Raw: the same number of world boxes tested against the same frustum.
void BM_RawFrustumTests(benchmark::State& state) {
    ComponentCity& city = Components();
    std::vector<Bounds> boxes;
    for (Object* o : city.world.Objects())
        if (auto* r = o->GetComponent<Renderable>()) boxes.push_back(r->WorldBounds());
    const Frustum frustum = bench::StreetScene::BenchCity().Camera.GetFrustum();
    for (auto _ : state) {
        int visible = 0;
        for (const Bounds& b : boxes) visible += frustum.Intersects(b) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.counters["boxes"] = static_cast<double>(boxes.size());
}
BENCHMARK(BM_RawFrustumTests)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
