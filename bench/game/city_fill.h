#pragma once
// Fills the running city level for the game benchmarks: pedestrians on "Ped" ground spread round
// the hero and cars on drivable lanes, kept apart so no two bodies start inside each other; then the
// naive workload's starts, taken from every live walker and car (the controller's own spawns too).

#include <random>
#include <vector>

#include "bench/naive/naive_city.h"
#include "engine/core/world.h"

namespace bench {

struct CityFill {
    std::vector<NaiveStart> Pedestrians, Vehicles;
};

/// Spawns up to the counts through the level's population controller; throws when the level lacks
/// its mesh, its "Ped" area or its lanes.
CityFill FillCity(engine::World& world, const engine::Vector3& heroStart, int pedestrians, int vehicles,
                  float populationRadius, std::mt19937& rng);

/// The naive raw-library workload for the same counts, on the running level's boxes and mesh
/// (throws when the level has no city map); walkers accelerate as the level's walkers do.
NaiveCitySetup NaiveSetupFor(engine::World& world, const CityFill& fill, const std::vector<engine::Vector3>& fighters,
                             const engine::Vector3& hero, float populationRadius, int warmupFrames);

}  // namespace bench
