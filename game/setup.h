#pragma once
// The game's start-up: registers its components, installs its hooks into the kit and adds its
// content generators. Called once per world, before the first scene loads.

namespace engine {
class World;
class ContentLoader;
}  // namespace engine

namespace game {

void Install(engine::World& world, engine::ContentLoader& content);

}  // namespace game
