// Particle effects run on scaled time whether or not anything is drawn, so a headless run sees
// them start, end, loop, stop and land exactly as a window would.

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/render/draw_list.h"
#include "engine/render/render_components.h"

using namespace engine;

namespace {

struct Effects {
    World world;
    // Must be declared after world, because members are initialised in order and this one is added
    // to it.
    RenderSystem& render = world.AddSystem<RenderSystem>();

    ParticleEffect* Make(const char* preset, bool loop = false, Vector3 at = {0, 1, 0}) {
        Object* o = world.CreateObject(preset);
        // The position has to be set before activation, since Play emits its first bursts from
        // wherever the object is then.
        o->GetTransform().SetPosition(at);
        o->SetActive(false);  // fields first, as content does, then the effect plays on activation
        auto* e = o->AddComponent<ParticleEffect>();
        e->Preset = preset;
        e->Loop = loop;
        o->SetActive(true);
        return e;
    }
    void Run(float seconds) {
        // Advances in whole frames of 1/60 s, so a run may go slightly past the time asked for.
        for (float t = 0; t < seconds; t += 1.0f / 60.0f) world.Tick(1.0f / 60.0f);
    }
};

}  // namespace

TEST(ParticleEffect, EveryPresetPlaysThenEndsOnItsOwn) {
    Effects fx;
    std::vector<ParticleEffect*> effects;
    for (const char* preset : {"Hit", "MuzzleFlash", "Shells", "Explosion", "Dust"}) {
        ASSERT_NE(FindParticlePreset(preset), nullptr) << preset;
        effects.push_back(fx.Make(preset));
        EXPECT_TRUE(effects.back()->IsPlaying()) << preset << " plays on awake";
        EXPECT_GT(effects.back()->ParticleCount(), 0) << preset << " shows in the frame it starts";
    }
    // Shorter than the briefest lifetime in the presets, the 0.07 s of the Hit flash, so nothing
    // has died before it is drawn.
    fx.Run(0.05f);
    RenderCamera camera;
    camera.Position = {0, 1, -6};
    for (ParticleEffect* e : effects) {
        DrawList list;
        list.Begin(camera);
        e->Draw(list, RenderContext{camera});
        EXPECT_GT(list.Count(), 0u) << e->Preset;
        EXPECT_TRUE(e->IsVisible()) << e->Preset << " (the default view looks at the origin)";
    }
    // The longest effect is the smoke of Explosion, which starts at 0.1 s and lives up to 2.5 s,
    // so all are over by now.
    fx.Run(3.0f);
    for (ParticleEffect* e : effects) {
        EXPECT_FALSE(e->IsPlaying()) << e->Preset;
        EXPECT_EQ(e->ParticleCount(), 0) << e->Preset;
    }
    // Playing again starts over.
    effects[0]->Play();
    EXPECT_TRUE(effects[0]->IsPlaying());
}

TEST(ParticleEffect, LoopStopFrozenTimeAndUnknownPresets) {
    Effects fx;
    ParticleEffect* dust = fx.Make("Dust", true);
    // Dust repeats every 0.5 s and its particles live at least 0.8 s, so cycles overlap and some
    // are in the air at any moment.
    fx.Run(4.0f);
    EXPECT_TRUE(dust->IsPlaying()) << "a loop goes on";
    EXPECT_GT(dust->ParticleCount(), 0);
    dust->Stop();
    EXPECT_FALSE(dust->IsPlaying());
    int left = dust->ParticleCount();
    EXPECT_GT(left, 0) << "what is in the air fades out";
    // Longer than the 1.4 s a Dust particle can live.
    fx.Run(2.0f);
    EXPECT_EQ(dust->ParticleCount(), 0);

    ParticleEffect* hit = fx.Make("Hit");
    auto before = hit->Particles();
    fx.world.SetTimeScale(0);
    fx.Run(1.0f);
    auto frozen = hit->Particles();
    ASSERT_EQ(before.size(), frozen.size()) << "nothing ages while time is frozen";
    // Index 0 is the motionless flash; index 3 is one of the sparks, which would have moved had
    // time been running.
    EXPECT_EQ(before[3].Position, frozen[3].Position);
    fx.world.SetTimeScale(1);

    // Has to exist before Make, because the warning is logged by the Play that activation
    // triggers.
    LogCapture log;
    ParticleEffect* odd = fx.Make("Confetti");
    EXPECT_FALSE(odd->IsPlaying());
    EXPECT_TRUE(log.ContainsFragment("no preset 'Confetti'"));
    // Messages reach Play and Stop by name.
    odd->Preset = "Hit";
    // The name no longer matches the one last looked up, so Play searches again and finds the
    // preset.
    odd->GetObject()->SendMessage("Play");
    EXPECT_TRUE(odd->IsPlaying());
    odd->GetObject()->SendMessage("Stop");
    EXPECT_FALSE(odd->IsPlaying());
}

TEST(ParticleEffect, ShellsLandOnTheGroundAndRunsRepeat) {
    auto shellsAfter = [](float seconds) {
        Effects fx;
        // Set before the effect is made, because the floor is sampled on emission. A height other
        // than 0 shows that this function was used and not the fallback.
        fx.render.GroundHeightAt = [](const Vector3&) { return 0.5f; };
        ParticleEffect* shells = fx.Make("Shells", false, {0, 1.4f, 0});
        fx.Run(seconds);
        return shells->Particles();
    };
    // A case lives at least 1.4 s, so at 1.3 s it has come down but still exists.
    auto landed = shellsAfter(1.3f);
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_NEAR(landed[0].Position.y, 0.5f + landed[0].Size * 0.5f, 1e-3f) << "resting on the ground";
    EXPECT_GT(landed[0].Position.x, 0.5f) << "thrown out to the right";
    auto again = shellsAfter(1.3f);
    // Each call builds a new world, so seed and steps are the same and the positions can be
    // compared exactly.
    EXPECT_EQ(again[0].Position, landed[0].Position) << "the same run gives the same particles";
}
