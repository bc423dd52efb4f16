// Costs of the runtime itself: per-component Update dispatch, resuming a waiting sequence and
// delivering a named message. Goals: <= 10 ns, <= 50 ns and <= 150 ns.

#include <benchmark/benchmark.h>

#include "engine/core/world.h"

using namespace engine;

namespace {
// Times the engine's hot paths with components that only bump a counter, so the figures are almost
// all runtime overhead. Each benchmark builds its own World before the timed loop, and where
// frames or sequences are measured one untimed Tick runs first, which keeps first-frame work out
// of the result. The two message benchmarks use the same set of components and differ in how the
// name is passed.
class Ticker : public Component {
    TETHER_COMPONENT(Ticker)
public:
    int Ticks = 0;
    void Update() override { ++Ticks; }
};

class Idle : public Component {
    TETHER_COMPONENT(Idle)
public:
    int Hits = 0;
    void OnHit() { ++Hits; }
    static void DescribeMethods(MethodTable& t) { t.Add("OnHit", &Idle::OnHit); }
};

class Other : public Component {
    TETHER_COMPONENT(Other)
public:
    int Seen = 0;
    void OnFire() { ++Seen; }
    void OnDeath() { ++Seen; }
    // Neither name is OnHit, so in the message benchmarks these components are the ones without a
    // matching method.
    static void DescribeMethods(MethodTable& t) {
        t.Add("OnFire", &Other::OnFire);
        t.Add("OnDeath", &Other::OnDeath);
    }
};

class Waiter : public Component {
    TETHER_COMPONENT(Waiter)
public:
    long Resumes = 0;
    // Never finishes, so the same n sequences are still waiting on every timed iteration.
    Sequence Loop() {
        while (true) {
            co_await NextFrame();
            ++Resumes;
        }
    }
};

// One frame of 10,000 components minus one frame of none gives the dispatch cost per component.
void BM_UpdateDispatchPerComponent(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World world;
    world.Time().fixedDeltaTime = 1e9f;  // keep fixed steps out of the figure
    // Ten Tickers per object, so 10000 gives 1000 objects. Keep n a multiple of 10: the counter
    // divides by n, not by the number really added.
    for (int i = 0; i < n / 10; ++i) {
        Object* o = world.CreateObject("T");
        for (int k = 0; k < 10; ++k) o->AddComponent<Ticker>();
    }
    world.Tick(0.016f);
    for (auto _ : state) world.Tick(0.016f);
    // The rate is n * iterations / time and kInvert turns it over, so a 50 us frame over 10000
    // components reads as 5 ns.
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatchPerComponent)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& state) {
    World world;
    world.Time().fixedDeltaTime = 1e9f;
    world.Tick(0.016f);
    for (auto _ : state) world.Tick(0.016f);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kNanosecond);

void BM_ResumeWaitingSequence(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World world;
    world.Time().fixedDeltaTime = 1e9f;
    for (int i = 0; i < n; ++i) {
        auto* w = world.CreateObject("W")->AddComponent<Waiter>();
        w->StartSequence(w->Loop());
    }
    world.Tick(0.016f);
    // Calls the sequence step directly instead of Tick, so the rest of a frame is not charged to
    // the resume.
    for (auto _ : state) world.Sequences().ResumeFrame();
    state.counters["ns_per_resume"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResumeWaitingSequence)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_MessageToEightComponents(benchmark::State& state) {
    World world;
    Object* o = world.CreateObject("Target");
    for (int i = 0; i < 4; ++i) o->AddComponent<Idle>();
    for (int i = 0; i < 3; ++i) o->AddComponent<Other>();  // 7 + the transform = 8 components
    for (auto _ : state) o->SendMessage("OnHit");
    benchmark::DoNotOptimize(o->GetComponent<Idle>()->Hits);
}
BENCHMARK(BM_MessageToEightComponents)->Unit(benchmark::kNanosecond);

void BM_MessageToEightComponentsInterned(benchmark::State& state) {
    World world;
    Object* o = world.CreateObject("Target");
    for (int i = 0; i < 4; ++i) o->AddComponent<Idle>();
    for (int i = 0; i < 3; ++i) o->AddComponent<Other>();
    // Interned before the loop, so the timed call starts from an id instead of the text.
    NameId id = InternName("OnHit");
    for (auto _ : state) o->SendMessage(id, nullptr);
}
BENCHMARK(BM_MessageToEightComponentsInterned)->Unit(benchmark::kNanosecond);
}  // namespace

BENCHMARK_MAIN();
