#pragma once
// Queries on the scene's navigation mesh for code that only has its World. Each is safe without a
// navigation system or before the mesh is built: it reports "nothing found" (false, invalid, -1).

#include <string_view>

#include "engine/core/world.h"
#include "engine/navigation/nav_types.h"

namespace engine {

namespace Navigation {

/// Area mask allowing every area.
inline constexpr int AllAreas = -1;

struct NavHit {
    Vector3 position;
    /// From the query point to position [m]
    float distance = 0;
    /// Area index of the polygon found; -1 when nothing was found.
    int area = -1;
    bool hit = false;
};

/// Nearest mesh point of the masked areas within maxDistance [m] of source; hit is reset when none.
bool SamplePosition(World& world, const Vector3& source, NavHit& hit, float maxDistance, int areaMask);
/// Path on the masked areas; true when complete or partial, false (status Invalid) when either end is off the mesh.
bool CalculatePath(World& world, const Vector3& from, const Vector3& to, int areaMask, NavPath& path);
/// "Walkable" 0, "Not Walkable" 1, "Jump" 2, then the areas of the navigation settings; -1 when unknown.
int GetAreaFromName(World& world, std::string_view name);
/// The walkable surface as triangles with their areas; empty without a mesh.
NavTriangulation CalculateTriangulation(World& world);

}  // namespace Navigation

/// Registers NavMeshAgent and NavMeshModifierVolume so content can name them.
void RegisterNavigationComponents();

}  // namespace engine
