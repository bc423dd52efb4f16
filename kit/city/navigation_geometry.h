#pragma once
// What a city scene gives the navigation build: the static colliders of the walkable layers, and
// the buildings' footprints as obstacles. Session and test worlds fill their builds through these.

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/navigation/nav_types.h"
#include "engine/physics/physics_system.h"

namespace kit {

/// Adds the triangles of every static collider on the named physics layers to the build input
/// (unknown layer names are skipped).
void CollectWalkableGeometry(const engine::PhysicsSystem& physics, const std::vector<std::string>& walkableLayers,
                             engine::NavBuildInput& input);

/// Adds every solid, static BoxCollider of an active object on the "Building" layer as an obstacle, so the
/// closed box's inside stays off the mesh while its roof stays walkable. No "Building" layer: nothing.
void AddBuildingFootprints(engine::World& world, const engine::PhysicsSystem& physics, engine::NavBuildInput& input);

/// Both of the above: the navigation geometry of a scene of the city kit.
void FillCityNavigationGeometry(engine::World& world, const engine::PhysicsSystem& physics,
                                const std::vector<std::string>& walkableLayers, engine::NavBuildInput& input);

}  // namespace kit
