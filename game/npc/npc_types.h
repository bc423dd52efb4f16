#pragma once
// Records shared by the street fighters: a pedestrian fighter's mode, and how a fighter finds
// the hero it chases.

#include <cstdint>

namespace engine {
class Transform;
class World;
}  // namespace engine

namespace game {

/// A pedestrian fighter's mode: wandering, or turned on the hero for good.
enum class PedStates : std::int32_t {
    Ped = 0,
    Fighter = 1,
};

/// The character the kit's follow camera follows (the hero), found through the scene's population
/// controller and the camera it holds; the controller's player when that camera follows nobody.
/// Null when the scene has neither.
engine::Transform* FindHeroTarget(engine::World& world);

}  // namespace game
