#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"

using namespace engine;

namespace {
struct Scene {
    World world;
    AudioModule& audio;
    Scene()
        : audio(world.AddSystem<AudioModule>(
              AudioSystemOptions{true, 44100, 1024, std::string(TETHER_SOURCE_DIR) + "/content/sounds"})) {}
};
}  // namespace

TEST(AudioSourceComponent, PlaysClipsByNameAndEndsThemOnTheUnscaledClock) {
    Scene s;
    Object* o = s.world.CreateObjectUnderConstruction("Radio", nullptr);
    auto* src = o->AddComponent<AudioSource>();
    src->Clip = {"coin"};
    src->PlayOnAwake = true;
    s.world.FinishConstruction(o);
    EXPECT_TRUE(src->IsPlaying());
    s.world.SetTimeScale(0.0f);  // sound is not paused with the game
    for (int i = 0; i < 300 && src->IsPlaying(); ++i) s.world.Tick(0.02f);
    EXPECT_FALSE(src->IsPlaying());

    LogCapture log;
    src->PlayOneShot({"punch"});
    src->PlayOneShot({"no_such_clip"});
    src->PlayOneShot({});
    EXPECT_TRUE(log.ContainsFragment("no_such_clip"));
    AudioSource::PlayClipAtPoint(s.world, {"explosion"}, {0, 0, 10});
    EXPECT_EQ(s.world.ComponentFaults(), 0);
}

TEST(AudioSourceComponent, WorksWithoutAnAudioModule) {
    World world;
    Object* o = world.CreateObject("Mute");
    auto* src = o->AddComponent<AudioSource>();
    src->Clip = {"coin"};
    src->Play();
    src->PlayOneShot({"punch"});
    EXPECT_FALSE(src->IsPlaying());
}
