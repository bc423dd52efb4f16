/*
 * Supplies the yard's geometry and settings and a world with a navigation system wired to them.
 * The helpers add objects to that world but never build, so tests call Rebuild or start a scene
 * themselves.
 */
#include "engine/navigation/test_support/nav_world.h"

#include "engine/navigation/test_support/street_block.h"

namespace engine::test {

NavBuildInput YardInput(bool withWall) {
    NavBuildInput input;
    const float g = kYardHalf;
    // Corners run so that both triangles face up (+y).
    input.Vertices = {{-g, 0, -g}, {-g, 0, g}, {g, 0, g}, {g, 0, -g}};
    input.Indices = {0, 1, 2, 0, 2, 3};
    if (withWall) {
        input.AddBoxSurfaces(kWall);
        input.AddBoxSurfaces(kLedge);
        input.Obstacles = {kWall, kLedge};
    }
    return input;
}

NavigationSettings YardSettings() {
    NavigationSettings s;
    s.Build.AgentRadius = 0.4f;
    s.Build.AgentHeight = 1.8f;
    s.Build.MaxClimb = 0.4f;
    s.Build.CellSize = 0.2f;
    s.Build.CellHeight = 0.1f;
    // 64 cells of 0.2 m make a tile of 12.8 m, so the 30 m yard needs several.
    s.Build.TileSize = 64;
    s.Build.Areas = {{"Ped", 1.0f}, {"Road", 3.0f}};
    s.Crowd.MaxAgents = 64;
    return s;
}

NavWorld::NavWorld() : nav(world.AddSystem<NavigationSystem>(YardSettings())) {
    // The lambda holds this NavWorld's address, so the object must stay where it was constructed.
    nav.GeometrySource = [this](World&, NavBuildInput& input) { input = YardInput(withWall); };
}

NavMeshModifierVolume* NavWorld::AddVolume(const std::string& name, const Vector3& position, const Vector3& size,
                                           const std::string& area) {
    Object* o = world.CreateObject(name);
    o->GetTransform().SetPosition(position);
    auto* v = o->AddComponent<NavMeshModifierVolume>();
    v->Size = size;
    v->Area = area;
    return v;
}

NavMeshAgent* NavWorld::AddAgent(const Vector3& position, const std::string& name) {
    Object* o = world.CreateObject(name);
    o->GetTransform().SetPosition(position);
    auto* a = o->AddComponent<NavMeshAgent>();
    // Matches the agent size the mesh is built for in YardSettings.
    a->SetRadius(0.4f);
    a->SetHeight(1.8f);
    return a;
}

float NavWorld::RunUntilArrived(const NavMeshAgent& agent, float limit) {
    float t = 0;
    while (t < limit) {
        world.Tick(kFrame);
        t += kFrame;
        // A waiting request does not count as arrival. Without one in time, the result is at least
        // the limit.
        if (!agent.pathPending() && agent.hasArrived()) break;
    }
    return t;
}

}  // namespace engine::test
