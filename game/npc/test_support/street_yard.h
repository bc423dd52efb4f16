#pragma once
// A small yard built in code for the street fighter and pedestrian tests: a 40 m square of ground
// whose west half is sidewalk ("Ped") and east half road ("Road"), with the physics, navigation,
// animation and (silent) audio systems from content. Cars are kinematic boxes that drive at a set
// speed; walls, ledges and ceilings are static boxes on "Building".

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/npc/test_support/content_systems.h"

namespace game::test {

/// Calls Move on the locomotion of its object every frame with set values (the owner's part) and
/// notes the clip of every footstep played.
class MoveDriver final : public engine::Component {
    TETHER_COMPONENT(MoveDriver)
public:
    engine::Vector3 Velocity;
    bool Crouch = false;
    bool Jump = false;
    /// Clips of the footsteps heard, in order.
    std::vector<std::string> Footsteps;
    void Update() override;
};

/// Drives its kinematic body along Velocity in every physics step.
class TestCar final : public engine::Component {
    TETHER_COMPONENT(TestCar)
public:
    engine::Vector3 Velocity;
    void FixedUpdate() override;
};

/// A character's body as the content templates give it: a dynamic Rigidbody of mass [kg] and a
/// 1.8 m capsule of radius [m] standing on the object's origin.
void AddCharacterBody(engine::Object& o, float mass, float radius);

struct StreetYard {
    /// Physics step: a power of two, so speeds such as 10 m/s come out exact from kinematic motion.
    static constexpr float kFixedStep = 1.0f / 64.0f;
    static constexpr float kFrame = 1.0f / 60.0f;
    /// Sidewalk x < 0, road x > 0, both z in -20..20.
    static constexpr float kHalf = 20.0f;

    engine::World World;
    engine::PhysicsSystem* Physics = nullptr;
    engine::NavigationSystem* Navigation = nullptr;
    engine::AudioModule* Audio = nullptr;
    engine::Object* Ground = nullptr;

    StreetYard();
    StreetYard(const StreetYard&) = delete;
    StreetYard& operator=(const StreetYard&) = delete;

    /// A kinematic box car on "Vehicle" at `at` driving at `velocity` [m/s].
    engine::Object* AddCar(const engine::Vector3& at, const engine::Vector3& velocity,
                           const std::string& tag = "Vehicle");
    /// A static box on "Building" (walls, ledges); call RebuildNavigation after adding walls.
    engine::Object* AddBox(const engine::Vector3& center, const engine::Vector3& size);
    /// A static slab on "Building" whose underside is at height [m] over the box x0..x1, z0..z1.
    engine::Object* AddCeiling(float x0, float x1, float z0, float z1, float height);
    void RebuildNavigation();

    void Run(float seconds);
    void Frame() { World.Tick(kFrame); }
    /// Sounds playing in the scene now.
    int ActiveVoices();
    int Layer(const char* name) const;
    std::uint32_t Mask(const char* name) const { return 1u << Layer(name); }
};

}  // namespace game::test
