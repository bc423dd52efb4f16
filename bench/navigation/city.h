#pragma once
// A generated city for the navigation benchmark: a grid of blocks, each a building on a sidewalk
// ring ("Ped") with roads ("Road") between them, about the size of the game's city.

#include "engine/navigation/nav_types.h"

namespace bench {

struct CityLayout {
    int Blocks = 20;           // per side: 20 x 20 = 400 buildings
    float Pitch = 30.0f;       // block spacing [m]: 600 m across
    float RoadWidth = 8.0f;    // [m]
    float Sidewalk = 3.0f;     // [m]
    float MinHeight = 10.0f;   // building heights [m]
    float MaxHeight = 40.0f;
    float MaxYaw = 10.0f;      // buildings are turned up to this much [deg]
    unsigned Seed = 12345;
};

engine::NavBuildInput CityInput(const CityLayout& layout = {});
/// Settings the game would use for the city (cell size 0.3 m).
engine::NavBuildSettings CitySettings();

}  // namespace bench
