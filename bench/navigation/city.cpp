/*
 * Generates the benchmark city as navigation build input, along with the settings to build it
 * with. CityInput lays one ground quad centred on the origin, then adds a sidewalk volume and a
 * turned building per grid cell. The seed fixes the random heights and yaws, so equal layouts give
 * equal cities.
 */
#include "city.h"

#include <random>

using namespace engine;

namespace bench {

NavBuildInput CityInput(const CityLayout& layout) {
    NavBuildInput input;
    std::mt19937 rng(layout.Seed);
    std::uniform_real_distribution<float> height(layout.MinHeight, layout.MaxHeight);
    std::uniform_real_distribution<float> yaw(-layout.MaxYaw, layout.MaxYaw);
    const float half = layout.Blocks * layout.Pitch * 0.5f;
    input.AddQuad({-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half});
    input.Volumes.push_back({{{0, 0, 0}, {half * 2, 1, half * 2}, 0}, "Road"});
    const float block = layout.Pitch - layout.RoadWidth;
    // With the defaults a block is 30 - 8 = 22 m wide and its building 22 - 2 * 3 = 16 m.
    const float footprint = block - layout.Sidewalk * 2;
    for (int i = 0; i < layout.Blocks; ++i) {
        for (int j = 0; j < layout.Blocks; ++j) {
            const Vector3 centre{-half + layout.Pitch * (static_cast<float>(i) + 0.5f), 0,
                                 -half + layout.Pitch * (static_cast<float>(j) + 0.5f)};
            input.Volumes.push_back({{centre, {block, 1, block}, 0}, "Ped"});
            // Height is drawn before yaw from the same generator; swapping the draws changes the
            // city.
            const float h = height(rng);
            const NavBox building{{centre.x, h * 0.5f, centre.z}, {footprint, h, footprint}, yaw(rng)};
            input.AddBoxSurfaces(building);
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
