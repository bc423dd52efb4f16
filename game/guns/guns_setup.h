#pragma once
// The guns' start-up: registers the gun effects and the weapon switch, and sends the kit's shot
// reports of this world to the effects on the gun's object.

namespace engine {
class World;
}  // namespace engine

namespace game {

void InstallGuns(engine::World& world);

}  // namespace game
