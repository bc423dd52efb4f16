/*
 * Answers navigation queries for callers that hold only a World, by finding its NavigationSystem
 * and forwarding to the mesh or area names there. The mesh is looked up anew on each call, because
 * the system replaces it on a rebuild and drops it when a scene unloads.
 */
#include "engine/navigation/navigation.h"

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_modifier_volume.h"
#include "engine/navigation/navigation_system.h"

namespace engine {

namespace {
// Null both without a system and while the system has no mesh.
const NavMesh* MeshOf(World& world) {
    const NavigationSystem* system = NavigationSystem::Of(world);
    return system ? system->Mesh() : nullptr;
}
}  // namespace

namespace Navigation {

bool SamplePosition(World& world, const Vector3& source, NavHit& hit, float maxDistance, int areaMask) {
    // Reset first, so a failed query leaves nothing from an earlier one.
    hit = NavHit{};
    const NavMesh* mesh = MeshOf(world);
    if (!mesh) return false;
    Vector3 found;
    int area = -1;
    // The cast turns AllAreas (-1) into 0xFFFFFFFF, which equals kAllNavAreas.
    if (!mesh->FindNearestPoint(source, maxDistance, static_cast<NavAreaMask>(areaMask), found, area)) return false;
    hit.position = found;
    hit.distance = Vector3::Distance(source, found);
    hit.area = area;
    hit.hit = true;
    return true;
}

bool CalculatePath(World& world, const Vector3& from, const Vector3& to, int areaMask, NavPath& path) {
    const NavMesh* mesh = MeshOf(world);
    if (!mesh) {
        path.Status = NavPathStatus::Invalid;
        path.Corners.clear();
        return false;
    }
    return mesh->CalculatePath(from, to, static_cast<NavAreaMask>(areaMask), path);
}

// Needs only the system, so names resolve before a mesh exists.
int GetAreaFromName(World& world, std::string_view name) {
    const NavigationSystem* system = NavigationSystem::Of(world);
    return system ? system->AreaIndex(name) : -1;
}

NavTriangulation CalculateTriangulation(World& world) {
    const NavMesh* mesh = MeshOf(world);
    return mesh ? mesh->Triangulation() : NavTriangulation{};
}

}  // namespace Navigation

void RegisterNavigationComponents() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<NavMeshAgent>();
    registry.Register<NavMeshModifierVolume>();
}

}  // namespace engine
