#pragma once
// The health code's start-up: registers its components with the component registry and installs
// the kit's direct-call hit hooks (bullets and projectiles striking fighters and destructible parts).

namespace engine {
class World;
}

namespace game {

void InstallHealth(engine::World& world);

}  // namespace game
