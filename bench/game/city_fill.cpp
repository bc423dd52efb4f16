/*
 * Populates the level by rejection sampling: random spots are drawn, tested against the ground and
 * what already stands there, and handed to the population controller until its counts reach the
 * targets. Only then is the world read back, so the starts describe what is really present, not
 * what was asked for. The naive setup is packed from those starts, so it has to be made after the
 * filling.
 */
#include "bench/game/city_fill.h"

#include <stdexcept>

#include "engine/core/transform.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/navigation.h"
#include "engine/navigation/navigation_system.h"
#include "kit/city/city_map.h"
#include "kit/city/population_controller.h"
#include "kit/city/population_member.h"
#include "kit/city/traffic_car.h"

namespace bench {

using namespace engine;

CityFill FillCity(World& world, const Vector3& heroStart, int pedestrians, int vehicles, float populationRadius,
                  std::mt19937& rng) {
    // Draws from the caller's generator, so one draw more or fewer here shifts every later
    // placement, including the fighters the benchmarks add afterwards.
    auto uniform = [&rng] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); };
    kit::PopulationController* pcp = kit::PopulationController::Instance(world);
    if (!pcp) throw std::runtime_error("no population controller");
    kit::PopulationController& pc = *pcp;
    const NavMesh* mesh = NavigationSystem::Of(world)->Mesh();
    if (!mesh) throw std::runtime_error("no navigation mesh");
    const int pedArea = Navigation::GetAreaFromName(world, "Ped");
    if (pedArea < 0) throw std::runtime_error("no Ped area");
    const Vector3 lo = mesh->BoundsMin(), hi = mesh->BoundsMax();

    std::vector<Vector3> taken;
    for (auto* m : world.FindObjectsOfType<kit::PopulationMember>()) taken.push_back(m->GetTransform().Position());
    // Running out of tries ends the loop without an error, so a crowded level can come out below
    // the target.
    for (int tries = 0; pc.PedestrianCount() < pedestrians && tries < 200000; ++tries) {
        const Vector3 probe{lo.x + uniform() * (hi.x - lo.x), heroStart.y + 0.5f, lo.z + uniform() * (hi.z - lo.z)};
        Navigation::NavHit hit;
        // The mask has one bit per area: area 3 would become 8.
        if (!Navigation::SamplePosition(world, probe, hit, 3.0f, 1 << pedArea)) continue;
        const Vector3 p = hit.position;
        // Tested on the hit, not the probe, since sampling can move the point by up to 3 m.
        if (Vector3::Distance(p, heroStart) > populationRadius || Vector3::Distance(p, heroStart) < 3.0f) continue;
        bool clear = true;
        for (const Vector3& t : taken) clear = clear && Vector3::Distance(t, p) > 1.5f;
        if (!clear) continue;
        const float yaw = uniform() * 360.0f;
        // A refused pedestrian ends the filling, whereas a refused car below costs only one try.
        if (!pc.SpawnPedestrian(p, yaw)) break;
        taken.push_back(p);
    }

    const kit::LaneNetwork& lanes = pc.Lanes();
    if (lanes.LaneCount() == 0) throw std::runtime_error("no lanes");
    std::vector<Vector3> cars;
    for (auto* car : world.FindObjectsOfType<kit::TrafficCar>()) cars.push_back(car->GetTransform().Position());
    for (int tries = 0; pc.VehicleCount() < vehicles && tries < 200000; ++tries) {
        // A draw that rounds up to 1 would give LaneCount itself, and the modulo wraps it to lane
        // 0. With 12 lanes, 0.5 gives 6 and 1.0 gives 12 % 12 = 0.
        const int lane = static_cast<int>(uniform() * static_cast<float>(lanes.LaneCount())) % lanes.LaneCount();
        if (!lanes.Drivable(lane)) continue;
        const float along = uniform() * lanes.Length(lane);
        const kit::LaneSpot spot = lanes.At(lane, along);
        bool clear = true;
        for (const Vector3& v : cars) clear = clear && Vector3::Distance(v, spot.Point) > 12.0f;
        for (int c = 0; c < lanes.CrossingCount(); ++c)
            clear = clear && Vector3::Distance(lanes.CrossingCenter(c), spot.Point) > 10.0f;
        if (!clear) continue;
        if (!pc.SpawnVehicle(lane, along)) continue;
        cars.push_back(spot.Point);
    }

    // Every pedestrian the population counts, the share that came as pedestrian fighters included:
    // the naive side walks as many people as ours has.
    CityFill fill;
    for (auto* m : world.FindObjectsOfType<kit::PopulationMember>()) {
        if (m->Kind() != kit::PopulationKind::Pedestrian || m->CountedOff()) continue;
        const Transform& t = m->GetTransform();
        fill.Pedestrians.push_back({t.Position(), t.Forward()});
    }
    for (auto* car : world.FindObjectsOfType<kit::TrafficCar>()) {
        const Transform& t = car->GetTransform();
        fill.Vehicles.push_back({t.Position(), t.Forward()});
    }
    return fill;
}

NaiveCitySetup NaiveSetupFor(engine::World& world, const CityFill& fill, const std::vector<engine::Vector3>& fighters,
                             const engine::Vector3& hero, float populationRadius, int warmupFrames) {
    const kit::CityMap* map = kit::CityMap::Find(world);
    if (!map) throw std::runtime_error("no city map");
    NaiveCitySetup setup;
    setup.Boxes = map->Layout.Boxes;
    // Not checked for null here: a level without a mesh has already made FillCity throw.
    setup.Mesh = engine::NavigationSystem::Of(world)->Mesh();
    setup.Walkers = fill.Pedestrians;
    setup.Vehicles = fill.Vehicles;
    setup.Fighters = fighters;
    setup.Hero = hero;
    setup.PopulationRadius = populationRadius;
    setup.WalkerAcceleration = 8.0f;
    setup.WarmupFrames = warmupFrames;
    return setup;
}

}  // namespace bench
