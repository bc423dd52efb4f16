#pragma once
// A small street block built in code for the navigation tests: a 60 m square of ground with a road
// strip along z, a sidewalk on each side ("Ped"), a solid building east of the road, a raised
// platform nobody can climb, and a grass patch ("Grass") west of the road.

#include "engine/navigation/nav_types.h"

namespace engine::test {

inline constexpr float kGroundHalf = 30.0f;
inline constexpr float kRoadHalfWidth = 4.0f;  // road: |x| < 4
inline constexpr float kSidewalkWidth = 3.0f;  // sidewalks: 4 < |x| < 7
inline const NavBox kBuilding{{15, 5, 0}, {12, 10, 12}, 0};   // x 9..21, z -6..6, roof at 10
inline const NavBox kPlatform{{-20, 1.5f, 20}, {8, 3, 8}, 0};  // top at 3, out of climbing reach
inline const NavBox kGrass{{-17, 0, 0}, {8, 1, 8}, 0};          // x -21..-13, z -4..4

/// The block's geometry and volumes.
NavBuildInput StreetBlockInput();
/// Settings for the block: small agents, fine cells, several tiles; areas "Ped", "Road", "Grass".
NavBuildSettings StreetBlockSettings();

}  // namespace engine::test
