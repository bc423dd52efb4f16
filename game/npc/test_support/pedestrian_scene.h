#pragma once
// A small street built in code for the pedestrian tests: a 40 m square of ground whose west half is
// sidewalk ("Ped") and east half road ("Road"), with the physics, navigation, animation and (silent)
// audio systems from content. Pedestrians are made like the content template; cars are kinematic
// boxes tagged "Vehicle" that drive at a set speed.

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_system.h"

namespace game::test {

/// The project's content folder.
std::string ContentDir();

/// Drives its kinematic body along Velocity in every physics step.
class TestCar final : public engine::Component {
    TETHER_COMPONENT(TestCar)
public:
    engine::Vector3 Velocity;
    void FixedUpdate() override;
};

struct PedestrianScene {
    /// Physics step: a power of two, so speeds like 10 m/s come out exact from the kinematic motion.
    static constexpr float kFixedStep = 1.0f / 64.0f;
    static constexpr float kFrame = 1.0f / 60.0f;
    /// Sidewalk x < 0, road x > 0, both z in -20..20.
    static constexpr float kHalf = 20.0f;

    engine::World World;
    engine::PhysicsSystem* Physics = nullptr;
    engine::NavigationSystem* Navigation = nullptr;
    engine::AudioModule* Audio = nullptr;
    engine::Object* Ground = nullptr;

    PedestrianScene();
    PedestrianScene(const PedestrianScene&) = delete;
    PedestrianScene& operator=(const PedestrianScene&) = delete;

    /// A pedestrian standing at `at`, built like the content template (AICharacterControl,
    /// ThirdPersonCharacter, agent on "Ped", body, capsule, animator, audio, skeleton, figure).
    engine::Object* AddPedestrian(const engine::Vector3& at, const std::string& name = "Pedestrian");
    /// The same as a template (inactive, for the population controller to clone).
    engine::Object* MakePedestrianTemplate();
    /// A car at `at` driving at `velocity` [m/s].
    engine::Object* AddCar(const engine::Vector3& at, const engine::Vector3& velocity, const std::string& tag = "Vehicle");
    /// A static slab on "Building" whose underside is at height [m] over the box x0..x1, z0..z1.
    engine::Object* AddCeiling(float x0, float x1, float z0, float z1, float height);

    void Run(float seconds);
    void Frame() { World.Tick(kFrame); }
    /// Sounds playing in the scene now.
    int ActiveVoices();
    int Layer(const char* name) const;

private:
    void BuildPedestrian(engine::Object& o);
};

}  // namespace game::test
