/*
 * Sets up the engine systems of a test world from files under one content directory. Each Add
 * helper puts a single system into the world it is given, and they all get their paths from
 * ContentDir.
 */
#include "game/npc/test_support/content_systems.h"

#include <cstdlib>

#include "engine/animation/animator.h"

namespace game::test {

std::string ContentDir() {
    if (const char* dir = std::getenv("TETHER_CONTENT")) return dir;
#ifdef TETHER_SOURCE_DIR
    // The compiled-in path frees tests from the working directory; the fallback below is relative
    // to wherever the test is started.
    return std::string(TETHER_SOURCE_DIR) + "/content";
#else
    return "content";
#endif
}

engine::PhysicsSystem& AddContentPhysics(engine::World& world) {
    return world.AddSystem<engine::PhysicsSystem>(engine::LoadLayerTable(ContentDir() + "/physics/layers.json"));
}

engine::NavigationSystem& AddContentNavigation(engine::World& world) {
    return world.AddSystem<engine::NavigationSystem>(
        engine::NavigationSettings::Load(ContentDir() + "/navigation/settings.json"));
}

void AddContentAnimation(engine::World& world) { world.AddSystem<engine::AnimationSystem>(ContentDir() + "/animators"); }

engine::AudioModule& AddSilentAudio(engine::World& world) {
    engine::AudioSystemOptions audio;
    audio.Silent = true;
    audio.ClipDirectory = ContentDir() + "/sounds";
    return world.AddSystem<engine::AudioModule>(audio);
}

}  // namespace game::test
