// A crowd of street fighters driven as their locomotion and melee drive them each frame:
// damped Forward/Turn, ground and engaged flags, a hit cross-fade now and then, then Update.
// Figures are per animator instance; 1000 instances at 60 fps have a 16.7 ms frame to share.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/animation/animator_controller.h"
#include "engine/animation/animator_instance.h"

namespace {

constexpr int kInstances = 1000;
constexpr float kFrame = 1.0f / 60.0f;
const char* kHits[] = {"Right Jab", "Left Jab", "Right Kick", "Left Kick"};

struct Crowd {
    std::shared_ptr<const engine::AnimatorController> Controller =
        engine::AnimatorController::LoadFile(std::string(TETHER_SOURCE_DIR) + "/content/animators/street_fighter.json");
    std::vector<engine::AnimatorInstance> Animators;
    engine::AnimatorParameterId Forward, Turn, OnGround, Engaged;
    int Frame = 0;

    Crowd() {
        Animators.reserve(kInstances);
        for (int i = 0; i < kInstances; ++i) {
            Animators.emplace_back(Controller);
            Animators.back().Play("Grounded", 0, static_cast<float>(i % 97) / 97.0f);
        }
        Forward = Animators[0].ParameterId("Forward");
        Turn = Animators[0].ParameterId("Turn");
        OnGround = Animators[0].ParameterId("OnGround");
        Engaged = Animators[0].ParameterId("Engaged");
    }

    // What one fighter's frame asks of its animator; each fighter walks, turns, engages and
    // strikes on its own rhythm so transitions and fades keep happening across the crowd.
    template <bool ByName>
    void Drive(int i) {
        engine::AnimatorInstance& a = Animators[static_cast<size_t>(i)];
        int phase = (Frame + i * 7) % 240;
        float forward = phase < 160 ? 0.8f : 0.0f;
        float turn = phase < 40 ? 0.5f : 0.0f;
        if constexpr (ByName) {
            a.SetFloat("Forward", forward, 0.1f, kFrame);
            a.SetFloat("Turn", turn, 0.1f, kFrame);
            a.SetBool("OnGround", true);
            a.SetBool("Engaged", phase >= 160);
        } else {
            a.SetFloat(Forward, forward, 0.1f, kFrame);
            a.SetFloat(Turn, turn, 0.1f, kFrame);
            a.SetBool(OnGround, true);
            a.SetBool(Engaged, phase >= 160);
        }
        if (phase == 170 || phase == 210) a.CrossFade(kHits[(i + phase) % 4], 0.1f, 1);
        a.Update(kFrame);
        benchmark::DoNotOptimize(a.LocalDeltaPosition());
    }
};

void SetPerInstance(benchmark::State& state) {
    state.counters["per_instance"] = benchmark::Counter(static_cast<double>(state.iterations()) * kInstances,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CrowdFrameByIds(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i) crowd.Drive<false>(i);
        ++crowd.Frame;
    }
    SetPerInstance(state);
}
BENCHMARK(BM_CrowdFrameByIds)->Unit(benchmark::kMicrosecond);

void BM_CrowdFrameByNames(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i) crowd.Drive<true>(i);
        ++crowd.Frame;
    }
    SetPerInstance(state);
}
BENCHMARK(BM_CrowdFrameByNames)->Unit(benchmark::kMicrosecond);

void BM_CrowdUpdateOnly(benchmark::State& state) {
    Crowd crowd;
    for (auto& a : crowd.Animators) a.SetFloat("Forward", 0.8f);
    for (auto _ : state) {
        for (auto& a : crowd.Animators) a.Update(kFrame);
    }
    SetPerInstance(state);
}
BENCHMARK(BM_CrowdUpdateOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
