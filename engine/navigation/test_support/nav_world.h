#pragma once
// A small walled yard for the navigation component tests: a 30 m square of ground split by a wall
// along z (gaps at both ends), and a raised ledge nobody can climb. The scene's static geometry
// reaches the navigation system through its GeometrySource, as the physics layer's does in the game.

#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_modifier_volume.h"
#include "engine/navigation/navigation_system.h"

namespace engine::test {

inline constexpr float kYardHalf = 15.0f;
inline const NavBox kWall{{0, 1, 0}, {1, 2, 16}, 0};         // x -0.5..0.5, z -8..8
inline const NavBox kLedge{{11, 1.5f, 3}, {4, 3, 4}, 0};      // x 9..13, z 1..5, top at 3: out of reach
inline constexpr float kFrame = 1.0f / 60.0f;

/// Ground, and the wall and ledge unless left out.
NavBuildInput YardInput(bool withWall = true);
/// Small agents, fine cells, several tiles; areas "Ped" (cost 1) and "Road" (cost 3) as in content.
NavigationSettings YardSettings();

struct NavWorld {
    World world;
    NavigationSystem& nav;
    /// Read by the geometry source at each build.
    bool withWall = true;

    NavWorld();
    /// An object carrying a modifier volume of the given area.
    NavMeshModifierVolume* AddVolume(const std::string& name, const Vector3& position, const Vector3& size,
                                     const std::string& area);
    /// An object with an agent of the yard's size.
    NavMeshAgent* AddAgent(const Vector3& position, const std::string& name = "Walker");
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += kFrame) world.Tick(kFrame);
    }
    /// Ticks until the agent has arrived (or the limit); returns the seconds taken.
    float RunUntilArrived(const NavMeshAgent& agent, float limit);
};

inline float Flat(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace engine::test
