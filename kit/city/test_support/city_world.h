#pragma once
// A small city built in code for the city kit's tests and benchmark: static boxes from a layout,
// the physics, navigation and animation systems from content, a hero standing on a sidewalk, a
// population controller with the layout's lanes, and pedestrian and car templates.

#include <string>
#include <string_view>

#include "engine/core/world.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_system.h"
#include "kit/city/city_layout.h"
#include "kit/city/population_controller.h"

namespace kit::test {

/// The project's content folder.
std::string ContentDir();

struct CityWorldOptions {
    CityParams City;
    /// Physics step [s].
    float FixedStep = 1.0f / 30.0f;
    /// Pedestrians carry an animator.
    bool Animation = true;
    /// Builds the navigation mesh at once.
    bool BuildNavigation = true;
    CityWorldOptions() {
        City.BlocksX = 3;
        City.BlocksZ = 3;
        City.Arenas = 1;
    }
};

/// Two blocks by two and no animators: the quick city for tests that need only streets and lanes.
inline CityWorldOptions SmallCity() {
    CityWorldOptions o;
    o.City.BlocksX = 2;
    o.City.BlocksZ = 2;
    o.Animation = false;
    return o;
}

class CityWorld {
public:
    explicit CityWorld(const CityWorldOptions& options = {});
    CityWorld(const CityWorld&) = delete;
    CityWorld& operator=(const CityWorld&) = delete;

    engine::World World;
    CityLayout Layout;
    engine::PhysicsSystem* Physics = nullptr;
    engine::NavigationSystem* Navigation = nullptr;
    engine::Object* Hero = nullptr;
    PopulationController* Population = nullptr;
    engine::Object* PedestrianTemplate = nullptr;
    engine::Object* CarTemplate = nullptr;

    /// Runs whole frames of frameTime [s] for about seconds [s].
    void Run(float seconds, float frameTime = 1.0f / 30.0f);
    /// A standing person (static capsule) on a physics layer.
    engine::Object* AddPerson(const engine::Vector3& at, std::string_view layer);
    /// Builds the mesh again (after adding static geometry).
    void RebuildNavigation();

private:
    void BuildStatic();
};

/// The kit's walker: kinematic capsule on "Pedestrian", a navigation agent, an animator, CityWalker.
engine::Object* MakePedestrianTemplate(engine::World& world, bool animation = true);
/// A kinematic box car on "Vehicle" with TrafficCar.
engine::Object* MakeCarTemplate(engine::World& world);

}  // namespace kit::test
