/*
 * Fills a progress bar in stages and then loads a scene. The LoadHalf sequence moves fillAmnt and
 * Update copies it to the image, while LoadIn only stores its values and raises the flag that the
 * sequence waits for at one half, so it may be called before the bar gets there.
 */
#include "game/ads/loader_stand_in.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/math/vector.h"

namespace game {

namespace {
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
}  // namespace

void Loader::Start() {
    // The sequence measures scaled time, so a time scale left at 0 would stop the bar for good.
    GetWorld().SetTimeScale(1);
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
    double t0 = world.Time().time;
    while (world.Time().time - t0 < LoadHalfInSec) {
        fillAmnt = Lerp(0, 0.5f, static_cast<float>((world.Time().time - t0) / LoadHalfInSec));
        co_await engine::NextFrame();
    }
    fillAmnt = 0.5f;
    co_await engine::WaitUntil([this] { return AllowedToLoadFull; });
    t0 = world.Time().time;
    // With a TimetoFull of 0 the loop is not entered, so the division below never has a zero
    // divisor.
    while (world.Time().time - t0 < TimetoFull) {
        fillAmnt = Lerp(0.5f, 0.75f, static_cast<float>((world.Time().time - t0) / TimetoFull));
        co_await engine::NextFrame();
    }
    fillAmnt = 0.75f;
    std::shared_ptr<engine::AsyncLoad> load = world.LoadSceneAsync(SceneIndex);
    while (!load->isDone) {
        // A progress of 0.45 gives 0.5, which is raised to 0.75 so that the bar does not fall
        // back; 0.72 gives 0.8, and 0.9 fills it.
        fillAmnt = std::clamp(load->progress / 0.9f, 0.75f, 1.0f);
        co_await engine::NextFrame();
    }
}

}  // namespace game
