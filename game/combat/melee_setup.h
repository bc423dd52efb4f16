#pragma once
// The melee code's start-up: registers its components with the component registry and installs
// the kit's melee hook (the hero's hit step, first in his player controller's frame).

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

void InstallMelee(engine::World& world);

/// Turns the hero to the nearest living foe within 2.5 m (a strike's facing); no foe, no turn.
void FaceNearestFoe(engine::Object& hero);

}  // namespace game
