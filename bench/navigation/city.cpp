#include "city.h"

#include <random>

#include "engine/math/quaternion.h"

using namespace engine;

namespace bench {

namespace {
void AddQuad(NavBuildInput& input, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    const int base = static_cast<int>(input.Vertices.size());
    input.Vertices.insert(input.Vertices.end(), {a, b, c, d});
    input.Indices.insert(input.Indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void AddBox(NavBuildInput& input, const NavBox& box) {
    const Quaternion turn = Quaternion::Euler(0, box.Yaw, 0);
    const Vector3 h = box.Size * 0.5f;
    auto corner = [&](float sx, float sy, float sz) { return box.Center + turn * Vector3{sx * h.x, sy * h.y, sz * h.z}; };
    AddQuad(input, corner(-1, 1, -1), corner(-1, 1, 1), corner(1, 1, 1), corner(1, 1, -1));
    AddQuad(input, corner(-1, -1, -1), corner(1, -1, -1), corner(1, 1, -1), corner(-1, 1, -1));
    AddQuad(input, corner(1, -1, -1), corner(1, -1, 1), corner(1, 1, 1), corner(1, 1, -1));
    AddQuad(input, corner(1, -1, 1), corner(-1, -1, 1), corner(-1, 1, 1), corner(1, 1, 1));
    AddQuad(input, corner(-1, -1, 1), corner(-1, -1, -1), corner(-1, 1, -1), corner(-1, 1, 1));
}
}  // namespace

NavBuildInput CityInput(const CityLayout& layout) {
    NavBuildInput input;
    std::mt19937 rng(layout.Seed);
    std::uniform_real_distribution<float> height(layout.MinHeight, layout.MaxHeight);
    std::uniform_real_distribution<float> yaw(-layout.MaxYaw, layout.MaxYaw);
    const float half = layout.Blocks * layout.Pitch * 0.5f;
    AddQuad(input, {-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half});
    input.Volumes.push_back({{{0, 0, 0}, {half * 2, 1, half * 2}, 0}, "Road"});
    const float block = layout.Pitch - layout.RoadWidth;
    const float footprint = block - layout.Sidewalk * 2;
    for (int i = 0; i < layout.Blocks; ++i) {
        for (int j = 0; j < layout.Blocks; ++j) {
            const Vector3 centre{-half + layout.Pitch * (static_cast<float>(i) + 0.5f), 0,
                                 -half + layout.Pitch * (static_cast<float>(j) + 0.5f)};
            input.Volumes.push_back({{centre, {block, 1, block}, 0}, "Ped"});
            const float h = height(rng);
            const NavBox building{{centre.x, h * 0.5f, centre.z}, {footprint, h, footprint}, yaw(rng)};
            AddBox(input, building);
            input.Obstacles.push_back(building);
        }
    }
    return input;
}

NavBuildSettings CitySettings() {
    NavBuildSettings s;
    s.AgentRadius = 0.4f;
    s.AgentHeight = 1.8f;
    s.MaxClimb = 0.4f;
    s.CellSize = 0.3f;
    s.CellHeight = 0.2f;
    s.TileSize = 128;
    s.Areas = {{"Ped", 1.0f}, {"Road", 1.0f}};
    return s;
}

}  // namespace bench
