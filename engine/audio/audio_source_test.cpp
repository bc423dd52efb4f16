/*
 * Drives AudioSource components through a whole World, with and without an AudioModule, and checks
 * playback state, mixer positions and the fault count. Objects are built under construction, given
 * their fields, then finished, so that the component starts with its setup in place. After that
 * World::Tick is the sole clock: it ends clips and carries object positions to the mixer, so
 * expectations on either come after a tick.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"

using namespace engine;

namespace {
// The world is declared before audio because the reference is bound to a module which that world
// creates. Silent is true, so no test here needs a sound card.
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
    // At most 300 ticks of 0.02 s, or 6 s of frame time; the bound keeps a clip that does not end
    // from hanging the test.
    for (int i = 0; i < 300 && src->IsPlaying(); ++i) s.world.Tick(0.02f);
    EXPECT_FALSE(src->IsPlaying());

    LogCapture log;
    src->PlayOneShot({"punch"});
    src->PlayOneShot({"no_such_clip"});
    // An empty clip reference must pass without a component fault, as must the unknown name above.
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

// A spatial source is heard where its object is: every frame the mixer gets the new places of the
// sources that moved (all in one go); the others, and sources that are not spatial, keep theirs.
TEST(AudioSourceComponent, SpatialSourcesAreHeardWhereTheirObjectsMoved) {
    Scene s;
    auto make = [&](const char* name, bool spatial, Vector3 at) {
        Object* o = s.world.CreateObjectUnderConstruction(name, nullptr);
        o->GetTransform().SetPosition(at);
        auto* src = o->AddComponent<AudioSource>();
        src->Spatial = spatial;
        s.world.FinishConstruction(o);
        return src;
    };
    AudioSource* car = make("Car", true, {1, 0, 2});
    AudioSource* bench = make("Bench", true, {5, 0, 5});
    AudioSource* radio = make("Radio", false, {0, 0, 0});
    s.world.Tick(0.02f);
    EXPECT_EQ(car->MixerSettings().Position, Vector3(1, 0, 2));
    car->GetTransform().SetPosition({10, 0, 20});
    radio->GetTransform().SetPosition({3, 0, 3});
    s.world.Tick(0.02f);
    EXPECT_EQ(car->MixerSettings().Position, Vector3(10, 0, 20));
    EXPECT_EQ(bench->MixerSettings().Position, Vector3(5, 0, 5));
    EXPECT_EQ(radio->MixerSettings().Position, Vector3(0, 0, 0)) << "not spatial: not followed";
    // Removing one tracked source must not disturb the others: the car still has to follow its
    // object over the next two ticks.
    s.world.Destroy(bench->GetObject());
    car->GetTransform().SetPosition({-4, 1, 0});
    s.world.Tick(0.02f);
    s.world.Tick(0.02f);
    EXPECT_EQ(car->MixerSettings().Position, Vector3(-4, 1, 0));
    // An id that no source made here is expected to have; the batch call has to cope with it.
    const std::pair<AudioSourceId, Vector3> unknown[] = {{987654, {1, 2, 3}}};
    s.audio.System().Mixer().SetPositions(unknown);
    EXPECT_EQ(s.world.ComponentFaults(), 0);
}
