#pragma once
// The health code's start-up: registers its components with the component registry and installs
// the kit's direct-call hit hooks (bullets and projectiles striking fighters and destructible parts).

namespace game {

void InstallHealth();

}  // namespace game
