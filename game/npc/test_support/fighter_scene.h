#pragma once
// A small yard built in code for the street fighter tests: a 40 m square of ground whose west
// half is sidewalk ("Ped") and east half road ("Road"), the physics, navigation, animation and
// (silent) audio systems from content, a hero standing on a kinematic body with the kit's health,
// and a population controller holding the hero and the camera that follows him. Fighters are
// built like the content templates: body, capsule, the street fighter animator, locomotion, an
// agent, a hit table with one jab and its fist capsule.

#include <string>

#include "engine/core/world.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_system.h"

namespace engine {
class AudioModule;
}
namespace kit {
class CharacterHealth;
class PopulationController;
}  // namespace kit

namespace game {
class PlayerFightingMech;
class ThirdPersonCharacterTwo;
}  // namespace game

namespace game::fighter_test {

/// The project's content folder.
std::string FighterContentDir();

/// Calls Move on the locomotion of its object every frame with set values (the owner's part).
class MoveDriver final : public engine::Component {
    TETHER_COMPONENT(MoveDriver)
public:
    engine::Vector3 Velocity;
    bool Crouch = false;
    bool Jump = false;
    /// Clips of the footsteps heard, in order.
    std::vector<std::string> Footsteps;
    void Update() override;

private:
    float m_LastNextStep = 0;
};

/// Drives its kinematic body along Velocity in every physics step.
class RammingCar final : public engine::Component {
    TETHER_COMPONENT(RammingCar)
public:
    engine::Vector3 Velocity;
    void FixedUpdate() override;
};

enum class FighterKind { Pedestrian, Enemy };

struct FighterOptions {
    FighterKind Kind = FighterKind::Enemy;
    /// Agent on a child object instead of the root, and no body: the root stays where it is put,
    /// so distances are exact.
    bool FixedInPlace = false;
    float StoppingDistance = 1.2f;
    float Speed = 3.5f;
    float Range = 10;
    bool FollowOnceSeen = true;
    bool WithMelee = true;
    bool WithHealth = false;
};

struct FighterScene {
    /// Physics step: a power of two, so speeds such as 10 m/s come out exact from kinematic motion.
    static constexpr float kFixedStep = 1.0f / 64.0f;
    static constexpr float kFrame = 1.0f / 60.0f;
    /// Sidewalk x < 0, road x > 0, both z in -20..20.
    static constexpr float kHalf = 20.0f;

    engine::World World;
    engine::PhysicsSystem* Physics = nullptr;
    engine::NavigationSystem* Navigation = nullptr;
    engine::AudioModule* Audio = nullptr;
    engine::Object* Hero = nullptr;
    kit::CharacterHealth* HeroHealth = nullptr;
    kit::PopulationController* Population = nullptr;

    FighterScene();
    FighterScene(const FighterScene&) = delete;
    FighterScene& operator=(const FighterScene&) = delete;

    /// A bare locomotion body (no AI, no agent) driven by a MoveDriver.
    engine::Object* AddBody(const engine::Vector3& at);
    engine::Object* AddFighter(const engine::Vector3& at, const FighterOptions& options = {});
    /// A static box on "Building" (walls, ledges); call RebuildNavigation after adding walls.
    engine::Object* AddBox(const engine::Vector3& center, const engine::Vector3& size);
    /// A kinematic box tagged "Vehicle" on "Vehicle" driving at velocity [m/s].
    engine::Object* AddCar(const engine::Vector3& at, const engine::Vector3& velocity);
    void RebuildNavigation();

    void Run(float seconds);
    void Frame() { World.Tick(kFrame); }
    int Layer(const char* name) const;
    std::uint32_t Mask(const char* name) const { return 1u << Layer(name); }
};

}  // namespace game::fighter_test
