#pragma once

namespace engine {
class World;
}

namespace game {

/// Registers the wanted level's and the police's components and adds their report sections
/// ("wanted", "police") to this world's report.
void InstallPolice(engine::World& world);

}  // namespace game
