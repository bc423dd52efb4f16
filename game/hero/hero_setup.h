#pragma once

namespace engine {
class World;
}

namespace game {

/// Registers the web powers and hero cameras and adds their report sections ("web", "camera").
void InstallHero(engine::World& world);

}  // namespace game
