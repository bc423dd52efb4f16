/*
 * Describes the street block as plain build input, with its settings, for tests that need no
 * world.
 */
#include "engine/navigation/test_support/street_block.h"

namespace engine::test {

NavBuildInput StreetBlockInput() {
    NavBuildInput input;
    const float g = kGroundHalf;
    input.AddQuad({-g, 0, -g}, {-g, 0, g}, {g, 0, g}, {g, 0, -g});
    input.AddBoxSurfaces(kBuilding);
    input.AddBoxSurfaces(kPlatform);
    // The boxes go in twice, as surface triangles and as solid obstacles.
    input.Obstacles = {kBuilding, kPlatform};
    // The sidewalk's middle: 4 + 1.5 = 5.5, so a 3 m strip covers 4..7 and meets the road's edge.
    const float side = kRoadHalfWidth + kSidewalkWidth * 0.5f;
    input.Volumes = {
        {{{0, 0, 0}, {kRoadHalfWidth * 2, 1, g * 2}, 0}, "Road"},
        {{{side, 0, 0}, {kSidewalkWidth, 1, g * 2}, 0}, "Ped"},
        {{{-side, 0, 0}, {kSidewalkWidth, 1, g * 2}, 0}, "Ped"},
        {kGrass, "Grass"},
    };
    return input;
}

NavBuildSettings StreetBlockSettings() {
    NavBuildSettings s;
    s.AgentRadius = 0.4f;
    s.AgentHeight = 1.8f;
    s.MaxClimb = 0.4f;
    s.CellSize = 0.2f;
    s.CellHeight = 0.1f;
    s.TileSize = 64;
    s.Areas = {{"Ped", 1.0f}, {"Road", 1.0f}, {"Grass", 1.0f}};
    return s;
}

}  // namespace engine::test
