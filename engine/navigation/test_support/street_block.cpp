#include "engine/navigation/test_support/street_block.h"

#include "engine/math/quaternion.h"

namespace engine::test {

namespace {
void AddQuad(NavBuildInput& input, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    const int base = static_cast<int>(input.Vertices.size());
    input.Vertices.insert(input.Vertices.end(), {a, b, c, d});
    input.Indices.insert(input.Indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}
}  // namespace

void AddBoxSurfaces(NavBuildInput& input, const NavBox& box) {
    const Quaternion turn = Quaternion::Euler(0, box.Yaw, 0);
    const Vector3 h = box.Size * 0.5f;
    auto corner = [&](float sx, float sy, float sz) { return box.Center + turn * Vector3{sx * h.x, sy * h.y, sz * h.z}; };
    AddQuad(input, corner(-1, 1, -1), corner(-1, 1, 1), corner(1, 1, 1), corner(1, 1, -1));
    AddQuad(input, corner(-1, -1, -1), corner(1, -1, -1), corner(1, 1, -1), corner(-1, 1, -1));
    AddQuad(input, corner(1, -1, -1), corner(1, -1, 1), corner(1, 1, 1), corner(1, 1, -1));
    AddQuad(input, corner(1, -1, 1), corner(-1, -1, 1), corner(-1, 1, 1), corner(1, 1, 1));
    AddQuad(input, corner(-1, -1, 1), corner(-1, -1, -1), corner(-1, 1, -1), corner(-1, 1, 1));
}

NavBuildInput StreetBlockInput() {
    NavBuildInput input;
    const float g = kGroundHalf;
    AddQuad(input, {-g, 0, -g}, {-g, 0, g}, {g, 0, g}, {g, 0, -g});
    AddBoxSurfaces(input, kBuilding);
    AddBoxSurfaces(input, kPlatform);
    input.Obstacles = {kBuilding, kPlatform};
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
