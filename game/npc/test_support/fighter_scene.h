#pragma once
// The street yard (see StreetYard) set up for the street fighter tests: a hero standing on a
// kinematic body with the kit's health, and a population controller holding the hero and the camera
// that follows him. Fighters are built like the content templates: body, capsule, the street
// fighter animator, locomotion, an agent, a hit table with one jab and its fist capsule.

#include "game/npc/test_support/street_yard.h"

namespace kit {
class CharacterHealth;
class PopulationController;
}  // namespace kit

namespace game::fighter_test {

using test::MoveDriver;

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

struct FighterScene : test::StreetYard {
    engine::Object* Hero = nullptr;
    kit::CharacterHealth* HeroHealth = nullptr;
    kit::PopulationController* Population = nullptr;

    FighterScene();

    /// A bare locomotion body (no AI, no agent) driven by a MoveDriver.
    engine::Object* AddBody(const engine::Vector3& at);
    engine::Object* AddFighter(const engine::Vector3& at, const FighterOptions& options = {});
};

/// Distance between two objects on the ground plane (heights ignored) [m].
float FlatDistance(const engine::Object& a, const engine::Object& b);

}  // namespace game::fighter_test
