/*
 * Drives the loading bar from one sequence that writes fillAmnt, which Update copies to the image
 * each frame. Start launches the sequence, while LoadIn only stores its values and raises a flag,
 * so it may be called before the first half is over without cutting it short.
 */
#include "game/menus/loader.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/log/log.h"

namespace game {

namespace {
float Lerp01(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
}  // namespace

void Loader::Describe(engine::FieldVisitor& v) {
    v.Field("Fill", Fill);
    v.Field("LoadHalfInSec", LoadHalfInSec);
}

void Loader::Start() {
    // The phases are timed in scaled time, so a time scale left at 0 would hold the bar still.
    GetWorld().SetTimeScale(1.0f);
    fillAmnt = 0;
    StartSequence("LoadHalf", LoadHalf());
}

void Loader::Update() {
    if (engine::Image* fill = Fill.Get()) fill->SetFillAmount(fillAmnt);
}

void Loader::LoadIn(float Seconds, int index) {
    engine::Log().info("Brannik going with Seconds: {} index: {}", Seconds, index);
    AllowedToLoadFull = true;
    TimetoFull = Seconds;
    SceneIndex = index;
}

engine::Sequence Loader::LoadHalf() {
    engine::World& world = GetWorld();
    auto now = [&world] { return static_cast<float>(world.Time().time); };
    float t0 = now();
    // A length of 0 skips the loop, which also avoids dividing by it.
    while (now() - t0 < LoadHalfInSec) {
        fillAmnt = Lerp01(0.0f, 0.5f, (now() - t0) / LoadHalfInSec);
        co_await engine::NextFrame();
    }
    fillAmnt = 0.5f;
    while (!AllowedToLoadFull) co_await engine::NextFrame();

    // Restarted so that time spent holding at half does not count towards the second phase.
    t0 = now();
    while (now() - t0 < TimetoFull) {
        fillAmnt = Lerp01(0.5f, 0.75f, (now() - t0) / TimetoFull);
        co_await engine::NextFrame();
    }
    fillAmnt = 0.75f;
    std::shared_ptr<engine::AsyncLoad> load = world.LoadSceneAsync(SceneIndex);
    // The lower clamp keeps the bar from moving back: progress 0.45 gives 0.5, shown as 0.75.
    while (!load->isDone) {
        // Activation is the last tenth of the load: 0.9 reads as a full bar.
        fillAmnt = std::clamp(load->progress / 0.9f, 0.75f, 1.0f);
        co_await engine::NextFrame();
    }
}

}  // namespace game
