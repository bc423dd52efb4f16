#pragma once

namespace engine {
class World;
}

namespace game {

/// Registers the armed enemy's components and fills in this world's kit hooks for them (the AI
/// of a character, hits by direct calls) and its report sections.
void InstallEnemyAI(engine::World& world);

}  // namespace game
