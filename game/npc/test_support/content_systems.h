#pragma once
// The world systems a game test takes from the project's content folder, made the same way for
// every test world: physics with the content's layer table, navigation with its settings, the
// content's animator controllers, and audio that needs no sound card but knows the content's clips.

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_system.h"

namespace game::test {

/// The project's content folder (TETHER_CONTENT, else the source tree's).
std::string ContentDir();

engine::PhysicsSystem& AddContentPhysics(engine::World& world);
engine::NavigationSystem& AddContentNavigation(engine::World& world);
void AddContentAnimation(engine::World& world);
engine::AudioModule& AddSilentAudio(engine::World& world);

}  // namespace game::test
